// CDiskView: the disk's 3D view set into its artwork: the view's window and device, the
// scene of sky box, camera, tree and butterflies, the camera on its path with the notes'
// shake, the per-song colour grading and the opening iris.
//
// Runs on the user-interface thread; the grading colours are also read by other threads
// (under their lock).
#pragma once

#include "disk/notes/PulseQueue.h"
#include "disk/view/ButterflyFlight.h"
#include "disk/view/D3DView.h"
#include "disk/view/IntroIris.h"
#include "engine/app/RefCount.h"
#include "engine/error/CriticalSection.h"
#include "engine/render/API2D.h"
#include "engine/render/Texture.h"

#include <memory>
#include <vector>

class CBitmap;
class CCameraNode;
class CNoteFeed;
class CScene;
class CWindow;
struct PlaylistEntry;

class CDiskView {
public:
    CDiskView();
    // The scene and everything else drawn through the view, then the device and the view.
    ~CDiskView();
    CDiskView(const CDiskView&) = delete;
    CDiskView& operator=(const CDiskView&) = delete;

    // The view's window on the main window where the skin has it, shaped by the mask.
    void CreateViewWindow(CWindow* pParent, const CBitmap& mask);
    // The view's device, then (once the run folder is mounted) its set-up: viewport
    // matrix, base states, texture cache, 2D interface, gradient, then the scene.
    void CreateDevice();
    void Build();
    // Lets the view's objects go, scene first, while the device is still there.
    void Release();

    // The frame: its time taken and the scene begun; the scene's steps; the iris, the
    // scene ended and presented.
    DWORD BeginFrame();
    // The camera on its path at frame `nFrame` and spin angle `fSpinAngle`, the pulses'
    // shake (taken from the feed), the butterflies, the scene's two passes, and the
    // colour grading towards the song's colours.
    void RenderScene(unsigned nFrame, float fSpinAngle, CNoteFeed& feed, const PlaylistEntry& entry);
    void DrawIntro();
    void EndFrame();

    // A new song: the colour fade starts again from the colours shown.
    void BeginSong();

    // The frame clock: timeGetTime milliseconds of the current frame; 0 without a view.
    DWORD GetFrameClock() const;

    CD3DView* GetView() const { return m_spView.Get(); }
    CScene* GetScene() const { return m_spScene.get(); }
    CCameraNode* GetCamera() const;
    const std::vector<ButterflyFlight>& GetFlights() const { return m_flights; }
    CTexture* GetGradientTexture() const { return m_spGradient.Get(); }
    CDirect3D::API2D* GetAPI2D() const { return m_spAPI2D.Get(); }
    const D3DXMATRIX& GetViewportMatrix() const { return m_mViewport; }
    const D3DVIEWPORT9& GetViewport() const { return m_viewport; }
    const CIntroIris& GetIntro() const { return m_intro; }
    float GetShake() const { return m_shake.GetShake(); }
    // The grading colours and the start of their fade (0xFFFFFFFF: not started).
    void GetGrading(DWORD& dwColorA, DWORD& dwColorB, DWORD& dwFadeStart);
    // The pulse the last frame took into the shake; false when it took none.
    bool GetFramePulse(CameraPulse& pulse) const
    {
        pulse = m_framePulse;
        return m_bFramePulse;
    }

private:
    void BuildScene();
    // Loads a scene file; a file that is there but cannot be read is reported on standard
    // error and adds nothing, so the disk plays on with what it has.
    void LoadSceneFile(const char* pszPath);
    void GradeColors(const PlaylistEntry& entry);

    qex::CRefPtr<CD3DView> m_spView;
    qex::CComPtr<IDirect3DDevice9> m_spDevice;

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

    // The per-song grading colours; a song change restarts their fade.
    CCriticalSection m_csColor;
    DWORD m_dwColorA = 0xFF000000;
    DWORD m_dwColorB = 0xFF000000;
    DWORD m_dwColorAFrom = 0xFF000000;
    DWORD m_dwColorBFrom = 0xFF000000;
    DWORD m_dwFadeStart = 0xFFFFFFFF;
};
