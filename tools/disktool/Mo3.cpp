// disktool mo3: writes the lossless MO3 copy of an XM or IT module.
#include "tools/disktool/Command.h"

#include "tools/mo3/ModuleError.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Writer.h"

#include "base/WholeFile.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Modules are a few megabytes; anything far larger is not one worth copying.
constexpr std::size_t kMaxModuleBytes = 64u * 1024u * 1024u;

// Loads the whole module into memory, parses it and encodes the MO3 copy into a second buffer, all
// before the output path is touched, so a module that fails to parse creates no file. Results come
// back as exit statuses: 0 once the copy is in place, otherwise whatever Fail or Usage returns.
int RunMo3(int argc, char** argv)
{
    mo3::Mo3Options options;
    // The flag counts only in first place and only with exactly three arguments. Stepping argv
    // past it leaves argv[0] as the module and argv[1] as the output in both forms.
    if (argc == 3 && std::string(argv[0]) == "--strict") {
        options.refuseMovedCells = true;
        ++argv;
        --argc;
    }
    if (argc != 2)
        return disktool::Usage("mo3");
    std::vector<std::uint8_t> module;
    std::string error;
    if (base::ReadWholeFile(argv[0], kMaxModuleBytes, module, &error) != base::WholeFileStatus::Ok)
        return disktool::Fail("cannot read \"%s\": %s", argv[0], error.c_str());
    std::vector<std::uint8_t> copy;
    mo3::Mo3Report report;
    try {
        copy = mo3::WriteMo3(mo3::ReadModule(module.data(), module.size()), &report, options);
    } catch (const mo3::CModuleError& error) {
        // One handler covers both the reader and the writer, and error here is the exception,
        // hiding the string of the same name above.
        return disktool::Fail("%s: %s", argv[0], error.what());
    }
    // Write beside the target and rename, so that a failed run leaves no partial copy.
    const std::string temporary = std::string(argv[1]) + ".part";
    {
        // The enclosing block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
        // Stream failures stick, so this one test also catches a failed open or a failed write
        // above.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return disktool::Fail("cannot write \"%s\"", argv[1]);
        }
    }
    if (std::rename(temporary.c_str(), argv[1]) != 0) {
        std::remove(temporary.c_str());
        return disktool::Fail("cannot write \"%s\"", argv[1]);
    }
    std::printf("%s: %zu bytes -> %s: %zu bytes (music data %zu -> %zu, %zu tracks, samples %zu)\n", argv[0], module.size(),
                argv[1], copy.size(), report.musicBytes, report.compressedBytes, report.tracks, report.sampleBytes);
    if (report.movedCells)
        std::printf("note: %zu cells read back with an effect in the volume column\n", report.movedCells);
    return 0;
}

const disktool::CommandRegistrar g_mo3Command({"mo3",
                                               "  disktool mo3 [--strict] MODULE OUT.mo3\n"
                                               "      write the lossless MO3 copy of an XM or IT module; --strict also refuses\n"
                                               "      cells that libopenmpt would read back in the other column\n",
                                               RunMo3});

} // namespace
