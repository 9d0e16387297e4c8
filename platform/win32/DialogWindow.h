// Win32 stand-in, internal: the dialog window the stand-in draws itself (classes, layout, painting, clicks).
#pragma once

#include "win32/DialogTemplate.h"
#include "win32/WindowData.h"

#include <string>
#include <vector>

// A dialog on screen: its items in pixels and the button being pressed.
struct Win32DialogLayout {
    std::vector<Win32TemplateItem> items;
    std::vector<RECT> rects;
    int defaultButton = -1;
    int pressed = -1;
};

// Registers "#32770" (the dialog class) and the item classes, once.
void Win32RegisterDialogClasses();
// Dialog units to pixels at the 8-point dialog font's usual scale.
int Win32DialogUnitsX(int units);
int Win32DialogUnitsY(int units);
// The layout of a template's items in pixels, with its default push button.
Win32DialogLayout Win32LayoutDialog(const Win32DialogTemplate& dialog);
// Makes the dialog draw itself and answer the mouse and keys with `layout` (which
// must outlive the attachment); null detaches it. Dialog's own thread only.
void Win32AttachDialogLayout(HWND dialog, Win32DialogLayout* layout);
void Win32PaintDialog(Win32Window* window, const Win32DialogLayout& layout);

// An item's text as it stands now: read back from its window, since WM_INITDIALOG may
// have changed it (items with id 0 share their id, so they keep the template's text).
std::string Win32DialogItemText(HWND dialog, const Win32TemplateItem& item);
// A button label without its mnemonic markers ("&Write dump" -> "Write dump").
std::string Win32ButtonLabel(const std::string& text);
bool Win32IsPushButton(const Win32TemplateItem& item);
// The index of the dialog's default push button among `items`: the one DM_SETDEFID
// chose, else the template's BS_DEFPUSHBUTTON; -1 when there is none.
int Win32DefaultButtonIndex(const Win32Window* window, const std::vector<Win32TemplateItem>& items);
// The button a test has a headless dialog press (TestSeams.h), or 0 for the default.
int Win32HeadlessDialogAnswer(HWND dialog);
bool Win32IsGroupBox(const Win32TemplateItem& item);
