// Fuzz target: BMP files decoded into DIB sections, as bitmap resources are loaded.
#include "win32/Gdi.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (HBITMAP bitmap = Win32DecodeBmp(data, size))
        DeleteObject(bitmap);
    return 0;
}
