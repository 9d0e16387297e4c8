// Direct3D 9 stand-in: the few Win32 and COM value types its declarations need (GUID,
// LPCWSTR, LARGE_INTEGER, HRESULT helpers, IUnknown) that the win32 stand-in does not declare.
//
// Each block is guarded by a macro, so that should the win32 stand-in come to declare
// one of them under the same guard, whichever header comes first wins.
#pragma once

#include "win32/Geometry.h"
#include "win32/Types.h"

#ifndef PLATFORM_WIN32_GUID_DEFINED
#define PLATFORM_WIN32_GUID_DEFINED
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}
using IID = GUID;
using REFIID = const IID&;
#endif

#ifndef PLATFORM_WIN32_LPCWSTR_DEFINED
#define PLATFORM_WIN32_LPCWSTR_DEFINED
using LPCWSTR = const WCHAR*;
#endif

#ifndef PLATFORM_WIN32_LARGE_INTEGER_DEFINED
#define PLATFORM_WIN32_LARGE_INTEGER_DEFINED
struct LARGE_INTEGER {
    std::int64_t QuadPart;
};
#endif

#ifndef PLATFORM_WIN32_HRESULT_HELPERS_DEFINED
#define PLATFORM_WIN32_HRESULT_HELPERS_DEFINED
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
#endif

// The base of every interface: reference counting as COM does it.
#ifndef PLATFORM_WIN32_IUNKNOWN_DEFINED
#define PLATFORM_WIN32_IUNKNOWN_DEFINED
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
#endif
