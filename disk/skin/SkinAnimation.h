// CSkinAnimation: the artwork's moving pieces around the 3D view: the title bubble, the
// scroller, the time display, the eyes' blink, the level meter and the spin it drives.
//
// Each step restores its rectangle from the skin, draws into the artwork's back buffer
// and presents only that rectangle. Everything here runs on the user-interface thread.
#pragma once

#include "disk/skin/Artwork.h"
#include "engine/core/String.h"

class CModulePlayer;

class CSkinAnimation {
public:
    explicit CSkinAnimation(CArtwork& art) : m_art(art) {}
    CSkinAnimation(const CSkinAnimation&) = delete;
    CSkinAnimation& operator=(const CSkinAnimation&) = delete;

    // Once the font is loaded: the scroller's measures, the spin's first direction.
    void Begin();
    // The bubble's text, "artist - title"; starts the bubble's animation at `dwNow`.
    void SetTitle(const char* pszTitle, DWORD dwNow);
    // A new song turns the spin around.
    void TurnSpin() { m_fSpinSign = -m_fSpinSign; }
    void ToggleTime() { m_bShowRemaining = !m_bShowRemaining; }

    // The frame's steps, in order: bubble, scroller, time, eyes, meter and spin. `dwNow`
    // is the frame's time, `dwStart` the view's first.
    void Paint(DWORD dwNow, DWORD dwStart, const CModulePlayer& player);
    // The level meter at a level (0..128 per channel), drawn and presented. The frame
    // draws it with what is being heard.
    void DrawMeter(int iLeft, int iRight);

    bool IsShowingRemaining() const { return m_bShowRemaining; }
    int GetBubbleWidth() const { return m_iBubbleWidth; }
    int GetBubbleTarget() const { return m_iBubbleTarget; }
    bool IsTitleScrolling() const { return m_bTitleScrolls; }
    // No width animation under way.
    bool IsBubbleIdle() const { return m_dwBubbleStart == 0; }
    int GetTitleOffset() const { return m_iTitleOffset; }
    const CBitmapFont& GetFont() const { return m_art.Font(); }
    // The frames painted, which also time the camera's path and the blink.
    unsigned GetFrameCount() const { return m_nFrame; }
    float GetSpinAngle() const { return m_fSpinAngle; }
    // For tests: where the spin angle stands.
    void SetSpinAngle(float fAngle) { m_fSpinAngle = fAngle; }

private:
    void PaintBubble(DWORD dwNow);
    void PaintScroller(DWORD dwNow, DWORD dwStart);
    void PaintTime(DWORD dwNow, const CModulePlayer& player);
    void BlinkEyes();
    void PaintMeterAndSpin(const CModulePlayer& player);

    CArtwork& m_art;
    bool m_bShowRemaining = false;

    // The bubble.
    DWORD m_dwBubbleStart = 0;
    int m_iBubbleWidth = 0;
    int m_iBubbleStartWidth = 0;
    int m_iBubbleTarget = 0;
    CString m_strTitle;
    int m_iTitleWidth = 0;
    bool m_bTitleScrolls = false;
    int m_iTitleOffset = 0;
    int m_iTitleDirection = 1;
    int m_iBubbleFrame = 0;
    int m_iBubblePause = 0;
    bool m_bFirstBubble = true;

    // The scroller.
    int m_iScrollerWidth = 0;
    int m_iScrollerLength = 0;
    int m_iScrollPosition = 0;
    float m_fWavePhase = 0.0f;

    unsigned m_nFrame = 0;
    int m_iBlinkOffset = 10;
    float m_fSpinAngle = 0.0f;
    float m_fSpinSign = -1.0f;
};
