// Every bitmap resource of the disk, drawn and encoded as BMP files.
#include "tools/artgen/ArtSet.h"

#include "tools/artgen/Font.h"
#include "tools/artgen/Layout.h"
#include "tools/artgen/Pieces.h"
#include "tools/artgen/Skin.h"

namespace artgen {

namespace {

// The skin's button area with the buttons' own rectangles taken from a variant: the
// disk copies only those rectangles, so nothing of the variant may show elsewhere.
CArtBitmap ButtonStrip(const CArtBitmap& skin, const CArtBitmap& variant)
{
    CArtBitmap strip = skin.Crop(kButtonStripX, kButtonStripY, kButtonStripWidth, kButtonStripHeight);
    for (const Box& b : kButtons)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                strip.SetPixel(x - kButtonStripX, y - kButtonStripY, variant.Pixel(x, y));
    return strip;
}

// The full meter; its last column is never restored by the disk, so it stays the skin's.
CArtBitmap LevelMeter(const CArtBitmap& skin, const CArtBitmap& full)
{
    CArtBitmap meter = full.Crop(kMeterX, kMeterY, kMeterWidth, kMeterHeight);
    for (int y = 0; y < kMeterHeight; ++y)
        meter.SetPixel(kMeterWidth - 1, y, skin.Pixel(kMeterX + kMeterWidth - 1, kMeterY + y));
    return meter;
}

} // namespace

std::vector<ArtResource> GenerateArt()
{
    // The pieces that replace part of the skin are cut from variants of the whole
    // drawing, so that they line up with it to the pixel.
    const CCanvas skinCanvas = RenderSkin({});
    const CArtBitmap skin = CanvasToBitmap(skinCanvas);
    SkinState lit;
    lit.buttons = ButtonLook::Lit;
    lit.eyesClosed = true;
    lit.meterFull = true;
    const CArtBitmap litSkin = CanvasToBitmap(RenderSkin(lit));
    SkinState pressed;
    pressed.buttons = ButtonLook::Pressed;
    const CArtBitmap pressedSkin = CanvasToBitmap(RenderSkin(pressed));

    std::vector<ArtResource> art;
    art.push_back({kIdSkin, skin});
    art.push_back({kIdViewMask, BuildViewMask()});
    art.push_back({kIdWindowMask, WindowMaskFrom(skinCanvas)});
    art.push_back({kIdButtonsPressed, ButtonStrip(skin, pressedSkin)});
    art.push_back({kIdButtonsLit, ButtonStrip(skin, litSkin)});
    art.push_back({kIdLevelMeter, LevelMeter(skin, litSkin)});
    art.push_back({kIdClosedEyes, litSkin.Crop(kEyesX, kEyesY, kEyesWidth, kEyesHeight)});
    art.push_back({kIdBubblePieces, BuildBubblePieces()});
    art.push_back({kIdFontStrip, BuildFontStrip()});
    art.push_back({kIdVolumeKnob, BuildVolumeKnob()});
    return art;
}

} // namespace artgen
