// The Win32 stand-in's message boxes and template dialogs, without a person to ask.
#include "WindowTestSupport.h"

#include <cstring>
#include <string>

namespace {

// Writes an extended dialog template the way a program builds one in memory.
class TemplateWriter {
public:
    // Stores the low byte first whatever the host's byte order. The other writers build on this,
    // so the whole template is little-endian.
    void Word(std::uint16_t v) { m_bytes.push_back(static_cast<std::uint8_t>(v)), m_bytes.push_back(static_cast<std::uint8_t>(v >> 8)); }
    void Dword(std::uint32_t v)
    {
        // The low half goes first, which together with Word gives a little-endian 32-bit value.
        Word(static_cast<std::uint16_t>(v));
        Word(static_cast<std::uint16_t>(v >> 16));
    }
    void Text(const std::string& s)
    {
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended. Each byte
        // becomes one 16-bit unit, and a zero unit ends the string.
        for (unsigned char c : s)
            Word(c);
        Word(0);
    }
    // Pads with zeros to a multiple of four, counted from the start of the template. An offset of
    // 42 grows to 44; an aligned one stays.
    void Align() { while (m_bytes.size() % 4) m_bytes.push_back(0); }
    // Appends one control in the extended item layout. The order of the writes is the format
    // itself, so no field can be moved or left out.
    void Item(std::uint16_t ordinal, std::uint32_t id, std::uint32_t style, short x, short y, short cx, short cy,
              const std::string& text)
    {
        // Items must start on a 4-byte boundary, and the text of the title, font or previous item
        // can end off one.
        Align();
        Dword(0);
        Dword(0);
        Dword(style);
        Word(static_cast<std::uint16_t>(x));
        Word(static_cast<std::uint16_t>(y));
        Word(static_cast<std::uint16_t>(cx));
        Word(static_cast<std::uint16_t>(cy));
        Dword(id);
        // 0xFFFF announces that the class follows as a number and not as a string.
        Word(0xFFFF);
        Word(ordinal);
        Text(text);
        // A zero length: the item has no creation data after its text.
        Word(0);
    }
    std::vector<std::uint8_t> m_bytes;
};

// Shared by the template and the checks, so the parsed and printed text are compared with the same
// string.
const char* const kMessage = "Sorry, an unhandled exception has been caught.";

// Builds a whole dialog with five items around the given error text. The headless and the parsing
// test both use it, so a change here alters what both expect.
std::vector<std::uint8_t> CrashTemplate(const std::string& error)
{
    TemplateWriter w;
    // Version 1 followed by 0xFFFF marks the extended form of the template.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(0);
    w.Dword(WS_EX_TOPMOST);
    w.Dword(0x80C808C8);
    // The item count. It must match the number of Item calls below, since a reader relies on it to
    // know where the items stop.
    w.Word(5);
    w.Word(0);
    w.Word(0);
    w.Word(240);
    w.Word(175);
    w.Word(0);
    w.Word(0);
    w.Text("Unhandled Exception");
    w.Word(8);
    w.Word(0);
    w.Word(0);
    w.Text("MS Shell Dlg");
    w.Item(0x82, 0, 0x50000000, 2, 0, 235, 60, kMessage);
    w.Item(0x80, 0, 0x50000007, 0, 60, 239, 90, "Error description");
    w.Item(0x81, 0, 0x50010804, 2, 70, 235, 78, error);
    w.Item(0x80, 1, 0x50010001, 53, 155, 65, 15, "&Write dump");
    w.Item(0x80, 7, 0x50010000, 123, 155, 65, 15, "&Don't write dump");
    // Zeros fill the rest of a fixed 8192-byte buffer, so the buffer's end says nothing about
    // where the items end. Content longer than that would be cut off.
    w.m_bytes.resize(8192, 0);
    return w.m_bytes;
}

using DialogTest = WindowTest;

TEST_F(DialogTest, TemplateParsesIntoItsItems)
{
    auto bytes = CrashTemplate("boom\r\nline two");
    char title[64];
    Win32DialogItem items[8];
    // Returns the number of items. The array has room for eight, so the five come from the
    // template and not from the capacity.
    ASSERT_EQ(Win32ParseDialogTemplate(bytes.data(), bytes.size(), title, sizeof title, items, 8), 5);
    EXPECT_STREQ(title, "Unhandled Exception");
    struct Expected {
        WORD ordinal;
        DWORD id;
        DWORD style;
        short x, y, cx, cy;
        const char* text;
    } expected[] = {
        {0x82, 0, 0x50000000, 2, 0, 235, 60, kMessage},
        {0x80, 0, 0x50000007, 0, 60, 239, 90, "Error description"},
        {0x81, 0, 0x50010804, 2, 70, 235, 78, "boom\r\nline two"},
        {0x80, 1, 0x50010001, 53, 155, 65, 15, "&Write dump"},
        {0x80, 7, 0x50010000, 123, 155, 65, 15, "&Don't write dump"},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].classOrdinal, expected[i].ordinal) << i;
        EXPECT_EQ(items[i].id, expected[i].id) << i;
        EXPECT_EQ(items[i].style, expected[i].style) << i;
        EXPECT_EQ(items[i].x, expected[i].x) << i;
        EXPECT_EQ(items[i].cy, expected[i].cy) << i;
        EXPECT_STREQ(items[i].text, expected[i].text) << i;
    }
    // Cut anywhere inside the items, the template is refused rather than overread.
    for (std::size_t n : {std::size_t{3}, std::size_t{40}, std::size_t{120}, std::size_t{400}})
        EXPECT_EQ(Win32ParseDialogTemplate(bytes.data(), n, title, sizeof title, items, 8), -1) << n;
}

