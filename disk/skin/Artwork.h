// CArtwork: the disk's artwork and the back buffer it is drawn into.
//
// The skin, its masks and pieces, the button strips, the font, and the drawing of every
// element of the window: each draws into the back buffer (restoring from the skin what
// it covers) and presents nothing; the main window presents the rectangles it changed.
// The main window draws its frame with it, and disktool's preview draws the same way.
#pragma once

#include "disk/skin/BitmapFont.h"
#include "engine/app/Bitmap.h"
#include "engine/app/DC.h"

class CArtwork {
public:
    // The skin, both masks, meter, closed eyes, bubble pieces and knob. False when one of
    // them is missing (that one stays empty and draws nothing).
    bool LoadPieces();
    // The lit and pressed button strips.
    bool LoadButtonStrips();
    // The font strip with the disk's charset, upper case drawn as lower case.
    bool LoadFont();

    // A 32-bit DIB-section back buffer over `rect` of hTarget (the window's context and
    // its client area, or a memory context), transparent background, white text. Null on
    // failure.
    HDC BeginBackBuffer(HDC hTarget, const CRect& rect);

    // Copies a rectangle of the skin into the back buffer.
    void Restore(const CRect& rect);
    // The whole skin.
    void PaintSkin();
    // The window's title and the version, lettered onto the skin.
    void LetterTitleAndVersion(const char* pszTitle);
    void DrawButton(int iButton, bool bPressed);
    // The button strip area as the skin has it.
    void RestoreButtons();
    // The slider restored and the knob at a volume of 0..1.
    void DrawKnob(float fVolume);
    // The bubble's body iWidth wide, centred in the bubble's rectangle, with or without
    // its tail. Nothing is restored.
    void DrawBubbleBody(int iWidth, bool bTail);
    // A title centred in the bubble.
    void DrawBubbleTitle(const char* pszTitle);
    // A scrolling title, shifted left by iOffset pixels inside the bubble.
    void DrawBubbleClipped(const char* pszTitle, int iOffset);
    // The scroller text with its shadow on the wave, at a scroll position.
    void DrawScroller(const char* pszText, int iScrollPosition, float fWavePhase);
    void DrawTime(const char* pszText);
    // The eyes closed, or open (the skin) again.
    void DrawEyes(bool bClosed);
    // The level meter at a level of 0..128 per channel.
    void DrawMeter(int iLeft, int iRight);

    CDC& BackBuffer() { return m_backBuffer; }
    // Copies a rectangle of the back buffer to the window.
    void PresentRect(const CRect& rect) { m_backBuffer.Present(nullptr, &rect, false); }
    const CBitmap& Skin() const { return m_skin; }
    const CBitmap& WindowMask() const { return m_windowMask; }
    const CBitmap& ViewMask() const { return m_viewMask; }
    const CBitmap& Meter() const { return m_meter; }
    const CBitmap& HoverStrip() const { return m_hoverStrip; }
    CBitmapFont& Font() { return m_font; }
    const CBitmapFont& Font() const { return m_font; }
    const CRect& MeterRect() const { return m_rcMeter; }
    const CRect& EyesRect() const { return m_rcEyes; }
    const CRect& StripRect() const { return m_rcStrip; }

private:
    CDC m_backBuffer;
    CBitmap m_skin;
    CBitmap m_windowMask;
    CBitmap m_viewMask;
    CBitmap m_hoverStrip;
    CBitmap m_pressedStrip;
    CBitmap m_meter;
    CBitmap m_eyesClosed;
    CBitmap m_bubble;
    CBitmap m_knob;
    CBitmapFont m_font;
    CRect m_rcMeter;
    CRect m_rcEyes;
    CRect m_rcStrip;
};
