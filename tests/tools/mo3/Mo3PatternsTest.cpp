// MO3 command lists for pattern cells, read back the way libopenmpt reads them.
#include "tools/mo3/Mo3Patterns.h"

#include <gtest/gtest.h>

namespace {

using mo3::Cell;
using mo3::ModuleType;

// Pattern cells are encoded into MO3 command lists and decoded again, with the same module type
// given to both sides. The cells in kExactCells must come back equal as a whole, while a separate
// test pins down two lone effects that come back in the volume column instead. The last test
// checks the exact bytes of a whole track, where equal neighbouring rows share one command list.
struct CellCase {
    const char* name;
    ModuleType type;
    Cell cell;
};

// A note or instrument of 0 leaves that part of the cell empty. All six parameters have the same
// type, so swapped arguments compile without complaint.
Cell MakeCell(std::uint8_t note, std::uint8_t instrument, std::uint8_t volumeCommand, std::uint8_t volume,
              std::uint8_t command, std::uint8_t param)
{
    Cell cell;
    cell.note = note;
    cell.instrument = instrument;
    cell.volumeCommand = volumeCommand;
    cell.volume = volume;
    cell.command = command;
    cell.param = param;
    return cell;
}

class ExactCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(ExactCellTest, ReadsBackUnchanged)
{
    const CellCase& c = GetParam();
    // The whole cell is compared, so a command that lands in the other column fails here even if
    // it would sound the same.
    EXPECT_EQ(mo3::DecodeCell(c.type, mo3::EncodeCell(c.type, c.cell)), c.cell);
}

// Where a volume or porta could be taken for the other column's command, both columns are filled:
// volume 32 beside tone porta 0x20, and the reverse, column porta 4 beside volume effect 0x10. A
// lone volume effect of 0x50 stays an effect because 80 is above the column's maximum of 64, while
// 0x20 would move. A new row with a lone effect belongs here only if that effect keeps its column.
const CellCase kExactCells[] = {
    {"xm_note_instrument", ModuleType::Xm, MakeCell(61, 3, mo3::kVolNone, 0, mo3::kFxNone, 0)},
    {"xm_key_off", ModuleType::Xm, MakeCell(mo3::kNoteKeyOff, 0, mo3::kVolNone, 0, mo3::kFxNone, 0)},
    {"xm_volume_and_tone_porta", ModuleType::Xm, MakeCell(0, 0, mo3::kVolVolume, 32, mo3::kFxTonePorta, 0x20)},
    {"xm_volume_column_porta", ModuleType::Xm, MakeCell(0, 0, mo3::kVolTonePorta, 4, mo3::kFxVolume, 0x10)},
    {"xm_panning_column", ModuleType::Xm, MakeCell(0, 0, mo3::kVolPanning, 44, mo3::kFxPanning8, 0x80)},
    {"xm_slide_up", ModuleType::Xm, MakeCell(0, 0, mo3::kVolSlideUp, 3, mo3::kFxArpeggio, 0x37)},
    {"xm_pan_slide_right", ModuleType::Xm, MakeCell(0, 0, mo3::kVolPanSlideRight, 7, mo3::kFxRetrig, 0x15)},
    {"xm_pattern_break_bcd", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxPatternBreak, 37)},
    {"xm_pattern_break_high", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxPatternBreak, 163)},
    {"xm_extra_fine_up", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxXFinePortaUpDown, 0x14)},
    {"xm_extra_fine_down", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxXFinePortaUpDown, 0x23)},
    {"xm_speed_tempo", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxTempo, 0x90)},
    {"xm_loud_volume_effect", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxVolume, 0x50)},
    {"xm_empty_effect_with_parameter", ModuleType::Xm, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxNone, 0x12)},
    {"it_note_cut_fade", ModuleType::It, MakeCell(mo3::kNoteCut, 5, mo3::kVolNone, 0, mo3::kFxNone, 0)},
    {"it_note_fade", ModuleType::It, MakeCell(mo3::kNoteFade, 0, mo3::kVolNone, 0, mo3::kFxNone, 0)},
    {"it_lowest_note", ModuleType::It, MakeCell(1, 1, mo3::kVolNone, 0, mo3::kFxNone, 0)},
    {"it_vibrato_volume_alone", ModuleType::It, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxVibratoVol, 0x04)},
    {"it_porta_volume_alone", ModuleType::It, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxTonePortaVol, 0x40)},
    {"it_volume_column_porta", ModuleType::It, MakeCell(0, 0, mo3::kVolTonePorta, 9, mo3::kFxTonePorta, 0x01)},
    {"it_full_pan", ModuleType::It, MakeCell(0, 0, mo3::kVolPanning, 64, mo3::kFxPanning8, 0x40)},
    {"it_fine_volume", ModuleType::It, MakeCell(0, 0, mo3::kVolFineDown, 7, mo3::kFxS3mCmdEx, 0x91)},
    {"it_volume_porta", ModuleType::It, MakeCell(0, 0, mo3::kVolPortaUp, 9, mo3::kFxChannelVolume, 0x20)},
    {"it_vibrato_depth_column", ModuleType::It, MakeCell(0, 0, mo3::kVolVibratoDepth, 5, mo3::kFxVibrato, 0x05)},
    {"it_offset_column", ModuleType::It, MakeCell(0, 0, mo3::kVolOffset, 3, mo3::kFxOffset, 0x80)},
    {"it_pattern_break_plain", ModuleType::It, MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxPatternBreak, 0x40)},
};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cells, ExactCellTest, testing::ValuesIn(kExactCells),
                         [](const testing::TestParamInfo<CellCase>& info) { return info.param.name; });

