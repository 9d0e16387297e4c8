// Reading a whole file, named by a Windows-style path, into memory with a size limit.
#include "engine/app/WholeFile.h"

#include "base/WholeFile.h"
#include "win32/Files.h"

#include <cstdio>

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t maxSize)
{
    out.clear();
    FILE* file = Win32Fopen(path, "rb");
    if (!file)
        return false;
    const bool ok = base::ReadWholeStream(file, maxSize, out) == base::WholeFileStatus::Ok;
    std::fclose(file);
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
