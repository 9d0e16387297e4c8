// Every bitmap resource of the disk, drawn and encoded as BMP files.
#include "tools/artgen/ArtSet.h"

#include "tools/artgen/Font.h"
#include "disk/skin/SkinLayout.h"
#include "tools/artgen/Pieces.h"
#include "tools/artgen/Skin.h"

namespace artgen {

namespace {

// The skin's button area with the buttons' own rectangles taken from a variant: the
// disk copies only those rectangles, so nothing of the variant may show elsewhere.
CArtBitmap ButtonStrip(const CArtBitmap& skin, const CArtBitmap& variant)
{
    CArtBitmap strip = skin.Crop(skin::STRIP_LEFT, skin::STRIP_TOP, skin::STRIP_WIDTH, skin::STRIP_HEIGHT);
    for (const skin::CBox& b : skin::kButtons)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                strip.SetPixel(x - skin::STRIP_LEFT, y - skin::STRIP_TOP, variant.Pixel(x, y));
    return strip;
}

// The full meter; its last column is never restored by the disk, so it stays the skin's.
CArtBitmap LevelMeter(const CArtBitmap& skin, const CArtBitmap& full)
{
    CArtBitmap meter = full.Crop(skin::METER_LEFT, skin::METER_TOP, skin::METER_WIDTH, skin::METER_HEIGHT);
    for (int y = 0; y < skin::METER_HEIGHT; ++y)
        meter.SetPixel(skin::METER_WIDTH - 1, y, skin.Pixel(skin::METER_LEFT + skin::METER_WIDTH - 1, skin::METER_TOP + y));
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
    art.push_back({skin::IDB_SKIN, skin});
    art.push_back({skin::IDB_VIEWMASK, BuildViewMask()});
    art.push_back({skin::IDB_WINDOWMASK, WindowMaskFrom(skinCanvas)});
    art.push_back({skin::IDB_BUTTONS_PRESSED, ButtonStrip(skin, pressedSkin)});
    art.push_back({skin::IDB_BUTTONS_HOVER, ButtonStrip(skin, litSkin)});
    art.push_back({skin::IDB_METER, LevelMeter(skin, litSkin)});
    art.push_back({skin::IDB_EYES_CLOSED, litSkin.Crop(skin::EYES_LEFT, skin::EYES_TOP, skin::EYES_WIDTH, skin::EYES_HEIGHT)});
    art.push_back({skin::IDB_BUBBLE, BuildBubblePieces()});
    art.push_back({skin::IDB_FONT, BuildFontStrip()});
    art.push_back({skin::IDB_KNOB, BuildVolumeKnob()});
    return art;
}

} // namespace artgen
