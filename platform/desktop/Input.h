#pragma once
// Turns the window's mouse, touch and key events into what the game wants: a
// single pointer (press, move while pressed, release) in drawable pixels with
// the origin at the bottom left, the same space the headless build and
// Camera::ScreenPointToRay use, plus a few key and window callbacks. Mouse
// events that SDL synthesises from touches are dropped, so a finger counts
// once; only the first finger down is the pointer.
#include <functional>

#include <glm/glm.hpp>

union SDL_Event;

namespace Desktop {

enum class PointerPhase { Press, Move, Release, Cancel };

struct PointerEvent {
    PointerPhase Phase = PointerPhase::Press;
    glm::vec2 Position{0.0f};  // drawable pixels, origin bottom left
};

struct InputCallbacks {
    std::function<void(const PointerEvent&)> OnPointer;
    std::function<void()> OnEscape;  // pause, or close the open popup
    std::function<void()> OnReset;   // R
    // Keyboard play, by name: "1".."9", "left", "right", "up", "down", "enter", "u", "ctrl+z", "h".
    std::function<void(const char*)> OnPlayKey;
    std::function<void()> OnFullscreen;  // F11 (the window toggles itself when unset)
    std::function<void()> OnQuit;        // Ctrl+Q or the window's close button
    std::function<void()> OnScreenshot;  // F12
    std::function<void()> OnFocusLost;
    std::function<void()> OnFocusGained;
    std::function<void(glm::ivec2)> OnResize;  // new drawable size in pixels
};

class Window;

class Input {
public:
    InputCallbacks Callbacks;

    bool PointerDown() const { return m_down; }
    glm::vec2 PointerPosition() const { return m_last; }
    // True when something happened since the last call (a redraw is due).
    bool TakeActivity();

    // Feeds one SDL event; the window calls this from PumpEvents.
    void Handle(const SDL_Event& e, Window& window);

private:
    void Pointer(PointerPhase phase, glm::vec2 p);
    bool m_down = false;
    bool m_fingerDown = false;
    long long m_finger = -1;
    glm::vec2 m_last{0.0f};
    bool m_activity = true;
};

}  // namespace Desktop
