// CD3DView: the 3D view's child window and device.
#include "disk/view/D3DView.h"

#include "engine/app/Application.h"
#include "engine/app/Bitmap.h"
#include "engine/error/Error.h"

// Puts a Direct3D device on a shaped child window and tells whether that window can be seen.
// CreateView must run before CreateDevice, which needs the window's handle and the present
// parameters filled in there.
CD3DView::CD3DView() = default;

CD3DView::~CD3DView() = default;

void CD3DView::CreateView(CWindow* pParent, int x, int y, int iWidth, int iHeight, const CBitmap& mask)
{
    HWND hWnd = m_window.Create(WS_CHILD | WS_VISIBLE, 0, "Direct3D", "", x, y, iWidth, iHeight, pParent->GetHandle(),
                                static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr, nullptr,
                                LoadCursorA(nullptr, IDC_ARROW), nullptr, 0);
    if (!hWnd)
        qex::RaiseError("The 3D view's window could not be created.");
    m_window.SetRegionFromMask(mask);

    // The back buffer takes its size from these rectangles, so they are refreshed before they are
    // read.
    m_window.RefreshRects();
    m_pp.Windowed = TRUE;
    m_pp.BackBufferWidth = static_cast<UINT>(m_window.ClientRect().Width());
    m_pp.BackBufferHeight = static_cast<UINT>(m_window.ClientRect().Height());
    m_pp.EnableAutoDepthStencil = TRUE;
    m_pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
}

void CD3DView::CreateDevice()
{
    Create(m_window.GetHandle(), 0);
}

bool CD3DView::IsHidden()
{
    HWND hWnd = m_window.GetHandle();
    HDC hDC = ::GetDC(hWnd);
    if (!hDC)
        return true;
    RECT box;
    const int kind = GetClipBox(hDC, &box);
    ::ReleaseDC(hWnd, hDC);
    // Only an empty clip box counts as hidden; if GetClipBox itself fails, the view is taken as
    // visible.
    return kind == NULLREGION;
}

LRESULT CD3DView::CViewWindow::OnPaint(WPARAM)
{
    PAINTSTRUCT paint;
    // BeginPaint also validates the window's update region; without it Windows would keep sending
    // WM_PAINT.
    HDC hDC = BeginPaint(m_hWnd, &paint);
    RECT box;
    if (hDC && GetClipBox(hDC, &box) != NULLREGION && g_pApp)
        g_pApp->ResumeFramePump();
    EndPaint(m_hWnd, &paint);
    return 0;
}