// What the dialog procedure saw. The defaults differ from what the test expects, so a message that
// never came is noticed. commandControl keeps only the control of the latest command.
struct DialogRecord {
    LPARAM init = 0;
    std::vector<WORD> commands;
    HWND commandControl = nullptr;
    bool editFound = false;
};

// The dialog procedure is a plain callback and its lParam is itself under test, so the record
// reaches it through this global. It must point to a live record while a dialog using
// RecordingDialogProc runs.
DialogRecord* g_record = nullptr;

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_record->init = lParam;
        // CrashTemplate gives id 1 to the Write dump button, so this flag tells whether that
        // button exists as a child window by the time of WM_INITDIALOG.
        g_record->editFound = GetDlgItem(dialog, 1) != nullptr;
        return TRUE;
    }
    if (message == WM_COMMAND) {
        g_record->commands.push_back(LOWORD(wParam));
        g_record->commandControl = reinterpret_cast<HWND>(lParam);
        // Only the two button ids close the dialog, and the id passed to EndDialog becomes the
        // result of DialogBoxIndirectParamA.
        if (LOWORD(wParam) == 1 || LOWORD(wParam) == 7)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, WithoutADisplayTheDefaultButtonAnswers)
{
    // The test depends on having no display: with one, the dialog could wait for a person to
    // answer.
    ASSERT_FALSE(Win32HasInteractiveDisplay());
    auto bytes = CrashTemplate("VERIFY(x) failed.\r\nsecond line");
    DialogRecord record;
    g_record = &record;
    testing::internal::CaptureStderr();
    // 1234 must arrive as the lParam of WM_INITDIALOG. Standard error is captured around the call
    // because the dialog's text is printed there.
    INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                             RecordingDialogProc, 1234);
    std::string printed = testing::internal::GetCapturedStderr();
    // The default button's id 1 arrives as a WM_COMMAND, the procedure ends the dialog with it,
    // and it comes back as the result.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(record.init, 1234);
    EXPECT_TRUE(record.editFound) << "the buttons are real child windows";
    ASSERT_EQ(record.commands.size(), 1u);
    EXPECT_EQ(record.commands[0], 1);
    EXPECT_NE(record.commandControl, nullptr);
    EXPECT_NE(printed.find("Unhandled Exception"), std::string::npos);
    EXPECT_NE(printed.find(kMessage), std::string::npos);
    // The \r\n pair inside the error text is printed as a single \n.
    EXPECT_NE(printed.find("VERIFY(x) failed.\nsecond line"), std::string::npos);
    EXPECT_NE(printed.find("Write dump"), std::string::npos);
    EXPECT_EQ(printed.find("&Write"), std::string::npos) << "mnemonic markers are not shown";
    // A missing dialog procedure gives -1, which cannot be mistaken for either button id.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, nullptr, 0),
              -1);
    // The record is a local variable, so the global must not outlive it.
    g_record = nullptr;
}

TEST_F(DialogTest, MessageBoxTakesItsDefaultButtonHeadless)
{
    struct Case {
        UINT type;
        int expected;
    } cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // no third button: the first
    };
    for (const Case& c : cases) {
        // GoogleTest allows one stderr capture at a time, so each case has to finish its own
        // before the next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Crash dumps disabled.", "Error", c.type), c.expected) << c.type;
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("Error"), std::string::npos);
        EXPECT_NE(printed.find("Crash dumps disabled."), std::string::npos);
    }
}

} // namespace
