// Win32 stand-in: input injected as real SDL events, for tests and tools.
#include "win32/DisplayState.h"
#include "win32/DialogWindow.h"
#include "win32/TestInput.h"

#include <algorithm>
#include <atomic>

// Builds SDL mouse and key events for a window and pushes them onto SDL's event queue, so they
// take the same path as real input. Each push needs a window that has its own SDL window and
// reports TRUE only when SDL queued the event, not when it was filtered out. Separately, a
// process-wide hook can choose the answer of a headless dialog.
BOOL Win32PushMouseMove(HWND handle, int x, int y)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl)
        return FALSE;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window->sdl);
    e.motion.x = x;
    e.motion.y = y;
    return SDL_PushEvent(&e) == 1;
}

BOOL Win32PushMouseButton(HWND handle, int x, int y, int button, BOOL down, int clicks)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl || button < 0 || button > 2)
        return FALSE;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window->sdl);
    static const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    e.button.button = buttons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The field is 8 bits wide: 0 becomes 1, and 300 becomes 255 instead of wrapping to 44.
    e.button.clicks = static_cast<Uint8>(std::clamp(clicks, 1, 255));
    e.button.x = x;
    e.button.y = y;
    return SDL_PushEvent(&e) == 1;
}

BOOL Win32PushKey(HWND handle, int virtualKey, BOOL down, BOOL repeat)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !window->sdl)
        return FALSE;
    SDL_Keycode key = SDLK_UNKNOWN;
    // SDL's letter keycodes are the lowercase characters, so 'C' gives SDLK_a + 2, which is
    // SDLK_c.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        key = SDLK_a + (virtualKey - 'A');
    else if (virtualKey >= '0' && virtualKey <= '9')
        key = SDLK_0 + (virtualKey - '0');
    else {
        // Inverts Win32VirtualKey by trying each candidate keycode. A key outside this list stays
        // SDLK_UNKNOWN and the push fails.
        for (SDL_Keycode k : {SDLK_TAB, SDLK_RETURN, SDLK_LSHIFT, SDLK_LCTRL, SDLK_LALT, SDLK_ESCAPE, SDLK_SPACE,
                              SDLK_BACKSPACE, SDLK_LEFT, SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_DELETE,
                              SDLK_AUDIOPLAY, SDLK_AUDIOSTOP, SDLK_AUDIONEXT, SDLK_AUDIOPREV}) {
            if (Win32VirtualKey(k) == virtualKey)
                key = k;
        }
    }
    if (key == SDLK_UNKNOWN)
        return FALSE;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window->sdl);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = down && repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return SDL_PushEvent(&e) == 1;
}

namespace {

std::atomic<Win32HeadlessDialogHook> g_dialogHook{nullptr};
std::atomic<void*> g_dialogHookContext{nullptr};

} // namespace

void Win32SetHeadlessDialogHook(Win32HeadlessDialogHook hook, void* context)
{
    // The context is stored before the hook, so a reader that loads the new hook does not pair it
    // with the earlier context.
    g_dialogHookContext = context;
    g_dialogHook = hook;
}

int Win32HeadlessDialogAnswer(HWND dialog)
{
    Win32HeadlessDialogHook hook = g_dialogHook;
    return hook ? hook(dialog, g_dialogHookContext) : 0;
}
