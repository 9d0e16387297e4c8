// Win32 stand-in, internal: a dialog template (DLGTEMPLATEEX or DLGTEMPLATE) read into items.
#pragma once

#include "win32/Dialog.h"

#include <cstddef>
#include <string>
#include <vector>

struct Win32TemplateItem {
    Win32DialogItem item{};
    std::string className; // for items of a named class (item.classOrdinal 0)
    std::string text;      // UTF-8
};

struct Win32DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    std::vector<Win32TemplateItem> items;
};

// Reads a template of at most `size` bytes; false when it is malformed or runs past them.
bool Win32ReadDialogTemplate(const void* data, std::size_t size, Win32DialogTemplate* out);
