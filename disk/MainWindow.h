// CMainWindow: the disk's skinned main window, its player, input and animated frame.
//
// A captionless, always-on-top window cut by a mask bitmap and painted from a back
// buffer: every animated element restores its rectangle from the skin, draws into the
// back buffer and presents only that rectangle. The 3D view is a child window with its
// own device, set into the artwork. The window is the frame pump of the application.
#pragma once

#include "disk/Artwork.h"
#include "disk/ButterflyFlight.h"
#include "disk/D3DView.h"
#include "disk/DiskCommands.h"
#include "disk/IntroIris.h"
#include "disk/ModulePlayer.h"
#include "disk/NoteFeed.h"
#include "disk/ParticleSystem.h"
#include "disk/PlayerState.h"
#include "disk/PulseQueue.h"
#include "engine/app/AppMessage.h"
#include "engine/app/RefCount.h"
#include "engine/app/Window.h"
#include "engine/error/CriticalSection.h"
#include "engine/render/API2D.h"
#include "engine/render/Texture.h"

#include <atomic>
#include <memory>
#include <vector>

class CCameraNode;
class CScene;

class CMainWindow : public CWindow, public CFramePump, public CModulePlayer {
public:
    CMainWindow();
    ~CMainWindow() override;

    // The whole start-up: artwork, window, back buffer, lettering, the 3D view, the
    // mount of the working folder, volume, audio, the first song and the frame pump.
    void CreateMain();

    // The frame: the artwork's animation around the 3D view's scene.
    void RenderFrame() override;
    // The bubble's text, "artist - title"; starts the bubble's animation.
    void SetTitle(const char* pszTitle) override;

    LRESULT OnDestroy() override;
    LRESULT OnPaint(WPARAM wParam) override;
    LRESULT OnWindowPosChanged(WINDOWPOS* pPos) override;
    LRESULT OnMouseMove(int x, int y, UINT nKeys) override;
    LRESULT OnMouseButton(int nKind, int x, int y, UINT nKeys) override;
    LRESULT OnNcHitTest(int x, int y) override;
    // The disk's keys: each runs a command (KeyCommands.h).
    LRESULT OnKeyDown(UINT nKey, LPARAM lParam) override;

    // A command from the keyboard or the desktop's media controls, run as its button
    // runs it; `fValue` is the volume of DiskCommand::SetVolume. Nothing once the window
    // is gone.
    void RunDiskCommand(DiskCommand command, float fValue = 0.0f);
    // The player as the desktop's media controls show it.
    DiskPlayerState GetPlayerState() const;

    // Created and not yet destroyed.
    bool IsAlive() const { return m_hWnd != nullptr && !m_bDestroyed; }

    // After the loop has taken a pause of the frames: when the view is in sight again by
    // then (a restore that came before the pause was handled, its paint already done),
    // the frames resume, since no later paint would resume them.
    void ResumeFramesIfInSight();

    // What the frame and the tests read.
    CD3DView* GetView() const { return m_spView.Get(); }
    CDC& GetBackBuffer() { return m_art.BackBuffer(); }
    bool IsShowingRemaining() const { return m_bShowRemaining; }
    int GetHotButton() const { return m_iHotButton; }
    int GetBubbleWidth() const { return m_iBubbleWidth; }
    int GetBubbleTarget() const { return m_iBubbleTarget; }
    bool IsTitleScrolling() const { return m_bTitleScrolls; }
    // No width animation under way.
    bool IsBubbleIdle() const { return m_dwBubbleStart == 0; }
    int GetTitleOffset() const { return m_iTitleOffset; }
    const CBitmapFont& GetFont() const { return m_art.Font(); }
    float GetSpinAngle() const { return m_fSpinAngle; }
    unsigned GetFrameCount() const { return m_nFrame; }
    int GetSong() const { return m_iSong; }
    float GetVolume() const { return m_fVolume; }
    bool IsPaused() const { return m_bPaused; }
    bool IsStopped() const { return m_bStopped; }
    HMUSIC GetMusic() const { return m_hMusic; }
    const CArtwork& GetArtwork() const { return m_art; }

    // The level meter at a level (0..128 per channel), drawn and presented. The frame
    // draws it with what is being heard.
    void DrawMeter(int iLeft, int iRight);
    // For tests: where the spin angle stands.
    void SetSpinAngle(float fAngle) { m_fSpinAngle = fAngle; }

