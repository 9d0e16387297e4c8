// Direct3D 9 stand-in: EGL displays (surfaceless platform, software EGL device) and contexts.
#include "d3d9/GLContext.h"

#include <cstring>
#include <mutex>
#include <vector>

#include <epoxy/gl.h>

namespace d3d9 {
namespace {

// The context this stand-in last made current on the thread (or found current). With
// libglvnd every EGL entry point checks for a fork with getpid(), a system call: some
// microseconds each on a virtual machine, so a draw does not ask EGL again.
thread_local EGLContext t_madeCurrent = EGL_NO_CONTEXT;

bool SetCurrent(EGLDisplay display, EGLContext context)
{
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return false;
    t_madeCurrent = context;
    return true;
}

bool HasToken(const char* list, const char* token)
{
    if (!list)
        return false;
    const std::size_t n = std::strlen(token);
    for (const char* p = list; (p = std::strstr(p, token)) != nullptr; p += n) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

EGLDisplay InitDisplay(EGLDisplay display)
{
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
    // Displays stay initialised for the process: EGL shares one per platform and device,
    // and terminating it would pull the rug from under other devices' contexts.
    return eglInitialize(display, &major, &minor) ? display : EGL_NO_DISPLAY;
}

EGLDisplay SurfacelessDisplay()
{
    static EGLDisplay display = [] {
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasToken(ext, "EGL_MESA_platform_surfaceless"))
            return EGL_NO_DISPLAY;
        return InitDisplay(eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    }();
    return display;
}

// Mesa lists its software rasterizer as an EGL device of its own, so REF gets llvmpipe
// even on a machine whose default display is a GPU.
EGLDisplay SoftwareDeviceDisplay()
{
    static EGLDisplay display = [] {
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasToken(ext, "EGL_EXT_device_enumeration") || !HasToken(ext, "EGL_EXT_platform_device"))
            return EGL_NO_DISPLAY;
        EGLint count = 0;
        if (!eglQueryDevicesEXT(0, nullptr, &count) || count <= 0)
            return EGL_NO_DISPLAY;
        std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
        if (!eglQueryDevicesEXT(count, devices.data(), &count))
            return EGL_NO_DISPLAY;
        for (EGLint i = 0; i < count; ++i) {
            if (HasToken(eglQueryDeviceStringEXT(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software"))
                return InitDisplay(eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        }
        return EGL_NO_DISPLAY;
    }();
    return display;
}

EGLContext CreateCoreContext(EGLDisplay display)
{
    if (display == EGL_NO_DISPLAY || !HasToken(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return EGL_NO_CONTEXT;
    if (!eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    return eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
}

std::string CurrentRenderer()
{
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}

}  // namespace

bool IsSoftwareRenderer(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe", "SwiftShader"}) {
        if (renderer.find(name) != std::string::npos)
            return true;
    }
    return false;
}

namespace {

// A current context on one display, kept only when its renderer is (or is not) a
// software one; EGL_NO_CONTEXT otherwise.
EGLContext CreateOn(EGLDisplay display, bool wantSoftware, std::string& renderer)
{
    EGLContext context = CreateCoreContext(display);
    if (context == EGL_NO_CONTEXT)
        return EGL_NO_CONTEXT;
    if (!SetCurrent(display, context)) {
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    renderer = CurrentRenderer();
    if (IsSoftwareRenderer(renderer) != wantSoftware) {
        SetCurrent(display, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    return context;
}

}  // namespace

std::unique_ptr<CGLContext> CGLContext::Create(D3DDEVTYPE devType)
{
    if (devType != D3DDEVTYPE_HAL && devType != D3DDEVTYPE_REF)
        return nullptr;
    const CAdapterInfo& info = GetAdapterInfo();
    const bool hal = devType == D3DDEVTYPE_HAL;
    if (hal ? !info.bHalAvailable : !info.bRefAvailable)
        return nullptr;
    // HAL is the default (surfaceless) display; REF is that display when it is software
    // already, else Mesa's software EGL device.
    EGLDisplay display = hal || info.bRefOnSurfaceless ? SurfacelessDisplay() : SoftwareDeviceDisplay();
    EGLContext previous = eglGetCurrentContext();
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    std::string renderer;
    EGLContext context = CreateOn(display, !hal, renderer);
    if (context == EGL_NO_CONTEXT) {
        if (previous != EGL_NO_CONTEXT)
            SetCurrent(previousDisplay, previous);
        return nullptr;
    }
    std::unique_ptr<CGLContext> result(new CGLContext(display, context));
    result->m_sRenderer = renderer;
    return result;
}

CGLContext::~CGLContext()
{
    if (eglGetCurrentContext() == m_context)
        SetCurrent(m_display, EGL_NO_CONTEXT);
    if (t_madeCurrent == m_context)
        t_madeCurrent = EGL_NO_CONTEXT;
    eglDestroyContext(m_display, m_context);
}

void CGLContext::MakeCurrent()
{
    if (eglGetCurrentContext() != m_context)
        SetCurrent(m_display, m_context);
    else
        t_madeCurrent = m_context;
}

void CGLContext::MakeCurrentInScene()
{
    if (t_madeCurrent != m_context)
        MakeCurrent();
}

const CAdapterInfo& GetAdapterInfo()
{
    static std::once_flag once;
    static CAdapterInfo info;
    std::call_once(once, [] {
        EGLContext previous = eglGetCurrentContext();
        EGLDisplay previousDisplay = eglGetCurrentDisplay();
        // One probe context per display: a software default display serves REF itself,
        // so the software EGL device is only opened next to a hardware one.
        auto probe = [](EGLDisplay display, std::string& renderer, GLint& maxTexture) {
            EGLContext context = CreateCoreContext(display);
            if (context == EGL_NO_CONTEXT)
                return false;
            const bool ok = SetCurrent(display, context);
            if (ok) {
                renderer = CurrentRenderer();
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
                SetCurrent(display, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
            return ok && !renderer.empty();
        };
        std::string renderer;
        GLint maxTexture = 0;
        if (probe(SurfacelessDisplay(), renderer, maxTexture)) {
            if (IsSoftwareRenderer(renderer)) {
                info.bRefAvailable = true;
                info.bRefOnSurfaceless = true;
                info.sRefRenderer = renderer;
            } else {
                info.bHalAvailable = true;
                info.sHalRenderer = renderer;
            }
            if (maxTexture > 0)
                info.iMaxTextureSize = maxTexture;
        }
        if (!info.bRefAvailable) {
            std::string softRenderer;
            GLint softMax = 0;
            if (probe(SoftwareDeviceDisplay(), softRenderer, softMax) && IsSoftwareRenderer(softRenderer)) {
                info.bRefAvailable = true;
                info.sRefRenderer = softRenderer;
                if (!info.bHalAvailable && softMax > 0)
                    info.iMaxTextureSize = softMax;
            }
        }
        if (previous != EGL_NO_CONTEXT)
            SetCurrent(previousDisplay, previous);
    });
    return info;
}

}  // namespace d3d9
