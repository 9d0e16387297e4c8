// Reading a whole file, named by a Windows-style path, into memory with a size limit.
#include "engine/app/WholeFile.h"

#include "win32/Files.h"

#include <cstdio>

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t maxSize)
{
    out.clear();
    FILE* file = Win32Fopen(path, "rb");
    if (!file)
        return false;
    constexpr std::size_t kChunk = 65535;
    bool ok = true;
    for (;;) {
        std::size_t old = out.size();
        out.resize(old + kChunk);
        std::size_t got = std::fread(out.data() + old, 1, kChunk, file);
        out.resize(old + got);
        if (out.size() > maxSize) {
            ok = false;
            break;
        }
        if (got < kChunk) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok)
        out.clear();
    return ok;
}

bool WriteWholeFile(const char* path, const void* data, std::size_t size)
{
    FILE* file = Win32Fopen(path, "wb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}
