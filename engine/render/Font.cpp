// CFont: opening a face, the byte-to-glyph and metrics caches, measuring.
#include "engine/render/Font.h"

#include "engine/app/FileSystem.h"
#include "engine/app/WholeFile.h"
#include "engine/error/Error.h"
#include "engine/render/2DAPI.h"
#include "engine/render/FreeTypeLibrary.h"

#include "win32/CodePage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Font files larger than this are refused before they are read whole.
constexpr std::size_t MAX_FONT_FILE = 64u << 20;

// Narrows a 64-bit extent to a rectangle's coordinate. A value past either end sticks there
// instead of wrapping, so 3000000000 becomes 2147483647.
LONG ClampToLong(std::int64_t value)
{
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

CFont::~CFont()
{
    // A glyph page holds a plain pointer to its font and renders from the font's face, so the
    // interface lets go before the face is closed.
    if (m_pAPI)
        m_pAPI->DetachFont(this);
    Close();
}

void CFont::Load(const char* path, int pixelSize)
{
    QEX_VERIFY(path != nullptr);
    CFileData file(path);
    if (!file.Load())
        qex::RaiseErrorF("Couldn't read the font file \"%s\".", path);
    // The bytes are copied because the face reads them for as long as it is open, while file ends
    // with this function.
    const std::uint8_t* bytes = file.m_contents.GetData();
    Open(std::vector<std::uint8_t>(bytes, bytes + file.m_contents.GetSize()), pixelSize);
}

void CFont::LoadFile(const char* hostPath, int pixelSize)
{
    QEX_VERIFY(hostPath != nullptr);
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(hostPath, bytes, MAX_FONT_FILE))
        qex::RaiseErrorF("Couldn't read the font file \"%s\".", hostPath);
    Open(std::move(bytes), pixelSize);
}

void CFont::LoadMemory(const void* data, std::size_t size, int pixelSize)
{
    QEX_VERIFY(data != nullptr || size == 0);
    QEX_VERIFY(size <= MAX_FONT_FILE);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Open(std::vector<std::uint8_t>(bytes, bytes + size), pixelSize);
}

// Builds the new face completely before touching the old one, so a failure in either FreeType call
// leaves the open font and its caches as they were.
void CFont::Open(std::vector<std::uint8_t>&& data, int pixelSize)
{
    QEX_VERIFY(pixelSize > 0 && pixelSize <= MAX_PIXEL_SIZE);
    FT_Library library = g_freeType.GetLibrary();
    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face);
    if (error != 0)
        RaiseFreeTypeError("FT_New_Memory_Face(library, data, size, 0, &face)", error);
    error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    if (error != 0) {
        // Nothing owns the new face yet, so it is freed here before the raise leaves the function.
        FT_Done_Face(face);
        RaiseFreeTypeError("FT_Set_Pixel_Sizes(face, 0, pixelSize)", error);
    }
    // Glyphs already on a page belong to the old face.
    if (m_pAPI)
        m_pAPI->DetachFont(this);
    Close();
    // FreeType keeps the pointer it was given and makes no copy. Moving the vector hands over the
    // same heap block, so the face's pointer stays good.
    m_fontData = std::move(data);
    m_face = face;
    // One library reference per open face, given back in Close. On a reopen the count goes from 2
    // to 1 and back to 2; the library's own first reference keeps it from reaching 0 in between.
    g_freeType.AddRef();
}

void CFont::Close()
{
    // Without a face there is no library reference to give back, so a first Open or a second Close
    // must stop here.
    if (!m_face)
        return;
    // The face goes before its bytes, since FreeType may still read them until then. Both caches
    // go too: glyph indices and metrics hold for one face and size only.
    FT_Done_Face(m_face);
    m_face = nullptr;
    m_fontData.clear();
    m_chars = MakeEmptyChars();
    m_metrics.clear();
    g_freeType.Release();
}

std::uint32_t CFont::GetCharacter(unsigned char byte)
{
    std::int32_t& code = m_chars[byte];
    if (code < 0) {
        const char text[1] = {static_cast<char>(byte)};
        WCHAR character = 0;
        // The strict flag makes an undefined byte fail rather than turn into a substitute
        // character. In code page 1252, byte 0x80 gives 0x20AC. The answer is kept until Close,
        // even if the thread's code page changes.
        if (MultiByteToWideChar(CP_THREAD_ACP, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, text, 1, &character, 1) == 1)
            code = character;
        else
            code = byte;
    }
    return static_cast<std::uint32_t>(code);
}

FT_UInt CFont::GetGlyphIndex(unsigned char byte)
{
    QEX_VERIFY(m_face != nullptr);
    return FT_Get_Char_Index(m_face, GetCharacter(byte));
}

// The reference returned stays valid while more glyphs are added, because the map never moves its
// elements; Close ends it.
const CGlyphMetrics& CFont::GetGlyphMetrics(FT_UInt index)
{
    QEX_VERIFY(m_face != nullptr);
    auto found = m_metrics.find(index);
    if (found != m_metrics.end())
        return found->second;
    // Rendering is needed even for measuring, as the bitmap's size and offsets are final only
    // afterwards. The next load overwrites the face's one glyph slot, hence the copy.
    const FT_Error error = FT_Load_Glyph(m_face, index, FT_LOAD_RENDER);
    if (error != 0)
        RaiseFreeTypeError("FT_Load_Glyph(m_face, index, flags)", error);
    const FT_GlyphSlot slot = m_face->glyph;
    CGlyphMetrics metrics;
    metrics.left = slot->bitmap_left;
    // FreeType counts up from the baseline, the screen down. A bitmap_top of 12 with 15 rows gives
    // top -12 and a lower edge 3 below the baseline.
    metrics.top = -slot->bitmap_top;
    metrics.width = static_cast<int>(slot->bitmap.width);
    metrics.height = static_cast<int>(slot->bitmap.rows);
    // Advances are in 64ths of a pixel; the shift drops the fraction, so 650 gives 10.
    metrics.advance = static_cast<int>(slot->advance.x >> 6);
    return m_metrics.emplace(index, metrics).first->second;
}

CRect CFont::MeasureText(const char* text, int length)
{
    if (!text)
        return CRect();
    const std::size_t count = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    // Sums in 64 bits: a long enough text would run a 32-bit pen past its range.
    std::int64_t left = 0, top = 0, right = 0, bottom = 0, pen = 0;
    // The box starts at the origin and only grows, so it contains the pen start. The last advance
    // is not part of it: two glyphs with left 1, width 8 and advance 10 end at 19, not 20. Line
    // breaks get no special treatment.
    for (std::size_t i = 0; i < count; ++i) {
        const CGlyphMetrics& m = GetGlyphMetrics(GetGlyphIndex(static_cast<unsigned char>(text[i])));
        left = std::min<std::int64_t>(left, m.left + pen);
        top = std::min<std::int64_t>(top, m.top);
        right = std::max<std::int64_t>(right, std::int64_t{m.left} + m.width + pen);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{m.top} + m.height);
        pen += m.advance;
    }
    return CRect(ClampToLong(left), ClampToLong(top), ClampToLong(right), ClampToLong(bottom));
}

int CFont::GetAscender() const
{
    return m_face ? static_cast<int>(m_face->size->metrics.ascender >> 6) : 0;
}

int CFont::GetDescender() const
{
    // The shift rounds a negative value down: -200 gives -4, not -3.
    return m_face ? static_cast<int>(m_face->size->metrics.descender >> 6) : 0;
}

int CFont::GetLineHeight() const
{
    return m_face ? static_cast<int>(m_face->size->metrics.height >> 6) : 0;
}
