// CMainWindow: start-up, the frame's order, what the player tells the window, painting,
// the view's visibility and shut-down.
#include "disk/MainWindow.h"

#include "disk/Diagnostics.h"
#include "disk/notes/NoteHandler.h"
#include "disk/skin/SkinLayout.h"
#include "engine/app/Application.h"
#include "engine/app/FileSystem.h"
#include "engine/error/Error.h"

CMainWindow::CMainWindow() = default;

// The parts go in the reverse of their order: the 3D view before the window, its
// window being a child of this one.
CMainWindow::~CMainWindow() = default;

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
    m_view.CreateViewWindow(this, m_art.ViewMask());
    SetRegionFromMask(m_art.WindowMask());
    m_view.CreateDevice();

    CDirectoryMount* mount = new CDirectoryMount;
    mount->Mount(".", "/");
    g_pFileSystem->AddMount(mount);

    m_view.Build();
    m_notes.Begin(m_view.GetFrameClock());

    m_player.SetVolume(0.75f);
    m_art.DrawKnob(m_player.GetVolume());

    ShowWindow(SW_SHOWNORMAL);
    OnPaint(0);

    m_player.InitAudio(m_hWnd);
    // The notes' visuals are timed for this mixing-ahead distance (NoteHandler.h).
    BASS_SetConfig(BASS_CONFIG_BUFFER, SOUND_LEAD_MS);

    m_iHotButton = -1;
    m_skin.Begin();

    m_player.LoadSong(0);
    m_player.Play();

    g_pApp->SetFramePump(this);
}

void CMainWindow::RenderFrame()
{
    // The loop may run one more frame after the window has gone.
    if (m_bDestroyed || !m_view.GetView())
        return;
    const DWORD now = m_view.BeginFrame();
    m_notes.SetClock(now);

    // Sections of the frame are marked for a profiler (D3DPERF_BeginEvent); unheard,
    // the marks cost an atomic load each.
    D3DPERF_BeginEvent(0, u"artwork");
    m_skin.Paint(now, m_view.GetView()->m_dwStartTime, m_player);
    D3DPERF_EndEvent();
    m_view.RenderScene(m_skin.GetFrameCount(), m_skin.GetSpinAngle(), m_notes.GetNoteFeed(), m_player.CurrentEntry());
    m_notes.Render(m_view);
    // Last before Present: the opening iris, while it lasts.
    m_view.DrawIntro();
    m_view.EndFrame();
}

void CMainWindow::SetTitle(const char* pszTitle)
{
    m_skin.SetTitle(pszTitle, GetFrameClock());
}

DWORD CMainWindow::GetFrameClock() const
{
    return m_view.GetFrameClock();
}

void CMainWindow::OnSongChanged(int, const char* pszTitle)
{
    SetTitle(pszTitle);
    // The colours fade again from where they stand; the spin turns around.
    m_view.BeginSong();
    m_skin.TurnSpin();
}

void CMainWindow::OnPatternRow(DWORD dwOrderRow)
{
    if (m_player.IsStopped())
        return;
    m_notes.OnPatternRow(dwOrderRow, m_player.GetRowCells(dwOrderRow), m_player.CurrentEntry().abInstruments);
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
    if (m_view.GetView() && m_view.GetView()->IsHidden() && g_pApp)
        g_pApp->PauseFramePump();
    return CWindow::OnWindowPosChanged(pPos);
}

void CMainWindow::ResumeFramesIfInSight()
{
    if (IsAlive() && m_view.GetView() && !m_view.GetView()->IsHidden() && g_pApp)
        g_pApp->ResumeFramePump();
}

LRESULT CMainWindow::OnDestroy()
{
    m_player.ShutdownAudio();
    if (g_pApp)
        g_pApp->SetFramePump(nullptr);
    m_bDestroyed = true;
    // The back buffer: its DIB section and memory context, then the window's context.
    m_art.BackBuffer().ReleaseDC(m_hWnd);
    m_art.BackBuffer().Cleanup();
    PostQuitMessage(0);
    return 1;
}
