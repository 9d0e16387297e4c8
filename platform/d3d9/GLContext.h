// Direct3D 9 stand-in: EGL displays and OpenGL 3.3 core contexts without a window surface.
#pragma once

#include <memory>
#include <string>

#include <epoxy/egl.h>

#include "d3d9/D3D9Types.h"

namespace d3d9 {

// What the one adapter offers: the renderer behind each device type.
struct CAdapterInfo {
    bool bHalAvailable = false;
    bool bRefAvailable = false;
    bool bRefOnSurfaceless = false;  // the default display is software: REF uses it
    std::string sHalRenderer;
    std::string sRefRenderer;
    int iMaxTextureSize = 2048;
};

// Probed once per process (a context created and dropped on each display looked at).
const CAdapterInfo& GetAdapterInfo();

// True for Mesa's and others' software rasterizers (llvmpipe, softpipe, swrast, ...).
bool IsSoftwareRenderer(const std::string& renderer);

// A context bound to nothing but itself; drawing goes into framebuffer objects.
class CGLContext {
public:
    // Null when the device type has no renderer here.
    static std::unique_ptr<CGLContext> Create(D3DDEVTYPE devType);
    ~CGLContext();
    CGLContext(const CGLContext&) = delete;
    CGLContext& operator=(const CGLContext&) = delete;

    // Asks EGL which context is current on this thread and makes this one current if it
    // is not.
    void MakeCurrent();
    // For the draws of a scene: trusts that the context this stand-in last made current on
    // the thread still is (BeginScene asked EGL), so that a draw costs no EGL call; a
    // program that makes a context of its own current does so outside a device's scenes.
    void MakeCurrentInScene();
    const std::string& Renderer() const { return m_sRenderer; }

private:
    CGLContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
    EGLDisplay m_display;
    EGLContext m_context;
    std::string m_sRenderer;
};

}  // namespace d3d9
