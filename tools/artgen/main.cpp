// artgen: draws the disk's bitmap resources and embeds them into a C++ source.
//
//   artgen write DIR          draws every resource as DIR/<id>.bmp
//   artgen embed DIR OUT.cpp  reads DIR/<id>.bmp for every resource id and writes a
//                             source that registers them with the Win32 stand-in
//   artgen icons DIR NAME     draws the application icon as DIR/<n>x<n>/apps/NAME.png
//                             for every size of the hicolor icon theme
#include "tools/artgen/ArtSet.h"
#include "tools/artgen/Embed.h"
#include "tools/artgen/Icons.h"
#include "disk/skin/SkinLayout.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Write(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    for (const artgen::ArtResource& art : artgen::GenerateArt()) {
        const std::vector<std::uint8_t> bmp = artgen::EncodeBmp(art.bitmap);
        WriteFile(dir / (std::to_string(art.id) + ".bmp"), bmp.data(), bmp.size());
    }
    return 0;
}

int Embed(const std::filesystem::path& dir, const std::filesystem::path& out)
{
    std::vector<artgen::EmbeddedFile> files;
    for (int id : skin::ART_IDS) {
        std::vector<std::uint8_t> bytes = ReadFile(dir / (std::to_string(id) + ".bmp"));
        artgen::DecodeBmp(bytes.data(), bytes.size()); // refuse to embed a broken file
        files.push_back({id, std::move(bytes)});
    }
    const std::string source = artgen::EmbedSource(files);
    WriteFile(out, source.data(), source.size());
    return 0;
}

int Icons(const std::filesystem::path& dir, const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        throw std::runtime_error("the icon name \"" + name + "\" is not a file name");
    for (int size : artgen::kIconSizes) {
        const std::filesystem::path folder = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        artgen::WritePng((folder / (name + ".png")).string(), artgen::RenderIcon(size));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "write" && argc == 3)
            return Write(argv[2]);
        if (command == "embed" && argc == 4)
            return Embed(argv[2], argv[3]);
        if (command == "icons" && argc == 4)
            return Icons(argv[2], argv[3]);
        std::fprintf(stderr, "usage: artgen write DIR\n       artgen embed DIR OUT.cpp\n       artgen icons DIR NAME\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "artgen: %s\n", error.what());
        return 1;
    }
}
