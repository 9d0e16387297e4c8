// Tests of the BASS stand-in's decoder: where it places each row's first frame, against
// the frames where libopenmpt itself starts the rows.
#include "support/ModuleBuilder.h"
#include "support/Songs.h"

#include "bass/Bass.h"
#include "bass/MusicDecoder.h"

#include <libopenmpt/libopenmpt.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testmodules::Module;

constexpr int kRate = 48000;

struct RowStart {
    int order, row;
    std::uint64_t frame; // libopenmpt's, or the earliest the decoder allows
    std::uint64_t latest;
};

// libopenmpt's row starts, read one frame at a time: a row starts on the frame after
// which the position has changed.
std::vector<RowStart> LibopenmptStarts(const std::vector<std::uint8_t>& file)
{
    openmpt_module* module = openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<RowStart> starts;
    if (!module)
        return starts;
    openmpt_module_set_repeat_count(module, 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    float frame[2];
    for (std::uint64_t at = 0; openmpt_module_read_interleaved_float_stereo(module, kRate, 1, frame) == 1; ++at) {
        const int order = openmpt_module_get_current_order(module);
        const int row = openmpt_module_get_current_row(module);
        if (starts.empty() || starts.back().order != order || starts.back().row != row)
            starts.push_back({order, row, at, at});
    }
    openmpt_module_destroy(module);
    return starts;
}

std::vector<RowStart> DecoderStarts(const std::vector<std::uint8_t>& file)
{
    std::string error;
    std::unique_ptr<bass::MusicDecoder> decoder = bass::MusicDecoder::Load(file.data(), file.size(), kRate, error);
    EXPECT_TRUE(decoder) << error;
    std::vector<RowStart> starts;
    if (!decoder)
        return starts;
    std::vector<std::int16_t> out(bass::MusicDecoder::kMaxStepFrames * 2);
    std::vector<bass::MixEvent> events;
    while (!decoder->Ended()) {
        events.clear();
        decoder->MixStep(out.data(), bass::MusicDecoder::kMaxStepFrames, events);
        for (const bass::MixEvent& event : events) {
            if (event.kind == bass::MixEvent::Row)
                starts.push_back({LOWORD(event.data), HIWORD(event.data), decoder->RowStartEarliest(), decoder->RowStartLatest()});
        }
    }
    return starts;
}

struct StartCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    // Rows whose start may be known only to a safe step (after rows the decoder cannot
    // predict); every other start must be found to the frame.
    std::vector<int> approximate;
};

Module WithEffect(Module song, int pattern, int row, int effect, int param)
{
    song.patterns[static_cast<std::size_t>(pattern)].At(row, 1) = {-1, -1, -1, effect, param};
    return song;
}

const StartCase kCases[] = {
    {"steady_xm", [] { return testmodules::XmFile(testmodules::PlainSong(2, 16, 6, 125, true)); }, {}},
    {"odd_tempo_xm", [] { return testmodules::XmFile(testmodules::PlainSong(2, 16, 5, 131, true)); }, {}},
    {"speed_changes_xm",
     [] { return testmodules::XmFile(WithEffect(testmodules::PlainSong(2, 16, 6, 125, true), 0, 5, testmodules::kXmSetSpeed, 2)); },
     {}},
    // A row delay (EE2) makes row 5 three times as long as predicted.
    {"row_delay_xm",
     [] { return testmodules::XmFile(WithEffect(testmodules::PlainSong(2, 16, 6, 125, true), 0, 5, testmodules::kXmExtended, 0xE2)); },
     {6, 7}},
    // A tempo slide up (T14) on row 4: its length is not predicted.
    {"tempo_slide_it", [] { return testmodules::ItFile(WithEffect(testmodules::PlainSong(2, 16, 6, 125, true), 0, 4, 'T' - 64, 0x14)); },
     {5, 6}},
};

class RowStartTest : public testing::TestWithParam<StartCase> {};

TEST_P(RowStartTest, EachRowsFirstFrameAsLibopenmptPlaysIt)
{
    const std::vector<std::uint8_t> file = GetParam().file();
    const std::vector<RowStart> expected = LibopenmptStarts(file);
    const std::vector<RowStart> got = DecoderStarts(file);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row start " << i);
        EXPECT_EQ(got[i].order, expected[i].order);
        EXPECT_EQ(got[i].row, expected[i].row);
        EXPECT_LE(got[i].frame, expected[i].frame);
        EXPECT_GE(got[i].latest, expected[i].frame);
        const auto& approximate = GetParam().approximate;
        if (std::find(approximate.begin(), approximate.end(), static_cast<int>(i)) == approximate.end())
            EXPECT_EQ(got[i].frame, got[i].latest);
        else
            EXPECT_LE(got[i].latest - got[i].frame, bass::MusicDecoder::kSafeStepFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, RowStartTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace
