// Formatting of module errors.
#include "tools/mo3/ModuleError.h"

#include <cstdarg>
#include <cstdio>

namespace mo3 {

// Messages longer than 511 characters are cut, and CModuleError copies the text before the buffer
// goes away.
void Fail(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    throw CModuleError(text);
}

} // namespace mo3
