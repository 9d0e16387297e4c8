// CFreeTypeLibrary, g_freeType and FreeType's error table.
#include "engine/render/FreeTypeLibrary.h"

#include "engine/core/String.h"
#include "engine/error/Error.h"

#include "win32/Debug.h"

namespace {

struct CErrorEntry {
    int code;
    const char* text;
};

// FreeType's own list of error codes and texts, expanded from its error definitions.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST };
const CErrorEntry kErrors[] =
#include FT_ERRORS_H

void DebugCount(const char* change, int count)
{
    OutputDebugStringA(CString::Format(128, "FTL Reference count %s by 1 to %d...\n", change, count).c_str());
}

} // namespace

CFreeTypeLibrary g_freeType;

namespace {

// Gives up the holder's own reference after the program's exit. Built after g_freeType
// in this file, so it is destroyed before it.
struct CFinalRelease {
    ~CFinalRelease() { g_freeType.Release(); }
} s_finalRelease;

} // namespace

CFreeTypeLibrary::~CFreeTypeLibrary()
{
    // A library still referenced at this point ends with the process.
}

int CFreeTypeLibrary::AddRef()
{
    ++m_nRefCount;
    DebugCount("increased", m_nRefCount);
    return m_nRefCount;
}

int CFreeTypeLibrary::Release()
{
    const int count = --m_nRefCount;
    DebugCount("decreased", count);
    if (count == 0 && m_pFTL) {
        const FT_Error error = FT_Done_FreeType(m_pFTL);
        m_pFTL = nullptr;
        if (error != 0)
            RaiseFreeTypeError("FT_Done_FreeType(m_pFTL)", error);
    }
    return count;
}

FT_Library CFreeTypeLibrary::GetLibrary()
{
    if (!m_pFTL) {
        const FT_Error error = FT_Init_FreeType(&m_pFTL);
        if (error != 0) {
            m_pFTL = nullptr;
            RaiseFreeTypeError("FT_Init_FreeType(&m_pFTL)", error);
        }
    }
    return m_pFTL;
}

const char* CFreeTypeLibrary::GetErrorText(FT_Error error)
{
    for (const CErrorEntry& entry : kErrors) {
        if (entry.code == error)
            return entry.text;
    }
    return nullptr;
}

std::size_t CFreeTypeLibrary::GetErrorCount()
{
    return sizeof kErrors / sizeof kErrors[0];
}

void RaiseFreeTypeError(const char* call, FT_Error error)
{
    const char* text = CFreeTypeLibrary::GetErrorText(error);
    // An unknown code has no text; it prints as the runtime library prints a null string.
    qex::RaiseErrorF("%s failed.\nError:\t%s (0x%08x)", call, text ? text : "(null)", static_cast<unsigned>(error));
}