    // The 3D scene and what the frame keeps of it.
    CScene* GetScene() const { return m_spScene.get(); }
    CCameraNode* GetCamera() const;
    const std::vector<ButterflyFlight>& GetFlights() const { return m_flights; }
    CTexture* GetGradientTexture() const { return m_spGradient.Get(); }
    CDirect3D::API2D* GetAPI2D() const { return m_spAPI2D.Get(); }
    const D3DXMATRIX& GetViewportMatrix() const { return m_mViewport; }
    const CIntroIris& GetIntro() const { return m_intro; }
    float GetShake() const { return m_shake.GetShake(); }
    // The grading colours and the start of their fade (0xFFFFFFFF: not started).
    void GetGrading(DWORD& dwColorA, DWORD& dwColorB, DWORD& dwFadeStart);
    // Queues a camera pulse as the note handler does (under the particle lock).
    void QueuePulse(DWORD dwDue, float fAmount) { m_feed.QueuePulse(dwDue, fAmount); }
    std::size_t GetPulseCount() { return m_feed.GetPulseCount(); }
    // The particles (the frame's alone) and the hand-over from the note handler.
    const CParticleSystem& GetParticleSystem() const { return m_particles; }
    CNoteFeed& GetNoteFeed() { return m_feed; }
    const D3DVIEWPORT9& GetViewport() const { return m_viewport; }
    // The pulse the last frame took into the shake; false when it took none.
    bool GetFramePulse(CameraPulse& pulse) const
    {
        pulse = m_framePulse;
        return m_bFramePulse;
    }
    // The note handler, as the sound library's row sync calls it.
    void HandleRow(DWORD dwOrderRow) { OnPatternRow(dwOrderRow); }

protected:
    DWORD GetFrameClock() const override;
    void BeginSong(int iSong) override;
    void OnPatternRow(DWORD dwOrderRow) override;

    // Input and the artwork's controls.
    void RunCommand(int iButton);
    // Copies a rectangle of the back buffer to the window.
    void PresentRect(const CRect& rect);

    // The frame's steps.
    void PaintBubble();
    void PaintScroller();
    void PaintTime();
    void BlinkEyes();
    void PaintMeterAndSpin();
    // After the meter: camera, shake, butterflies, the scene's two passes, the colour grading.
    void RenderScene();
    void GradeColors();
    // After the scene: the particles asked for by the notes join, move and draw their
    // trails.
    void RenderParticles();
    // Last before Present: the opening iris, while it lasts.
    void DrawIntro();

    // The view's set-up after its device: viewport matrix, base states, texture cache, 2D
    // interface, gradient, then the scene with sky box, camera, tree and butterflies.
    void BuildView();
    void BuildScene();
    // Loads a scene file; a file that is there but cannot be read is reported on standard
    // error and adds nothing, so the disk plays on with what it has.
    void LoadSceneFile(const char* pszPath);
    // Lets the view's objects go, scene first, while the device is still there.
    void ReleaseView();

    // The artwork and the back buffer it is drawn into.
    CArtwork m_art;

    int m_iHotButton = -1;
    bool m_bShowRemaining = false;
    // Set by OnDestroy: a frame the loop still runs afterwards draws nothing, since the
    // window and its back buffer are gone.
    bool m_bDestroyed = false;

    qex::CRefPtr<CD3DView> m_spView;
    qex::CComPtr<IDirect3DDevice9> m_spDevice;

    // The 3D view's content.
    D3DVIEWPORT9 m_viewport{};
    D3DXMATRIX m_mViewport;
    qex::CRefPtr<CDirect3D::API2D> m_spAPI2D;
    qex::CRefPtr<CTexture> m_spGradient;
    std::unique_ptr<CScene> m_spScene;
    std::vector<ButterflyFlight> m_flights;
    CCameraShake m_shake;
    // The pulse the current frame took, if any.
    CameraPulse m_framePulse{};
    bool m_bFramePulse = false;
    // The previous 3D frame's time, to tell frames that resume after a pause.
    DWORD m_dwLastSceneTime = 0;
    bool m_bSceneTimed = false;
    CIntroIris m_intro;

    // The note handler's hand-over (spawns and pulses, under the particle lock), the
    // particles themselves, and the frame time as the mixing thread reads it.
    CNoteFeed m_feed;
    CParticleSystem m_particles;
    std::atomic<DWORD> m_dwNoteClock{0};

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

    // The per-song grading colours; the player restarts their fade at a song change.
    CCriticalSection m_csColor;
    DWORD m_dwColorA = 0xFF000000;
    DWORD m_dwColorB = 0xFF000000;
    DWORD m_dwColorAFrom = 0xFF000000;
    DWORD m_dwColorBFrom = 0xFF000000;
    DWORD m_dwFadeStart = 0xFFFFFFFF;
};
