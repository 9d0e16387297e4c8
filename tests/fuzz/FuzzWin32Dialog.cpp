// Fuzz target: in-memory dialog templates, as the crash dialog's is parsed.
#include "win32/Dialog.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char title[256];
    Win32DialogItem items[8];
    Win32ParseDialogTemplate(data, size, title, sizeof title, items, 8);
    return 0;
}
