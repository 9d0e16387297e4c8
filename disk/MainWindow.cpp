// CMainWindow: start-up, painting, the view's visibility and shut-down.
#include "disk/MainWindow.h"

#include "disk/Diagnostics.h"
#include "disk/NoteHandler.h"
#include "disk/Playlist.h"
#include "disk/SkinLayout.h"
#include "engine/app/Application.h"
#include "engine/app/FileSystem.h"
#include "engine/error/Error.h"
#include "engine/scene/Scene.h"

#include <cstring>

CMainWindow::CMainWindow()
{
    m_csColor.Init();
}

CMainWindow::~CMainWindow()
{
    // The scene and everything else drawn through the view, then the view: its window is
    // a child of this one and goes first.
    ReleaseView();
    m_spDevice.Release();
    m_spView.Reset();
}

void CMainWindow::CreateMain()
{
    ApplyDiagnostics();
    CWindow desktop(GetDesktopWindow(), false);
    desktop.RefreshRects();

    m_art.LoadPieces();
    const CBitmap& skinBitmap = m_art.Skin();

    const CRect& desk = desktop.WindowRect();
    const int left = desk.Width() / 2 - skinBitmap.Width() / 2;
    const int top = desk.Height() / 2 - skinBitmap.Height() / 2;
    if (!Create(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOPMOST, "MusicDisk", "thornwick - velmor", left, top,
                skinBitmap.Width(), skinBitmap.Height(), nullptr, nullptr, nullptr, nullptr,
                LoadCursorA(nullptr, IDC_ARROW), nullptr, CS_OWNDC))
        qex::RaiseError("The main window could not be created.");

    if (!m_art.BeginBackBuffer(GetDC(), ClientRect()))
        qex::RaiseError("The main window's back buffer could not be created.");

    m_art.LoadButtonStrips();
    m_art.PaintSkin();
    m_art.LoadFont();
    m_art.LetterTitleAndVersion(GetText().c_str());

    // The 3D view: its window, shaped by the view mask, and its device.
    m_spView = qex::CRefPtr<CD3DView>::Adopt(new CD3DView);
    m_spView->CreateView(this, skin::VIEW_LEFT, skin::VIEW_TOP, skin::VIEW_WIDTH, skin::VIEW_HEIGHT, m_art.ViewMask());
    SetRegionFromMask(m_art.WindowMask());
    m_spView->CreateDevice();
    m_spDevice = m_spView->GetDevice();

    CDirectoryMount* mount = new CDirectoryMount;
    mount->Mount(".", "/");
    g_pFileSystem->AddMount(mount);

    BuildView();

    SetVolume(0.75f);
    m_art.DrawKnob(m_fVolume);

    ShowWindow(SW_SHOWNORMAL);
    OnPaint(0);

    InitAudio(m_hWnd);
    // The notes' visuals are timed for this mixing-ahead distance (NoteHandler.h).
    BASS_SetConfig(BASS_CONFIG_BUFFER, SOUND_LEAD_MS);

    m_iHotButton = -1;
    m_iScrollerWidth = m_art.Font().TextWidth(g_pszScroller);
    m_iScrollerLength = static_cast<int>(std::strlen(g_pszScroller));
    m_iScrollPosition = 0;
    m_fWavePhase = 0.0f;
    m_fSpinSign = -1.0f;

    LoadSong(0);
    Play();

    g_pApp->SetFramePump(this);
}

LRESULT CMainWindow::OnPaint(WPARAM)
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    EndPaint(m_hWnd, &paint);
    if (!m_bDestroyed)
        m_art.BackBuffer().Present(nullptr, nullptr, false);
    return 1;
}

LRESULT CMainWindow::OnWindowPosChanged(WINDOWPOS* pPos)
{
    if (m_spView && m_spView->IsHidden() && g_pApp)
        g_pApp->PauseFramePump();
    return CWindow::OnWindowPosChanged(pPos);
}

void CMainWindow::ResumeFramesIfInSight()
{
    if (IsAlive() && m_spView && !m_spView->IsHidden() && g_pApp)
        g_pApp->ResumeFramePump();
}

LRESULT CMainWindow::OnDestroy()
{
    ShutdownAudio();
    if (g_pApp)
        g_pApp->SetFramePump(nullptr);
    m_bDestroyed = true;
    // The back buffer: its DIB section and memory context, then the window's context.
    m_art.BackBuffer().ReleaseDC(m_hWnd);
    m_art.BackBuffer().Cleanup();
    PostQuitMessage(0);
    return 1;
}

DWORD CMainWindow::GetFrameClock() const
{
    return m_spView ? m_spView->m_dwFrameTime : 0;
}

void CMainWindow::BeginSong(int iSong)
{
    CLock lock(m_csColor);
    m_dwColorAFrom = m_dwColorA;
    m_dwColorBFrom = m_dwColorB;
    m_dwFadeStart = 0xFFFFFFFF;
    m_iSong = iSong;
    m_fSpinSign = -m_fSpinSign;
}

