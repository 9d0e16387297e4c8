// mo3_compare: converts modules to MO3 in memory and compares libopenmpt's renderings.
//
// usage: mo3_compare [--seconds N] [--filter N] MODULE...
// Prints one table row per module: sizes, and whether the decoded PCM matches.
#include "RenderModule.h"

#include "tools/mo3/ModuleError.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Arguments are taken from left to right: an option applies to the modules named after it, and
// anything else is read whole as a module. Each module is converted in memory, then the original
// and the copy are rendered with the same settings and compared. A refused conversion gets a row
// with its reason and the loop goes on, so the remaining modules are still measured. The exit
// status is 1 if any module was refused or did not match, else 0.
int main(int argc, char** argv)
{
    double seconds = 0;
    int filter = 0;
    int failures = 0;
    std::printf("| module | original | MO3 | music data | moved cells | frames | PCM |\n|---|---:|---:|---:|---:|---:|---|\n");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            continue;
        }
        if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) {
            filter = std::atoi(argv[++i]);
            continue;
        }
        std::ifstream file(argv[i], std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const char* name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        std::vector<std::uint8_t> copy;
        mo3::Mo3Report report;
        try {
            copy = mo3::WriteMo3(mo3::ReadModule(original.data(), original.size()), &report);
        } catch (const mo3::CModuleError& error) {
            std::printf("| %s | %zu | - | - | - | - | not converted: %s |\n", name, original.size(), error.what());
            ++failures;
            continue;
        }
        const mo3test::Rendering a = mo3test::RenderModule(original, seconds, filter);
        const mo3test::Rendering b = mo3test::RenderModule(copy, seconds, filter);
        const mo3test::Difference d = mo3test::Compare(a, b);
        // A zero difference alone is not enough: both files must have loaded, and the copy must
        // have been recognised as MO3.
        const bool same = a.loaded && b.loaded && b.type == "mo3" && d.largest == 0 && d.lengthDelta == 0;
        if (!same)
            ++failures;
        // The longest text, with two 20-digit counts, takes 93 characters and the terminator.
        char verdict[128];
        if (!b.loaded || b.type != "mo3")
            std::snprintf(verdict, sizeof(verdict), "copy not loaded as MO3");
        else if (same)
            std::snprintf(verdict, sizeof(verdict), "identical");
        else
            std::snprintf(verdict, sizeof(verdict), "differs: %zu samples, largest %d, length delta %zu", d.differing,
                          d.largest, d.lengthDelta);
        std::printf("| %s | %zu | %zu | %zu -> %zu | %zu | %zu | %s |\n", name, original.size(), copy.size(),
                    report.musicBytes, report.compressedBytes, report.movedCells, d.frames, verdict);
        // Redirected output is usually block buffered, so without this a finished row could stay
        // unseen while the next module renders.
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
