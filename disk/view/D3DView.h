// CD3DView: the disk's 3D view, a Direct3D device on a child window of its own.
//
// The child window is set into the artwork and shaped by the view mask. While the view
// cannot be seen (minimised, covered) the main window suspends the frame pump; the view's
// window brings it back the next time it paints with something visible.
#pragma once

#include "engine/app/Window.h"
#include "engine/render/Direct3D.h"

class CBitmap;

class CD3DView : public CDirect3D {
public:
    CD3DView();
    ~CD3DView() override;

    // The child window on pParent at (x, y), iWidth x iHeight, shaped by the mask (white
    // is outside), and the present parameters for it: windowed, a back buffer of the
    // client size, a depth buffer, presentation interval one. Raises an engine error
    // when the window cannot be made.
    void CreateView(CWindow* pParent, int x, int y, int iWidth, int iHeight, const CBitmap& mask);
    // The device on the view's window, adapter 0.
    void CreateDevice();

    // True when nothing of the view's window can be seen (an empty clip box).
    bool IsHidden();

    CWindow& GetWindow() { return m_window; }

private:
    // The view's window: resumes the frame pump when it paints something visible.
    class CViewWindow : public CWindow {
    public:
        LRESULT OnPaint(WPARAM wParam) override;
    };

    CViewWindow m_window;
};
