// Where the disk draws and hit-tests on its artwork: every rectangle the artwork is
// drawn around, in window client coordinates (left, top, right, bottom).
#pragma once

namespace artgen {

struct Box {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

constexpr int kSkinWidth = 530;
constexpr int kSkinHeight = 356;

constexpr Box kTitleText{185, 13, 346, 28};
constexpr Box kVersionText{496, 332, 517, 344};
constexpr Box kBubble{100, 57, 283, 76};
constexpr Box kTimeText{259, 75, 313, 85};
constexpr int kEyesX = 201, kEyesY = 89;
constexpr int kEyesWidth = 13, kEyesHeight = 7;
constexpr int kMeterX = 456, kMeterY = 130;
constexpr int kMeterWidth = 25, kMeterHeight = 71;
constexpr Box kScroller{99, 319, 415, 342};
// The 3D view's child window; its mask is shorter than the window, which cuts the
// window's bottom rows off.
constexpr int kViewX = 98, kViewY = 113;
constexpr int kViewWidth = 318, kViewHeight = 214;
constexpr int kViewMaskWidth = 318, kViewMaskHeight = 198;

constexpr Box kButtons[7] = {
    {368, 68, 383, 81}, // previous
    {385, 68, 400, 81}, // play
    {402, 68, 417, 81}, // pause
    {419, 68, 434, 81}, // stop
    {436, 68, 451, 81}, // next
    {475, 64, 490, 77}, // close
    {475, 84, 490, 97}, // minimise
};
constexpr int kButtonStripX = 358, kButtonStripY = 62;
constexpr int kButtonStripWidth = 140, kButtonStripHeight = 38;

constexpr Box kVolumeSlider{441, 300, 501, 308};
constexpr int kKnobWidth = 10, kKnobHeight = 8;

constexpr int kBubblePiecesWidth = 13, kBubblePiecesHeight = 19;
constexpr int kFontStripWidth = 336, kFontStripHeight = 7;

// Resource ids of the bitmaps.
enum ArtId {
    kIdSkin = 102,
    kIdViewMask = 109,
    kIdWindowMask = 111,
    kIdButtonsPressed = 112,
    kIdButtonsLit = 113,
    kIdLevelMeter = 114,
    kIdClosedEyes = 115,
    kIdBubblePieces = 116,
    kIdFontStrip = 117,
    kIdVolumeKnob = 119,
};

constexpr int kArtIds[] = {kIdSkin, kIdViewMask, kIdWindowMask, kIdButtonsPressed, kIdButtonsLit,
                           kIdLevelMeter, kIdClosedEyes, kIdBubblePieces, kIdFontStrip, kIdVolumeKnob};

// The characters of the font strip's glyphs, in strip order.
constexpr const char* kCharset = "abcdefghijklmnopqrstuvwxyz1234567890!?/-+:,.\"'()";

} // namespace artgen
