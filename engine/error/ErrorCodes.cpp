// The error-code table: fixed texts for (group, code) pairs.
#include "engine/error/ErrorCodes.h"

namespace qex {

namespace {

struct ErrorCodeEntry {
    int group;
    int code;
    const char* text;
};

constexpr ErrorCodeEntry kErrorCodes[] = {
    {0, 1, "Out of memory."},
    {0, 2, "File not found."},
    {0, 3, "Access denied."},
};

} // namespace

const char* FindErrorCodeText(int group, int code)
{
    for (const ErrorCodeEntry& entry : kErrorCodes) {
        if (entry.group == group && entry.code == code)
            return entry.text;
    }
    return nullptr;
}

} // namespace qex
