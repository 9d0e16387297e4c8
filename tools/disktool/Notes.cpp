// disktool notes: export, dump and inspect note-data files and the modules they come from.
#include "tools/disktool/Command.h"

#include "disk/notes/ITModule.h"
#include "disk/notes/ModuleFile.h"
#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/notes/XMModule.h"

#include "win32/Files.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Serves three subcommands that RunNotes picks by word and exact argument count. Export and Stats
// hand LoadModule one object of each module type, and the format it returns says which of the two
// to use from then on. Export encodes that object into a note-data file, and Dump goes the other
// way, loading such a file and printing its orders and cells. Stats feeds the patterns of either
// format through CountInstruments, with a small callback hiding the difference between the cell
// types.
int Export(const char* module, const char* out)
{
    CITModule it;
    CXMModule xm;
    const ModuleFormat format = LoadModule(module, it, xm);
    if (format == ModuleFormat::None) {
        // The None result does not tell an unreadable file from an unknown format, so the file is
        // opened once more just to choose the right message.
        std::FILE* probe = Win32Fopen(module, "rb");
        if (!probe)
            return disktool::Fail("cannot read \"%s\"", module);
        std::fclose(probe);
        return disktool::Fail("\"%s\" is neither an XM nor an IT module", module);
    }
    bool written = format == ModuleFormat::IT ? EncodeNoteData(it, out) : EncodeNoteData(xm, out);
    if (!written)
        return disktool::Fail("cannot write \"%s\"", out);
    return 0;
}

// Prints the order list, the pattern count, then a size header for each pattern followed by its
// cells, so the output can be compared line by line.
int Dump(const char* file)
{
    CNoteData notes;
    if (!notes.Load(file))
        return disktool::Fail("\"%s\" is not a readable note-data file", file);
    const CByteBuffer& orders = notes.GetOrderList();
    std::printf("orders %u:", orders.GetSize());
    for (std::uint32_t i = 0; i < orders.GetSize(); ++i)
        std::printf(" %u", orders.GetData()[i]);
    std::printf("\npatterns %d\n", notes.GetPatternCount());
    for (int p = 0; p < notes.GetPatternCount(); ++p) {
        const CCellGrid<NoteCell>* grid = notes.GetPattern(p);
        std::printf("pattern %d rows %d width %d\n", p, grid->GetHeight(), grid->GetWidth());
        for (int r = 0; r < grid->GetHeight(); ++r) {
            for (int c = 0; c < grid->GetWidth(); ++c) {
                // Get takes the column first while the printed line puts the row first: the cell
                // in column 2 of row 5 starts with "5 2:".
                const NoteCell* cell = grid->Get(c, r);
                // A cell whose three fields are all zero prints nothing, so empty rows show only
                // through the row count in the header.
                if (cell->note || cell->instrument || cell->volume)
                    std::printf("  %d %d: %u %u %u\n", r, c, cell->note, cell->instrument, cell->volume);
            }
        }
    }
    return 0;
}

// Counts, per instrument number, the pattern cells that name it with a note.
template <class Grid, class Test>
void CountInstruments(const Grid* grid, std::map<int, long>& counts, Test hasNoteWithInstrument)
{
    // Null stands for a pattern without cells and adds nothing; the XM branch of Stats passes it
    // on purpose.
    if (!grid)
        return;
    for (int r = 0; r < grid->GetHeight(); ++r) {
        for (int c = 0; c < grid->GetWidth(); ++c) {
            // The callback returns the instrument number, or 0 for a cell that should not count,
            // so 0 never becomes a key in the map.
            int instrument = hasNoteWithInstrument(*grid->Get(c, r));
            if (instrument > 0)
                ++counts[instrument];
        }
    }
}

// Gathers counts over all patterns first and prints afterwards; a module of neither format fails
// before anything is written to standard output.
int Stats(const char* module)
{
    std::map<int, long> counts;
    CITModule it;
    CXMModule xm;
    const ModuleFormat format = LoadModule(module, it, xm);
    if (format == ModuleFormat::IT) {
        // For IT the channel count is taken from the patterns themselves, as the width of the
        // widest one; XM gives its own through GetChannelCount.
        int channels = 0;
        // The scan covers the stored patterns, while the number printed below comes from
        // GetPatternCount.
        for (int p = 0; p < it.GetStoredPatternCount(); ++p) {
            const CCellGrid<ITCell>* grid = it.GetPattern(p);
            if (grid && grid->GetWidth() > channels)
                channels = grid->GetWidth();
            CountInstruments(grid, counts, [](const ITCell& cell) {
                // An IT cell counts whenever its instrument flag is set, with or without a note;
                // the XM test below asks for a nonzero note instead.
                return (cell.flags & ITCell::HAS_INSTRUMENT) ? cell.instrument : 0;
            });
        }
        std::printf("format IT\norders %u\npatterns %d\nchannels %d\n", it.GetOrderList().GetSize(), it.GetPatternCount(), channels);
    } else if (format == ModuleFormat::XM) {
        for (int p = 0; p < xm.GetPatternCount(); ++p) {
            const CXMPattern* pattern = xm.GetPattern(p);
            CountInstruments(pattern ? &pattern->cells : nullptr, counts, [](const XMCell& cell) {
                return cell.note ? cell.instrument : 0;
            });
        }
        std::printf("format XM\norders %d\npatterns %d\nchannels %d\n", xm.GetSongLength(), xm.GetPatternCount(), xm.GetChannelCount());
    } else {
        return disktool::Fail("\"%s\" is neither an XM nor an IT module, or cannot be read", module);
    }
    std::printf("instruments used:");
    // The map is ordered by key, so both listings run in ascending instrument number whatever
    // order the patterns named them in.
    for (const auto& [instrument, count] : counts)
        std::printf(" %d", instrument);
    std::printf("\n");
    for (const auto& [instrument, count] : counts)
        std::printf("instrument %d: %ld cells\n", instrument, count);
    return 0;
}

int RunNotes(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[0], "export") == 0)
        return Export(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0)
        return Dump(argv[1]);
    if (argc == 2 && std::strcmp(argv[0], "stats") == 0)
        return Stats(argv[1]);
    return disktool::Usage("notes");
}

const disktool::CommandRegistrar kNotes({
    "notes",
    "  disktool notes export MODULE OUT.pd   write the note data of an XM or IT module\n"
    "  disktool notes dump FILE.pd           print a note-data file's orders and cells\n"
    "  disktool notes stats MODULE           orders, patterns, channels, instruments used\n",
    RunNotes,
});

} // namespace
