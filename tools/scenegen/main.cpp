// scenegen: writes the disk's 3D content (scene files, textures, sky box) and draws
// previews of it.
#include "tools/scenegen/Content.h"
#include "tools/scenegen/EnginePreview.h"
#include "tools/scenegen/Preview.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Picks one of three commands from the first argument and turns its outcome into an exit code: 0
// for success, 1 for failed work and 2 for a command line it does not understand. The work itself
// is done by the scenegen functions, whose standard exceptions end up as a message on stderr.
int Usage()
{
    std::fputs("usage:\n"
               "  scenegen write GFXDIR [--text]     the scene files, textures and sky box\n"
               "  scenegen preview GFXDIR OUTDIR      PNG views of written content from the disk's camera path\n"
               "  scenegen engine-preview RUNDIR OUTDIR   the same path drawn by the engine's scene (RUNDIR holds gfx/)\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
            scenegen::ContentOptions options;
            // Options start after the program, command and directory. An unknown one returns
            // before WriteContent runs, so a mistyped flag writes nothing.
            for (int i = 3; i < argc; ++i) {
                if (std::strcmp(argv[i], "--text") == 0)
                    options.textMarkup = true;
                else
                    return Usage();
            }
            scenegen::WriteContent(argv[2], options);
            return 0;
        }
        // Both previews take exactly two directories; any other count falls through to the usage
        // text.
        if (argc == 4 && std::strcmp(argv[1], "preview") == 0)
            return scenegen::WritePreviews(argv[2], argv[3]) ? 0 : 1;
        if (argc == 4 && std::strcmp(argv[1], "engine-preview") == 0)
            return scenegen::WriteEnginePreviews(argv[2], argv[3]) ? 0 : 1;
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scenegen: %s\n", e.what());
        return 1;
    }
}
