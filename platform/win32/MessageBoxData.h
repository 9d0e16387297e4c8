// Win32 stand-in, internal: showing a text with buttons to the user, or not.
#pragma once

#include "win32/Types.h"

#include <string>
#include <vector>

struct Win32Choice {
    int id;
    std::string label;
};

// Shows SDL's message box and returns the pressed button's id (closeId when the box
// is closed); without an interactive display prints to standard error and returns
// the default button's id.
int Win32ShowChoice(const char* caption, const std::string& text, const std::vector<Win32Choice>& buttons,
                    int defaultIndex, int closeId, UINT icon);
