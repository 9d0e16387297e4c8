// BASS stand-in: why the last failing call on this thread failed, in words.
#include "bass/LastError.h"

namespace {

thread_local std::string t_lastError;

} // namespace

const char* BassLastErrorText()
{
    return t_lastError.c_str();
}

namespace bass {

void SetLastError(std::string reason)
{
    t_lastError = std::move(reason);
}

void ClearLastError()
{
    t_lastError.clear();
}

} // namespace bass
