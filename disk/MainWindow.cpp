// CMainWindow: start-up, painting, the view's visibility and shut-down.
#include "disk/MainWindow.h"

#include "disk/Playlist.h"
#include "disk/SkinLayout.h"
#include "engine/app/Application.h"
#include "engine/app/FileSystem.h"
#include "engine/error/Error.h"
#include "engine/render/TextureCache.h"

#include <cstring>

CMainWindow::CMainWindow()
{
    m_csColor.Init();
}

CMainWindow::~CMainWindow()
{
    // The view's window is a child of this one: it goes first.
    m_spDevice.Release();
    m_spView.Reset();
}

void CMainWindow::CreateMain()
{
    CWindow desktop(GetDesktopWindow(), false);
    desktop.RefreshRects();

    m_skin.Load(skin::IDB_SKIN);
    m_windowMask.Load(skin::IDB_WINDOWMASK);
    m_viewMask.Load(skin::IDB_VIEWMASK);
    m_meter.Load(skin::IDB_METER);
    m_eyesClosed.Load(skin::IDB_EYES_CLOSED);
    m_bubble.Load(skin::IDB_BUBBLE);
    m_knob.Load(skin::IDB_KNOB);

    m_rcMeter = CRect::BySize(skin::METER_LEFT, skin::METER_TOP, m_meter.Width(), m_meter.Height());
    m_rcEyes = CRect::BySize(skin::EYES_LEFT, skin::EYES_TOP, m_eyesClosed.Width(), m_eyesClosed.Height());

    const CRect& desk = desktop.WindowRect();
    const int left = desk.Width() / 2 - m_skin.Width() / 2;
    const int top = desk.Height() / 2 - m_skin.Height() / 2;
    if (!Create(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOPMOST, "MusicDisk", "thornwick - velmor", left, top,
                m_skin.Width(), m_skin.Height(), nullptr, nullptr, nullptr, nullptr, LoadCursorA(nullptr, IDC_ARROW),
                nullptr, CS_OWNDC))
        qex::RaiseError("The main window could not be created.");

    m_backBuffer.Attach(GetDC());
    if (!m_backBuffer.BeginBuffer(ClientRect(), false, true))
        qex::RaiseError("The main window's back buffer could not be created.");
    m_backBuffer.SetBkMode(TRANSPARENT);
    m_backBuffer.SetTextColor(0xFFFFFF);

    m_hoverStrip.Load(skin::IDB_BUTTONS_HOVER);
    m_pressedStrip.Load(skin::IDB_BUTTONS_PRESSED);
    m_rcStrip = CRect::BySize(skin::STRIP_LEFT, skin::STRIP_TOP, m_hoverStrip.Width(), m_hoverStrip.Height());

    m_skin.Draw(m_backBuffer, 0, 0, m_skin.Width(), m_skin.Height(), 0, 0);

    m_font.LoadStrip(skin::IDB_FONT);
    m_font.SetCharset(skin::FONT_CHARSET);
    m_font.SetLowerCase(true);

    const CRect& title = skin::kTitleText;
    m_font.DrawString(m_backBuffer, title.left + title.Width() / 2, title.top + title.Height() / 2 + 1,
                      GetText().c_str(), 0xFFFFFF, 5);
    const CRect& version = skin::kVersionText;
    m_font.DrawString(m_backBuffer, version.left + version.Width() / 2, version.top + version.Height() / 2, "v1.3",
                      0x1B4934, 5);

    // The 3D view: its window, shaped by the view mask, and its device.
    m_spView = qex::CRefPtr<CD3DView>::Adopt(new CD3DView);
    m_spView->CreateView(this, skin::VIEW_LEFT, skin::VIEW_TOP, skin::VIEW_WIDTH, skin::VIEW_HEIGHT, m_viewMask);
    SetRegionFromMask(m_windowMask);
    m_spView->CreateDevice();
    m_spDevice = m_spView->GetDevice();

    CDirectoryMount* mount = new CDirectoryMount;
    mount->Mount(".", "/");
    g_pFileSystem->AddMount(mount);

    // The view's base states.
    m_spView->m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_CW);
    m_spView->m_renderStates.Set(D3DRS_NORMALIZENORMALS, TRUE);
    m_spView->m_samplers[0].Set(D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    m_spView->m_samplers[0].Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_spView->m_samplers[0].Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_textureCache.SetDirect3D(m_spView.Get());

    SetVolume(0.75f);
    DrawKnob();

    ShowWindow(SW_SHOWNORMAL);
    OnPaint(0);

    InitAudio(m_hWnd);

    m_iHotButton = -1;
    m_iScrollerWidth = m_font.TextWidth(g_pszScroller);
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
        m_backBuffer.Present(nullptr, nullptr, false);
    return 1;
}

LRESULT CMainWindow::OnWindowPosChanged(WINDOWPOS* pPos)
{
    if (m_spView && m_spView->IsHidden() && g_pApp)
        g_pApp->PauseFramePump();
    return CWindow::OnWindowPosChanged(pPos);
}

LRESULT CMainWindow::OnDestroy()
{
    ShutdownAudio();
    if (g_pApp)
        g_pApp->SetFramePump(nullptr);
    m_bDestroyed = true;
    // The back buffer: its DIB section and memory context, then the window's context.
    m_backBuffer.ReleaseDC(m_hWnd);
    m_backBuffer.Cleanup();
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

void CMainWindow::OnPatternRow(DWORD)
{
    // The note-driven particles and camera pulses hang here.
}
