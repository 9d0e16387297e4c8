// disktool art: writes the disk's compiled-in bitmap resources out and previews the artwork.
#include "tools/disktool/Command.h"

#include "disk/skin/SkinLayout.h"
#include "tools/artgen/Preview.h"
#include "win32/Resources.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

const Win32Resource& FindArt(int id)
{
    const Win32Resource* resource = Win32FindResource(id);
    if (!resource)
        throw std::runtime_error("bitmap resource " + std::to_string(id) + " is not compiled in");
    return *resource;
}

int Export(const char* dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        return disktool::Fail("cannot create \"%s\": %s", dir, error.message().c_str());
    for (int id : skin::ART_IDS) {
        const Win32Resource& resource = FindArt(id);
        const std::filesystem::path path = std::filesystem::path(dir) / (std::to_string(id) + ".bmp");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(resource.data), static_cast<std::streamsize>(resource.size));
        if (!out.flush())
            return disktool::Fail("cannot write \"%s\"", path.c_str());
    }
    return 0;
}

// The preview draws through the disk's own CBitmap, CDC, CBitmapFont and the Win32
// stand-in's GDI into a back buffer like the main window's, so it shows what the disk
// draws; only the PNG writing is artgen's.
int Preview(const char* out, int scale)
{
    artgen::WritePng(out, artgen::ComposePreview(scale));
    return 0;
}

int RunArt(int argc, char** argv)
{
    try {
        if (argc == 2 && std::strcmp(argv[0], "export") == 0)
            return Export(argv[1]);
        if ((argc == 2 || argc == 4) && std::strcmp(argv[0], "preview") == 0) {
            int scale = 1;
            if (argc == 4) {
                char* end = nullptr;
                const long value = std::strtol(argv[3], &end, 10);
                if (std::strcmp(argv[2], "--scale") != 0 || !end || *end != '\0' || value < 1 || value > 8)
                    return disktool::Usage("art");
                scale = static_cast<int>(value);
            }
            return Preview(argv[1], scale);
        }
    } catch (const std::exception& error) {
        return disktool::Fail("%s", error.what());
    }
    return disktool::Usage("art");
}

const disktool::CommandRegistrar kArt({
    "art",
    "  disktool art export DIR                   write every bitmap resource as DIR/<id>.bmp\n"
    "  disktool art preview OUT.png [--scale N]  picture of the window with every animated element\n",
    RunArt,
});

} // namespace
