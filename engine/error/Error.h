// qex::CCommonError and qex::CErrorData: the engine's error types, and how errors are raised.
//
// Raising an error: build a qex::CErrorData with the message, record it in the error
// log (g_pErrorLog->Report), then throw a copy. Callers that expect a failure catch
// qex::CErrorData (or qex::CCommonError); everything else ends in the crash handling.
#pragma once

#include "engine/core/String.h"

#include <cstdint>

namespace qex {

class CCommonError {
public:
    CCommonError() = default;
    CCommonError(int group, int code, const CString& message) : m_nGroup(group), m_nCode(code), m_strMessage(message) {}
    virtual ~CCommonError() = default;

    int m_nGroup = 0;
    int m_nCode = 0;
    CString m_strMessage;
};

class CErrorData : public CCommonError {
public:
    CErrorData();
    explicit CErrorData(const CString& message);

    std::uint32_t m_dwThreadId = 0;
    CString m_strDetail;
};

// Records the error in the error log (when there is one) and throws a copy of it.
[[noreturn]] void RaiseError(const CString& message);
// RaiseError with a message formatted into 512 bytes.
[[noreturn]] void RaiseErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qex

// Raises "VERIFY(expression) failed." when the expression is false.
#define QEX_VERIFY(expression)                                              \
    do {                                                                    \
        if (!(expression))                                                  \
            ::qex::RaiseError("VERIFY(" #expression ") failed.");           \
    } while (0)
