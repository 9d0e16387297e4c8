// CFreeTypeLibrary and g_freeType: the process's FreeType library, counted, with FreeType's
// error texts for the engine's messages.
//
// g_freeType is built before the program's entry with count 1 and no library; the library
// is initialised by the first font that asks for it and ended when the count reaches 0,
// which the holder's last release after the program's exit does. Every change of the count
// is written to the debugger output.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

class CFreeTypeLibrary {
public:
    CFreeTypeLibrary() = default;
    CFreeTypeLibrary(const CFreeTypeLibrary&) = delete;
    CFreeTypeLibrary& operator=(const CFreeTypeLibrary&) = delete;
    virtual ~CFreeTypeLibrary();

    // Count + 1, then "FTL Reference count increased by 1 to N...".
    virtual int AddRef();
    // Count - 1, then "FTL Reference count decreased by 1 to N..."; at 0 the FreeType
    // library is done (FT_Done_FreeType; a failure raises an engine error) and forgotten.
    // The one holder is a static object, so it stays, ready to start a library again.
    virtual int Release();

    // The library, initialised on first use (FT_Init_FreeType); raises on failure.
    FT_Library GetLibrary();

    // FreeType's text for an error code, or null for a code it does not define.
    static const char* GetErrorText(FT_Error error);
    // Entries of FreeType's error table, "no error" first.
    static std::size_t GetErrorCount();

    int m_nRefCount = 1;
    FT_Library m_pFTL = nullptr;
};

extern CFreeTypeLibrary g_freeType;

// Raises "<call> failed.\nError:\t<FreeType's text> (0x<code>)" through the error path.
[[noreturn]] void RaiseFreeTypeError(const char* call, FT_Error error);
