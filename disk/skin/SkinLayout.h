// Where things sit on the disk's artwork: client coordinates of the main window, the sizes
// of the bitmap resources and their ids. The one layout the disk's hit tests and drawing
// and the art generator's drawing share; it needs nothing but the C++ language, so the
// generator includes it without the engine. Hit tests include all four edges.
#pragma once

#include <cstdint>

namespace skin {

// A rectangle as left, top, right, bottom; CRect takes one as it is.
struct CBox {
    int left, top, right, bottom;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
};

// Bitmap resources.
constexpr int IDB_SKIN = 102;
constexpr int IDB_VIEWMASK = 109;
constexpr int IDB_WINDOWMASK = 111;
constexpr int IDB_BUTTONS_PRESSED = 112;
constexpr int IDB_BUTTONS_HOVER = 113;
constexpr int IDB_METER = 114;
constexpr int IDB_EYES_CLOSED = 115;
constexpr int IDB_BUBBLE = 116;
constexpr int IDB_FONT = 117;
constexpr int IDB_KNOB = 119;
constexpr int ART_IDS[] = {IDB_SKIN,   IDB_VIEWMASK,    IDB_WINDOWMASK, IDB_BUTTONS_PRESSED, IDB_BUTTONS_HOVER,
                           IDB_METER,  IDB_EYES_CLOSED, IDB_BUBBLE,     IDB_FONT,            IDB_KNOB};

// The skin (and the main window's client area).
constexpr int SKIN_WIDTH = 530;
constexpr int SKIN_HEIGHT = 356;

// The seven buttons: previous, play, pause, stop, next, close, minimise.
constexpr int BUTTON_COUNT = 7;
constexpr int BUTTON_PREV = 0;
constexpr int BUTTON_PLAY = 1;
constexpr int BUTTON_PAUSE = 2;
constexpr int BUTTON_STOP = 3;
constexpr int BUTTON_NEXT = 4;
constexpr int BUTTON_CLOSE = 5;
constexpr int BUTTON_MINIMISE = 6;
constexpr CBox kButtons[BUTTON_COUNT] = {
    {368, 68, 383, 81}, {385, 68, 400, 81}, {402, 68, 417, 81}, {419, 68, 434, 81},
    {436, 68, 451, 81}, {475, 64, 490, 77}, {475, 84, 490, 97},
};
// The button strips (lit and pressed) cover the area from this corner, at this size.
constexpr int STRIP_LEFT = 358;
constexpr int STRIP_TOP = 62;
constexpr int STRIP_WIDTH = 140;
constexpr int STRIP_HEIGHT = 38;

constexpr CBox kVolumeSlider{441, 300, 501, 308};
constexpr CBox kTimeText{259, 75, 313, 85};
constexpr CBox kTitleText{185, 13, 346, 28};
constexpr CBox kVersionText{496, 332, 517, 344};
constexpr CBox kBubble{100, 57, 283, 76};
constexpr CBox kScroller{99, 319, 415, 342};

// Areas sized by their bitmaps: corners and sizes.
constexpr int METER_LEFT = 456;
constexpr int METER_TOP = 130;
constexpr int METER_WIDTH = 25;
constexpr int METER_HEIGHT = 71;
constexpr int EYES_LEFT = 201;
constexpr int EYES_TOP = 89;
constexpr int EYES_WIDTH = 13;
constexpr int EYES_HEIGHT = 7;
constexpr int KNOB_WIDTH = 10;
constexpr int KNOB_HEIGHT = 8;
constexpr int KNOB_TRAVEL = 60 - KNOB_WIDTH; // slider width less knob width
constexpr int BUBBLE_PIECES_WIDTH = 13;
constexpr int BUBBLE_PIECES_HEIGHT = 19;
constexpr int FONT_STRIP_WIDTH = 336;
constexpr int FONT_STRIP_HEIGHT = 7;

// The 3D view's child window; its mask is shorter than the window, which cuts the
// window's bottom rows off.
constexpr int VIEW_LEFT = 98;
constexpr int VIEW_TOP = 113;
constexpr int VIEW_WIDTH = 318;
constexpr int VIEW_HEIGHT = 214;
constexpr int VIEW_MASK_WIDTH = 318;
constexpr int VIEW_MASK_HEIGHT = 198;

// The transparent colour of keyed pieces (a COLORREF: 0x00BBGGRR).
constexpr std::uint32_t KEY_MAGENTA = 0xFF00FF;

// The characters of the font strip's glyphs, in strip order.
constexpr const char* FONT_CHARSET = "abcdefghijklmnopqrstuvwxyz1234567890!?/-+:,.\"'()";

} // namespace skin
