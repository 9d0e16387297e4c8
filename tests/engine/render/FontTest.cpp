// FreeType behind the text slots: the counted library with its debug lines and error
// texts, fonts opened from the file system or a path (and refused when bad), the byte to
// character to glyph chain through the thread's code page, glyph metrics and measuring.
#include "API2DFixture.h"
#include "ErrorOf.h"

#include "engine/app/FileSystem.h"
#include "engine/error/ErrorLog.h"
#include "engine/render/Font.h"
#include "engine/render/FreeTypeLibrary.h"

#include "win32/Debug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace rendertest {
namespace {

namespace fs = std::filesystem;

// Collects the debugger output while it lives.
struct CDebugCapture {
    std::string text;
    CDebugCapture()
    {
        // The hook is a plain function pointer, so the lambda captures nothing and reaches this
        // object through the context argument.
        Win32SetDebugHook([](const char* line, void* self) { static_cast<CDebugCapture*>(self)->text += line; }, this);
    }
    // The hook still points at this object, so it has to be removed before the object ends.
    ~CDebugCapture() { Win32SetDebugHook(nullptr, nullptr); }
};

// An independent FreeType face on the same file at the same size, for expected values.
struct CReference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A width of 0 tells FreeType to use the height for both. The checks are EXPECT because the
    // ASSERT macros cannot be used in a constructor.
    explicit CReference(int pixelSize)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, kFontPath, 0, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)), 0);
    }
    // Ending the library also frees the faces opened from it, so the face needs no call of its
    // own.
    ~CReference() { FT_Done_FreeType(library); }
    CGlyphMetrics Metrics(FT_ULong character) const
    {
        EXPECT_EQ(FT_Load_Char(face, character, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        // FreeType measures bitmap_top upwards from the baseline, while the engine's y grows
        // downwards, hence the minus sign. The advance is in 64ths of a pixel, so 640 becomes 10.
        return {slot->bitmap_left, -slot->bitmap_top, static_cast<int>(slot->bitmap.width),
                static_cast<int>(slot->bitmap.rows), static_cast<int>(slot->advance.x >> 6)};
    }
};

TEST(FreeTypeLibrary, CountsOnTheDebugOutputAndEndsTheLibraryAtZero)
{
    CErrorLog log;
    CDebugCapture debug;
    CFreeTypeLibrary library;
    EXPECT_EQ(library.m_nRefCount, 1);
    // The object starts with a count of 1 but no FreeType library; the first GetLibrary call makes
    // it and later calls return the same one.
    EXPECT_EQ(library.m_pFTL, nullptr);
    FT_Library first = library.GetLibrary();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(library.GetLibrary(), first);
    EXPECT_EQ(library.AddRef(), 2);
    EXPECT_EQ(library.Release(), 1);
    EXPECT_NE(library.m_pFTL, nullptr);
    EXPECT_EQ(library.Release(), 0);
    EXPECT_EQ(library.m_pFTL, nullptr);
    // The whole text is compared, so GetLibrary and the initial count of 1 must write nothing.
    // Each line gives the count after the change.
    EXPECT_EQ(debug.text, "FTL Reference count increased by 1 to 2...\n"
                          "FTL Reference count decreased by 1 to 1...\n"
                          "FTL Reference count decreased by 1 to 0...\n");
    EXPECT_TRUE(log.GetErrors().empty());
}

TEST(FreeTypeLibrary, ErrorTextsComeFromFreeTypesOwnTable)
{
    CErrorLog log;
    struct Case {
        FT_Error code;
        const char* text;
    } cases[] = {
        {FT_Err_Ok, "no error"},
        {FT_Err_Cannot_Open_Resource, "cannot open resource"},
        {FT_Err_Unknown_File_Format, "unknown file format"},
        {FT_Err_Invalid_Glyph_Index, "invalid glyph index"},
        {FT_Err_Out_Of_Memory, "out of memory"},
        {FT_Err_Corrupted_Font_Glyphs, "Font glyphs corrupted or missing fields"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CFreeTypeLibrary::GetErrorText(c.code), c.text) << c.code;
    // Codes missing from the table, negative ones included, give null, so callers must be ready
    // for that.
    EXPECT_EQ(CFreeTypeLibrary::GetErrorText(0x7FFF), nullptr);
    EXPECT_EQ(CFreeTypeLibrary::GetErrorText(-1), nullptr);
    // The old list had 82 codes; FreeType's has only grown since.
    EXPECT_GE(CFreeTypeLibrary::GetErrorCount(), 82u);

    // The raised text joins the failed call, FreeType's wording and the code as eight hex digits.
    // For a code without wording the null text is printed as (null), and the error is raised all
    // the same.
    EXPECT_EQ(ErrorOf([] { RaiseFreeTypeError("FT_Thing(x)", FT_Err_Unknown_File_Format); }),
              "FT_Thing(x) failed.\nError:\tunknown file format (0x00000002)");
    EXPECT_EQ(ErrorOf([] { RaiseFreeTypeError("FT_Thing(x)", 0x7FFF); }), "FT_Thing(x) failed.\nError:\t(null) (0x00007fff)");
    EXPECT_EQ(log.GetErrors().size(), 2u);
}

// Builds a small directory of good and bad fonts and mounts it as the root of a private file
// system, so that /fonts/sans.ttf leads to the copy under m_root. The global file system pointer
// is swapped for the length of a case.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kFontPath))
            GTEST_SKIP() << "no DejaVu Sans (fonts-dejavu-core)";
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        m_root = fs::temp_directory_path() / ("render_fonts_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "fonts");
        fs::copy_file(kFontPath, m_root / "fonts" / "sans.ttf", fs::copy_options::overwrite_existing);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a case opens it.
        std::ofstream(m_root / "fonts" / "garbage.ttf", std::ios::binary) << std::string(4096, 'x');
        std::ifstream original(kFontPath, std::ios::binary);
        // The first 512 bytes of a real font: the start looks right, but most of the data it
        // refers to is cut off.
        std::string head(512, '\0');
        original.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(m_root / "fonts" / "truncated.ttf", std::ios::binary) << head;
        auto* mount = new CDirectoryMount;
        mount->Mount(m_root.string().c_str(), "/");
        m_fs.AddMount(mount);
        m_pPrevious = g_pFileSystem;
        g_pFileSystem = &m_fs;
    }
    void TearDown() override
    {
        // Done before the members are destroyed, so the global never points at a file system that
        // has ended.
        g_pFileSystem = m_pPrevious;
        // The path is still empty when SetUp skipped the case, and then there is nothing to
        // remove.
        if (!m_root.empty())
            fs::remove_all(m_root);
    }

    CErrorLog m_log;
    fs::path m_root;
    CFileSystem m_fs;
    CFileSystem* m_pPrevious = nullptr;
};

TEST_F(FontTest, OpensFromTheFileSystemOrAPathAndHoldsTheLibraryWhileOpen)
{
    // The library object is global and its count may include other holders, so the case checks
    // differences from this value.
    const int before = g_freeType.m_nRefCount;
    {
        CFont font;
        EXPECT_FALSE(font.IsOpen());
        font.Load("/fonts/sans.ttf", 16);
        EXPECT_TRUE(font.IsOpen());
        EXPECT_EQ(g_freeType.m_nRefCount, before + 1);
        CFont other;
        other.LoadFile(kFontPath, 16);
        EXPECT_EQ(g_freeType.m_nRefCount, before + 2);
        // Opening again replaces the face; the library is held once per font.
        other.LoadFile(kFontPath, 30);
        EXPECT_EQ(g_freeType.m_nRefCount, before + 2);
        EXPECT_EQ(font.m_face->size->metrics.y_ppem, 16);
        EXPECT_EQ(other.m_face->size->metrics.y_ppem, 30);
    }
    // Both fonts have left their scope, and their destructors must have given back the two holds.
    EXPECT_EQ(g_freeType.m_nRefCount, before);
}

TEST_F(FontTest, BadFontsAreRefusedWithAClearErrorAndTheOpenFaceStays)
{
    CFont font;
    font.Load("/fonts/sans.ttf", 16);
    // Kept to prove that a failed Load leaves the very same face in place. The old face may be
    // dropped only after the new one has opened and taken its size.
    FT_Face face = font.m_face;
    const int count = g_freeType.m_nRefCount;
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* message;
    } cases[] = {
        {"missing file", [&] { font.Load("/fonts/missing.ttf", 16); }, "Couldn't read the font file \"/fonts/missing.ttf\"."},
        {"missing host file", [&] { font.LoadFile("/nonexistent/font.ttf", 16); },
         "Couldn't read the font file \"/nonexistent/font.ttf\"."},
        {"not a font", [&] { font.Load("/fonts/garbage.ttf", 16); },
         "FT_New_Memory_Face(library, data, size, 0, &face) failed.\nError:\tunknown file format (0x00000002)"},
        {"size 0", [&] { font.Load("/fonts/sans.ttf", 0); },
         "VERIFY(pixelSize > 0 && pixelSize <= MAX_PIXEL_SIZE) failed."},
        {"size past the largest", [&] { font.Load("/fonts/sans.ttf", CFont::MAX_PIXEL_SIZE + 1); },
         "VERIFY(pixelSize > 0 && pixelSize <= MAX_PIXEL_SIZE) failed."},
        {"no path", [&] { font.Load(nullptr, 16); }, "VERIFY(path != nullptr) failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row runs against the same open font, so each one also shows that the failures
        // before it did no harm. An unchanged count means that a failed open gave back whatever it
        // had taken.
        EXPECT_EQ(ErrorOf(c.open), c.message);
        EXPECT_EQ(font.m_face, face);
        EXPECT_EQ(g_freeType.m_nRefCount, count);
    }
    // A cut-off file fails somewhere in FreeType: opening or sizing, never a crash.
    const std::string truncated = ErrorOf([&] { font.Load("/fonts/truncated.ttf", 16); });
    if (truncated != "(nothing raised)") {
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with a FreeType call.
        EXPECT_EQ(truncated.rfind("FT_", 0), 0u) << truncated;
        EXPECT_EQ(font.m_face, face);
    }
    EXPECT_EQ(ErrorOf([] { CFont closed; closed.GetGlyphIndex('a'); }), "VERIFY(m_face != nullptr) failed.");
}

TEST_F(FontTest, BytesBecomeCharactersOfTheThreadCodePageAndThenGlyphs)
{
    CFont font;
    font.LoadFile(kFontPath, 16);
    const CReference reference(16);
    // The expected characters are those of Windows code page 1252, where byte 0x80 is the euro
    // sign, U+20AC. Bytes up to 0x7F keep their value.
    struct Case {
        unsigned char byte;
        std::uint32_t character;
    } cases[] = {
        {'A', 'A'}, {' ', ' '}, {0x80, 0x20AC}, {0x93, 0x201C}, {0x9F, 0x0178}, {0xE9, 0xE9},
        // Undefined in the code page: looked up by its own value.
        {0x81, 0x81}, {0x9D, 0x9D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(font.GetCharacter(c.byte), c.character);
        EXPECT_EQ(font.GetGlyphIndex(c.byte), FT_Get_Char_Index(reference.face, c.character));
    }
    // Index 0 is FreeType's answer for a missing character. Without this check the comparison
    // above could pass with 0 on both sides.
    EXPECT_NE(font.GetGlyphIndex(0x80), 0u) << "DejaVu Sans has the euro sign";
}

TEST_F(FontTest, MetricsAreTheRenderedGlyphsAndMeasuringFollowsThem)
{
    CFont font;
    font.LoadFile(kFontPath, 24);
    const CReference reference(24);
    for (char c : std::string("Agj .")) {
        SCOPED_TRACE(c);
        // The cast matters where char is signed: a byte above 0x7F would otherwise turn negative
        // before the lookup.
        const CGlyphMetrics& m = font.GetGlyphMetrics(font.GetGlyphIndex(static_cast<unsigned char>(c)));
        const CGlyphMetrics expected = reference.Metrics(static_cast<unsigned char>(c));
        EXPECT_EQ(m.left, expected.left);
        EXPECT_EQ(m.top, expected.top);
        EXPECT_EQ(m.width, expected.width);
        EXPECT_EQ(m.height, expected.height);
        EXPECT_EQ(m.advance, expected.advance);
        // Kept: the same entry the next time.
        EXPECT_EQ(&font.GetGlyphMetrics(font.GetGlyphIndex(static_cast<unsigned char>(c))), &m);
    }
    // These sizes are also in 64ths of a pixel. The descender is negative because FreeType counts
    // upwards from the baseline.
    EXPECT_EQ(font.GetAscender(), static_cast<int>(reference.face->size->metrics.ascender >> 6));
    EXPECT_EQ(font.GetDescender(), static_cast<int>(reference.face->size->metrics.descender >> 6));
    EXPECT_EQ(font.GetLineHeight(), static_cast<int>(reference.face->size->metrics.height >> 6));
    EXPECT_LT(font.GetDescender(), 0);

    EXPECT_TRUE(font.MeasureText("") == CRect(0, 0, 0, 0));
    EXPECT_TRUE(font.MeasureText(nullptr) == CRect(0, 0, 0, 0));
    // "Aj": the box from the pen start on the baseline over both glyphs; j hangs below.
    const CGlyphMetrics a = reference.Metrics('A'), j = reference.Metrics('j');
    const CRect box = font.MeasureText("Aj");
    // The pen start at 0 takes part in the minimum, so the box never begins to the right of it.
    // The j is placed one advance further on: with an advance of 16 and a left bearing of -2 its
    // bitmap would start at 14.
    EXPECT_EQ(box.left, std::min({0, a.left, a.advance + j.left}));
    EXPECT_EQ(box.top, std::min({0, a.top, j.top}));
    EXPECT_EQ(box.right, std::max(a.left + a.width, a.advance + j.left + j.width));
    EXPECT_EQ(box.bottom, std::max({0, a.top + a.height, j.top + j.height}));
    // Makes sure the sample really has a part below the baseline, so the bottom edge is tested
    // with more than 0.
    EXPECT_GT(box.bottom, 0);
    // Only the given length.
    EXPECT_TRUE(font.MeasureText("Ajjjj", 2) == box);
    // A bad glyph index is FreeType's error, reported.
    EXPECT_EQ(ErrorOf([&] { font.GetGlyphMetrics(0x7FFFFFF); }),
              "FT_Load_Glyph(m_face, index, flags) failed.\nError:\tinvalid argument (0x00000006)");
}

} // namespace
} // namespace rendertest