// Effects that MO3 cannot tell from volume column commands when the volume column is
// empty: libopenmpt reads them into the volume column (the same sound, see docs/mo3.md).
TEST(Mo3PatternsTest, LoneColumnLikeEffectsMoveToTheVolumeColumn)
{
    const Cell volume = MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxVolume, 0x20);
    const Cell read = mo3::DecodeCell(ModuleType::Xm, mo3::EncodeCell(ModuleType::Xm, volume));
    EXPECT_EQ(read.volumeCommand, mo3::kVolVolume);
    EXPECT_EQ(read.volume, 0x20);
    // The effect must be gone from its old column, or the cell would set the volume twice.
    EXPECT_EQ(read.command, mo3::kFxNone);

    const Cell porta = MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxTonePorta, 0x10);
    const Cell readPorta = mo3::DecodeCell(ModuleType::It, mo3::EncodeCell(ModuleType::It, porta));
    EXPECT_EQ(readPorta.volumeCommand, mo3::kVolTonePorta);
    // The IT volume column stores porta speeds as steps from 0 to 9, and step 4 stands for speed
    // 0x10.
    EXPECT_EQ(readPorta.volume, 4);
}

TEST(Mo3PatternsTest, TracksRepeatRowsAndDropTrailingSilence)
{
    // Only the first 20 rows are filled below; the other 44 stay default cells and must add
    // nothing to the track.
    std::vector<Cell> cells(64);
    for (int row = 0; row < 20; ++row)
        cells[row] = MakeCell(0, 0, mo3::kVolNone, 0, mo3::kFxVolumeSlide, 0x01);
    std::size_t inexact = 0;
    const std::vector<std::uint8_t> track = mo3::EncodeTrack(ModuleType::Xm, cells.data(), 1, 64, inexact);
    // 15 rows, then 5 rows of the same one-command cell, then the end marker.
    const std::vector<std::uint8_t> expected = {0xF1, 0x0D, 0x01, 0x51, 0x0D, 0x01, 0x00};
    EXPECT_EQ(track, expected);
    EXPECT_EQ(inexact, 0u);
}

} // namespace
