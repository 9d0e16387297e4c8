// qex::CCommonError and qex::CErrorData: the engine's error types, and how errors are raised.
#include "engine/error/Error.h"

#include "engine/error/ErrorLog.h"
#include "win32/Thread.h"

#include <cstdarg>

namespace qex {

CErrorData::CErrorData() : m_dwThreadId(GetCurrentThreadId()) {}

CErrorData::CErrorData(const CString& message) : CCommonError(0, 0, message), m_dwThreadId(GetCurrentThreadId()) {}

void RaiseError(const CString& message)
{
    CErrorData error(message);
    if (g_pErrorLog)
        g_pErrorLog->Report(error);
    throw CErrorData(error);
}

void RaiseErrorF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString message = CString::FormatV(512, format, args);
    va_end(args);
    RaiseError(message);
}

} // namespace qex
