// Win32 stand-in: the display's scale, every top-level window shown at a whole multiple of its size.
//
// A window of 530 x 356 pixels at scale 2 covers 1060 x 712 pixels of the display: each
// of its pixels repeated 2 x 2 (nearest neighbour, so the artwork stays crisp), its shape
// enlarged with it. Pointer positions, window positions and the screen's size are
// translated back, so the program sees its own coordinates unchanged: the screen is as
// many window pixels wide as fit on it, and hit tests, dragging and GetWindowRect work
// as at scale 1. Without a request the display's resolution decides: 2 from 144 dpi on
// (the desktop's Xft.dpi setting, else what the display reports), otherwise 1.
#pragma once

// 0: decided by the display's resolution; 1 to 8: that scale. Takes effect when the
// display opens (with the first top-level window); later calls change nothing.
void Win32SetDisplayScale(int scale);
// The scale in use: 1 until the display is open.
int Win32DisplayScale();
