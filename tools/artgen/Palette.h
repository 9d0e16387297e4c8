// The artwork's palette: warm bark and ink, moss, parchment, one red and one amber.
#pragma once

#include <cstdint>

namespace artgen {

// Gives the artwork's colours as 0xRRGGBB values without alpha, which the drawing code passes
// through Hex before painting. The byte order is the reverse of a Win32 COLORREF, so red and blue
// must be swapped before a value goes to GDI. The ink is not pure black, which matters because the
// bubble bitmap uses 0 as its transparent key.
constexpr std::uint32_t kInk = 0x2A1D16;
constexpr std::uint32_t kBarkLight = 0xB38A5C;
constexpr std::uint32_t kBarkMid = 0x8C6342;
constexpr std::uint32_t kBarkDark = 0x5A3C29;
constexpr std::uint32_t kHeartwood = 0xD9B47E;
constexpr std::uint32_t kHollow = 0x1F150F;
constexpr std::uint32_t kMoss = 0x7F9A4B;
constexpr std::uint32_t kMossLight = 0xAFC46C;
constexpr std::uint32_t kMossDark = 0x4F6934;
constexpr std::uint32_t kParchment = 0xF1E6C8;
constexpr std::uint32_t kParchmentShade = 0xD6C399;
constexpr std::uint32_t kPlank = 0xD4B07A;
constexpr std::uint32_t kPlankDark = 0xA57E4E;
constexpr std::uint32_t kSignWood = 0x4B3427;
constexpr std::uint32_t kSignWoodLight = 0x6B4C38;
constexpr std::uint32_t kRed = 0xB9483A;
// The far end of the volume knob's shading: at x 7, y 2 the mix is (7 + 3) / 14, about 0.71 of the
// way here.
constexpr std::uint32_t kRedDark = 0x84302A;
constexpr std::uint32_t kCream = 0xF6EDD6;
constexpr std::uint32_t kAmber = 0xF0B848;
constexpr std::uint32_t kAmberHot = 0xFFF0B0;
constexpr std::uint32_t kAmberDeep = 0xC0701E;
constexpr std::uint32_t kGlass = 0x2C2622;
constexpr std::uint32_t kQuill = 0x6E4E37;
constexpr std::uint32_t kQuillDark = 0x47311F;
constexpr std::uint32_t kFace = 0xEBD2A8;
constexpr std::uint32_t kBlush = 0xE08A70;
constexpr std::uint32_t kSlot = 0x1E2824;
constexpr std::uint32_t kSlotLight = 0x34463E;
constexpr std::uint32_t kStone = 0xC8CBB0;
constexpr std::uint32_t kStoneDark = 0x8E927A;
constexpr std::uint32_t kButton = 0xEEDFBC;
constexpr std::uint32_t kButtonLit = 0xFFD66E;
constexpr std::uint32_t kButtonPressed = 0xAE8756;

} // namespace artgen
