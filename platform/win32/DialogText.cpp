// Win32 stand-in, internal: text for the stand-in's own dialog windows, with FreeType.
#include "win32/DialogText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

namespace {

// About the dialog font's 8 points at 96 dots an inch: a template's texts fit the
// boxes their dialog units give them (DejaVu Sans runs wider than the usual face).
const int kPixelSize = 10;
// Win32DrawText sets the baseline kPixelSize below a line's top, so the 2 extra pixels leave room
// for descenders; three lines take 36 pixels.
const int kLineHeight = kPixelSize + 2;

// A null face means no font could be opened; the drawing code tests for that alone.
struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The static's initialiser runs once, even with several threads calling. A failed load is kept
// too, so later calls get the same null face and don't try again.
Font* TheFont()
{
    static Font* font = [] {
        auto* f = new Font; // kept for the process: dialogs may appear during exit
        if (FT_Init_FreeType(&f->library) != 0)
            return f;
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
            if (FT_New_Face(f->library, path, 0, &f->face) == 0)
                break;
            f->face = nullptr;
        }
        // Width 0 tells FreeType to use the height for both.
        if (f->face)
            FT_Set_Pixel_Sizes(f->face, 0, kPixelSize);
        return f;
    }();
    return font;
}

// FT_Load_Char overwrites the shared face's single glyph slot, so measuring and drawing must hold
// this lock throughout. It isn't recursive: code holding it must not call Win32HasDialogFont or
// Win32DrawText.
std::mutex& FontLock()
{
    static std::mutex lock;
    return lock;
}

// Code points of UTF-8 text; bad bytes become U+FFFD.
std::u32string Decode(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of bytes to follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0
        // gives 3. A stray continuation byte such as 0x82 gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text is rejected before its missing bytes are read:
        // a final E2 82 becomes two U+FFFD, one per byte.
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload, 5, 4 or 3 bits. C3 A9 starts as 3, then (3 << 6)
        // | 0x29 makes U+00E9.
        char32_t v = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            ok = ok && (d & 0xC0) == 0x80;
            v = (v << 6) | (d & 0x3F);
        }
        out += ok ? v : U'\uFFFD';
        // After a bad sequence only the lead byte is consumed, so C3 41 yields U+FFFD and still
        // keeps the 'A'.
        i += ok ? extra + 1 : 1;
    }
    return out;
}

// FreeType counts advances in 1/64 pixel, hence the shift. Wrapping, centring and pen movement all
// use this function, so measured and drawn widths agree.
int Advance(FT_Face face, char32_t c)
{
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
        return 0;
    return static_cast<int>(face->glyph->advance.x >> 6);
}

void DrawGlyph(Win32Canvas& canvas, FT_Face face, char32_t c, int x, int baseline, const RECT& clip, std::uint32_t rgb)
{
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
        return;
    const FT_Bitmap& b = face->glyph->bitmap;
    // bitmap_top counts upwards from the baseline while canvas rows count downwards, so it is
    // subtracted.
    int left = x + face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row) {
        int y = top + static_cast<int>(row);
        // The box may reach beyond the canvas, so both limits are tested; the canvas test keeps
        // the pixel index in range.
        if (y < clip.top || y >= clip.bottom || y < 0 || y >= canvas.height)
            continue;
        for (unsigned col = 0; col < b.width; ++col) {
            int px = left + static_cast<int>(col);
            if (px < clip.left || px >= clip.right || px < 0 || px >= canvas.width)
                continue;
            unsigned a = b.buffer[row * b.pitch + col];
            std::uint32_t& d = canvas.pixels[static_cast<std::size_t>(y) * canvas.width + px];
            // Blends one colour channel by the glyph's coverage: black at 128 over 0xF0 gives 240
            // * 127 / 255 = 119. Coverage 255 gives the text colour, 0 keeps the background.
            auto mix = [&](int shift) {
                unsigned s = (rgb >> shift) & 0xFF, t = (d >> shift) & 0xFF;
                return ((s * a + t * (255 - a)) / 255) << shift;
            };
            d = mix(16) | mix(8) | mix(0);
        }
    }
}

} // namespace

// Right and bottom are exclusive. Clamping to the canvas lets callers pass rectangles partly
// outside it, and an inverted one fills nothing.
void Win32Canvas::Fill(const RECT& r, std::uint32_t rgb)
{
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = rgb;
}

void Win32Canvas::Frame(const RECT& r, std::uint32_t rgb)
{
    Fill(RECT{r.left, r.top, r.right, r.top + 1}, rgb);
    Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, rgb);
    Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, rgb);
    Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, rgb);
}

bool Win32HasDialogFont()
{
    std::lock_guard<std::mutex> lock(FontLock());
    return TheFont()->face != nullptr;
}

int Win32TextLineHeight()
{
    return kLineHeight;
}

int Win32DrawText(Win32Canvas& canvas, const RECT& box, const std::string& text, std::uint32_t rgb, bool wrap,
                  bool centre)
{
    std::lock_guard<std::mutex> lock(FontLock());
    FT_Face face = TheFont()->face;
    if (!face)
        return 0;
    const int lineHeight = kLineHeight;
    const int width = box.right - box.left;
    // Break into lines of code points.
    std::vector<std::u32string> lines;
    // Starting with one part makes empty text count as one blank line. Dropping '\r' makes "\r\n"
    // a single break.
    for (const std::u32string& paragraph : [&] {
             std::vector<std::u32string> parts(1);
             for (char32_t c : Decode(text)) {
                 if (c == U'\n')
                     parts.emplace_back();
                 else if (c != U'\r')
                     parts.back() += c;
             }
             return parts;
         }()) {
        if (!wrap) {
            lines.push_back(paragraph);
            continue;
        }
        std::u32string line;
        int lineWidth = 0;
        std::size_t i = 0;
        // The <= admits a final empty word, so an empty paragraph still passes once and a trailing
        // space is kept.
        while (i <= paragraph.size()) {
            std::size_t end = paragraph.find(U' ', i);
            if (end == std::u32string::npos)
                end = paragraph.size();
            std::u32string word = paragraph.substr(i, end - i);
            int wordWidth = 0;
            for (char32_t c : word)
                wordWidth += Advance(face, c);
            int space = line.empty() ? 0 : Advance(face, U' ');
            // With width 100, a line of 60, a space of 3 and a word of 40 make 103, so the word
            // moves down without its space. A word wider than the box gets its own line and is
            // clipped.
            if (!line.empty() && lineWidth + space + wordWidth > width) {
                lines.push_back(line);
                line.clear();
                lineWidth = 0;
                space = 0;
            }
            if (space) {
                line += U' ';
                lineWidth += space;
            }
            line += word;
            lineWidth += wordWidth;
            i = end + 1;
        }
        lines.push_back(line);
    }
    int y = box.top;
    for (const std::u32string& line : lines) {
        int x = box.left;
        if (centre) {
            int w = 0;
            for (char32_t c : line)
                w += Advance(face, c);
            x += (width - w) / 2;
        }
        for (char32_t c : line) {
            DrawGlyph(canvas, face, c, x, y + kPixelSize, box, rgb);
            x += Advance(face, c);
        }
        y += lineHeight;
    }
    // Lines clipped below the box still count in the height.
    return y - box.top;
}
