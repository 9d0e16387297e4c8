// Win32 stand-in, internal: text for the stand-in's own dialog windows, with FreeType.
#pragma once

#include "win32/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

// 0x00RRGGBB pixels, top-down, to draw into.
struct Win32Canvas {
    std::vector<std::uint32_t>& pixels;
    int width;
    int height;
    void Fill(const RECT& r, std::uint32_t rgb);
    void Frame(const RECT& r, std::uint32_t rgb);
};

// True when a font could be loaded (DejaVu Sans from fonts-dejavu-core).
bool Win32HasDialogFont();
// The height of one line of text.
int Win32TextLineHeight();
// Draws UTF-8 text in `box`, breaking lines at '\n' and, with wrap, between words at
// the box's width; clipped to the box. Returns the height used.
int Win32DrawText(Win32Canvas& canvas, const RECT& box, const std::string& text, std::uint32_t rgb, bool wrap,
                  bool centre);
