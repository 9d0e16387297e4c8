// Win32 stand-in: input injected as real SDL events, the headless dialogs' answers and
// the window registry held, for tests.
#include "win32_testinput/TestInput.h"

#include "win32/DisplayState.h"
#include "win32/TestSeams.h"

#include <algorithm>
#include <atomic>

// Builds SDL events for a window and pushes them onto SDL's queue, so that tests exercise the same
// event translation as real input. Each push needs a window with an SDL window and succeeds only
// when SDL_PushEvent returns 1, so an event dropped by a filter counts as failure. The remaining
// functions set the headless dialog hook and run a callback under the registry lock.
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
    // SDL stores the count in a Uint8, so 0 becomes 1 and 300 becomes 255 instead of wrapping to
    // 44.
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
    // SDL keycodes use lower-case letters: 'C' is 2 past 'A' and gives SDLK_a + 2, which is
    // SDLK_c.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        key = SDLK_a + (virtualKey - 'A');
    else if (virtualKey >= '0' && virtualKey <= '9')
        key = SDLK_0 + (virtualKey - '0');
    else {
        // Other keys are found by running the forward mapping over this list; a key to be injected
        // must be listed here, or the push returns FALSE.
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
    // A release is never marked as a repeat, whatever the caller passed.
    e.key.repeat = down && repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return SDL_PushEvent(&e) == 1;
}

void Win32SetHeadlessDialogHook(Win32HeadlessDialogHook hook, void* context)
{
    Win32HeadlessDialogSlot& slot = Win32HeadlessDialog();
    slot.context = context;
    slot.hook = hook;
}

void Win32HoldWindowRegistry(void (*inside)(void*), void* context)
{
    // std::mutex is not recursive, so `inside` must not take this lock again on the same thread.
    std::lock_guard<std::mutex> lock(Win32WindowRegistryLock());
    inside(context);
}
