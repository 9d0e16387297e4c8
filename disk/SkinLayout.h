// Where things sit on the disk's artwork: client coordinates of the main window and the
// bitmap resources the window draws with. Hit tests include all four edges.
#pragma once

#include "engine/app/Rect.h"

namespace skin {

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

// The seven buttons: previous, play, pause, stop, next, close, minimise.
constexpr int BUTTON_COUNT = 7;
constexpr int BUTTON_PREV = 0;
constexpr int BUTTON_PLAY = 1;
constexpr int BUTTON_PAUSE = 2;
constexpr int BUTTON_STOP = 3;
constexpr int BUTTON_NEXT = 4;
constexpr int BUTTON_CLOSE = 5;
constexpr int BUTTON_MINIMISE = 6;
inline const CRect kButtons[BUTTON_COUNT] = {
    {368, 68, 383, 81}, {385, 68, 400, 81}, {402, 68, 417, 81}, {419, 68, 434, 81},
    {436, 68, 451, 81}, {475, 64, 490, 77}, {475, 84, 490, 97},
};
// The button strips cover the area from this corner, at the strips' size.
constexpr int STRIP_LEFT = 358;
constexpr int STRIP_TOP = 62;

inline const CRect kVolumeSlider{441, 300, 501, 308};
inline const CRect kTimeText{259, 75, 313, 85};
inline const CRect kTitleText{185, 13, 346, 28};
inline const CRect kVersionText{496, 332, 517, 344};
inline const CRect kBubble{100, 57, 283, 76};
inline const CRect kScroller{99, 319, 415, 342};
// Corners of areas sized by their bitmaps.
constexpr int METER_LEFT = 456;
constexpr int METER_TOP = 130;
constexpr int EYES_LEFT = 201;
constexpr int EYES_TOP = 89;

// The 3D view's child window.
constexpr int VIEW_LEFT = 98;
constexpr int VIEW_TOP = 113;
constexpr int VIEW_WIDTH = 318;
constexpr int VIEW_HEIGHT = 214;

constexpr COLORREF KEY_MAGENTA = 0xFF00FF;
constexpr int KNOB_TRAVEL = 60 - 10; // slider width less knob width

constexpr const char* FONT_CHARSET = "abcdefghijklmnopqrstuvwxyz1234567890!?/-+:,.\"'()";

} // namespace skin
