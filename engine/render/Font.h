// CFont: a FreeType face at one pixel size, with the caches text drawing reads (byte to
// character, glyph metrics), measuring, and its place in a 2D interface's glyph pages.
//
// Text is bytes of the thread's ANSI code page; each byte is converted once to its
// UTF-16 character (a byte the code page leaves undefined stands for itself) and looked
// up in the face's Unicode character map.
#pragma once

#include "engine/app/Rect.h"
#include "engine/render/GlyphMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class C2DAPI;

class CFont {
public:
    // Largest pixel size a font may be opened at.
    static constexpr int MAX_PIXEL_SIZE = 1024;

    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    // Detaches itself from its 2D interface, closes the face and lets the library go.
    ~CFont();

    // Opens a font file read through the engine's file system (g_pFileSystem) at a pixel
    // size (the height of the em square). Raises an engine error when the file cannot be
    // read, FreeType cannot open it, or the size is not 1 to MAX_PIXEL_SIZE; a font that
    // was open stays open then.
    void Load(const char* path, int pixelSize);
    // The same with a font file of the host's file system.
    void LoadFile(const char* hostPath, int pixelSize);
    // The same with a font file's bytes (copied: the caller's buffer may go).
    void LoadMemory(const void* data, std::size_t size, int pixelSize);

    bool IsOpen() const { return m_face != nullptr; }

    // The UTF-16 character a byte stands for in the thread's code page, converted once;
    // a byte the code page cannot convert stands for its own value.
    std::uint32_t GetCharacter(unsigned char byte);
    // The FreeType glyph index of a byte's character (0, the missing glyph, for a
    // character the face does not have).
    FT_UInt GetGlyphIndex(unsigned char byte);
    // The metrics of a glyph, rendered once on first use; raises when FreeType fails.
    const CGlyphMetrics& GetGlyphMetrics(FT_UInt index);
    // The box of the text's glyphs relative to the pen start on the baseline: (0, 0, 0, 0)
    // for an empty text. `length` -1 measures up to the terminating zero.
    CRect MeasureText(const char* text, int length = -1);

    // Size metrics in whole pixels: ascender (up, positive), descender (down, negative),
    // line height. The raw 26.6 values are in m_face->size->metrics.
    int GetAscender() const;
    int GetDescender() const;
    int GetLineHeight() const;

    FT_Face m_face = nullptr;
    // The 2D interface it is attached to (not counted) and its glyph page's index there.
    C2DAPI* m_pAPI = nullptr;
    int m_iPageIndex = -1;

private:
    // Opens the face from m_fontData; the previous face stays when that fails.
    void Open(std::vector<std::uint8_t>&& data, int pixelSize);
    void Close();

    // The face's file, which FreeType reads from while the face is open.
    std::vector<std::uint8_t> m_fontData;
    // Per byte value, its UTF-16 character once converted; -1 until then.
    std::array<std::int32_t, 256> m_chars = MakeEmptyChars();
    std::unordered_map<FT_UInt, CGlyphMetrics> m_metrics;

    static std::array<std::int32_t, 256> MakeEmptyChars()
    {
        std::array<std::int32_t, 256> chars{};
        chars.fill(-1);
        return chars;
    }
};
