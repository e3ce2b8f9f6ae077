/*
 * Reduces SDL events to one pointer and a set of callbacks. Handle converts positions to drawable
 * pixels and sends presses, moves and releases through Pointer, which records the place and tells
 * the game. The mouse and the finger share m_down, so whichever presses first owns the pointer
 * until it is released or cancelled; m_fingerDown tells which of the two it is. Events that matter
 * also set the activity flag, which TakeActivity hands to the caller.
 */
#include "platform/desktop/Input.h"

#include <SDL.h>

#include "platform/desktop/Window.h"

namespace Desktop {

// Reads and clears the flag in one go. It starts out true, so a redraw is due even before the
// first event.
bool Input::TakeActivity() {
    const bool a = m_activity;
    m_activity = false;
    return a;
}

// Stores the position before the callback runs, so PointerPosition already agrees with the event
// inside it.
void Input::Pointer(PointerPhase phase, glm::vec2 p) {
    m_last = p;
    if (Callbacks.OnPointer) Callbacks.OnPointer(PointerEvent{phase, p});
}

void Input::Handle(const SDL_Event& e, Window& window) {
    const glm::vec2 drawable = glm::vec2(window.DrawableSize());
    const glm::vec2 points = glm::vec2(window.WindowSize());
    // Window points, origin top left, to drawable pixels, origin bottom left.
    auto fromMouse = [&](int x, int y) {
        // Half a point is added to aim at the middle of the point. With a window of 800 x 600
        // points and 1600 x 1200 pixels, mouse (0, 0) becomes (1, 1199).
        const glm::vec2 s = drawable / points;
        return glm::vec2((float(x) + 0.5f) * s.x, drawable.y - (float(y) + 0.5f) * s.y);
    };
    // SDL gives touch positions as fractions of the window from the top left, so they need no
    // point size, only the flip of y.
    auto fromTouch = [&](float x, float y) { return glm::vec2(x * drawable.x, (1.0f - y) * drawable.y); };

    switch (e.type) {
        case SDL_QUIT:
            m_activity = true;
            if (Callbacks.OnQuit) Callbacks.OnQuit();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A press while the pointer is already held is ignored, whether a finger or the mouse
            // holds it. The activity flag is set after this test, so ignored events cause no
            // redraw.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_down) break;
            m_activity = true;
            m_down = true;
            Pointer(PointerPhase::Press, fromMouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Plain hovering stops here: it neither asks for a redraw nor changes the stored
            // position.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_down || m_fingerDown) break;
            m_activity = true;
            Pointer(PointerPhase::Move, fromMouse(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_down || m_fingerDown)
                break;
            m_activity = true;
            // Cleared before the callback, so the game sees PointerDown as false while it handles
            // the release.
            m_down = false;
            Pointer(PointerPhase::Release, fromMouse(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
            if (m_down) break;
            m_activity = true;
            m_down = m_fingerDown = true;
            m_finger = static_cast<long long>(e.tfinger.fingerId);
            Pointer(PointerPhase::Press, fromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            // Other fingers may move or lift during a drag; matching the id keeps them from moving
            // or ending it. The id outlives the release, so m_fingerDown has to be tested as well.
            if (!m_fingerDown || static_cast<long long>(e.tfinger.fingerId) != m_finger) break;
            m_activity = true;
            Pointer(PointerPhase::Move, fromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (!m_fingerDown || static_cast<long long>(e.tfinger.fingerId) != m_finger) break;
            m_activity = true;
            m_down = m_fingerDown = false;
            Pointer(PointerPhase::Release, fromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_KEYDOWN: {
            m_activity = true;
            // Auto-repeat counts as activity but triggers no action, so holding a key acts once.
            if (e.key.repeat) break;
            const SDL_Keycode k = e.key.keysym.sym;
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            const char* play = nullptr;
            if (k >= SDLK_1 && k <= SDLK_9 && !ctrl) {
                static const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
                // The digit key codes are consecutive, so the difference is the index: the 3 key
                // gives 2, which holds "3".
                play = digits[k - SDLK_1];
            } else if (k >= SDLK_KP_1 && k <= SDLK_KP_9 && !ctrl) {
                static const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
                play = digits[k - SDLK_KP_1];
            } else if (k == SDLK_LEFT) {
                play = "left";
            } else if (k == SDLK_RIGHT) {
                play = "right";
            } else if (k == SDLK_UP) {
                play = "up";
            } else if (k == SDLK_DOWN) {
                play = "down";
            } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
                play = "enter";
            } else if (k == SDLK_z && ctrl) {
                play = "ctrl+z";
            } else if (k == SDLK_u && !ctrl) {
                play = "u";
            } else if (k == SDLK_h && !ctrl) {
                play = "h";
            } else if (k == SDLK_l && !ctrl) {
                play = "l";
            } else if (k == SDLK_PAGEUP) {
                play = "pageup";
            } else if (k == SDLK_PAGEDOWN) {
                play = "pagedown";
            }
            // Play keys come first; the shortcuts below are tried when no play name was found.
            // Ctrl with a digit, U, H, L or R therefore does nothing.
            if (play) {
                if (Callbacks.OnPlayKey) Callbacks.OnPlayKey(play);
            } else if (k == SDLK_ESCAPE) {
                if (Callbacks.OnEscape) Callbacks.OnEscape();
            } else if (k == SDLK_q && ctrl) {
                if (Callbacks.OnQuit) Callbacks.OnQuit();
            } else if (k == SDLK_r && !ctrl) {
                if (Callbacks.OnReset) Callbacks.OnReset();
            } else if (k == SDLK_F12) {
                if (Callbacks.OnScreenshot) Callbacks.OnScreenshot();
            } else if (k == SDLK_F11) {
                if (Callbacks.OnFullscreen)
                    Callbacks.OnFullscreen();
                else
                    window.ToggleFullscreen();
            }
            break;
        }
        case SDL_WINDOWEVENT:
            m_activity = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A drag cut short by another window never gets its release:
                // tell the game it was cancelled rather than leave it held.
                if (m_down) {
                    // With the flags cleared, a button or finger release that still arrives later
                    // is ignored instead of following the Cancel.
                    m_down = m_fingerDown = false;
                    // A focus event carries no position, so the last one the pointer had is
                    // reported.
                    Pointer(PointerPhase::Cancel, m_last);
                }
                if (Callbacks.OnFocusLost) Callbacks.OnFocusLost();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (Callbacks.OnFocusGained) Callbacks.OnFocusGained();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                // One resize can raise both events, so the callback may run twice with the same
                // size. The size is asked of the window because the event holds points, not
                // pixels.
                if (Callbacks.OnResize) Callbacks.OnResize(window.DrawableSize());
            }
            break;
        default: break;
    }
}

}  // namespace Desktop
