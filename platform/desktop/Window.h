#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (entry points
// through libepoxy). Portrait 1080x1920 by default, shrunk to fit the
// display; an explicit size (--screen WxH) is taken as it is. The window is
// resizable and high-DPI aware: everything drawn and every pointer position
// is in drawable pixels (DrawableSize), which can be larger than the window's
// size in screen points.
#include <memory>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace Desktop {

class Input;

struct WindowOptions {
    int Width = 1080;
    int Height = 1920;
    bool ExplicitSize = false;  // true: --screen given, do not shrink to fit
    std::string Title = "Knotwork";
    bool VSync = true;
    bool Hidden = false;  // for tools that only write screenshots
};

class Window {
public:
    // Null with error set when SDL, the window or a GL 3.3 core context
    // cannot be had (no display, old driver).
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 DrawableSize() const;
    glm::ivec2 WindowSize() const;
    // 1 dp in drawable pixels: the height over 640, raised when the display
    // reports a density that would make 14 dp smaller than about 2.2 mm.
    float PixelsPerDp() const;
    std::string RendererName() const;  // GL_RENDERER
    bool IsSoftwareRenderer() const;   // llvmpipe or softpipe

    // Delivers pending events to input. With waitSeconds > 0 and nothing
    // pending, sleeps up to that long for the next event (render on demand).
    void PumpEvents(Input& input, double waitSeconds = 0.0);
    void Swap();
    void SetVSync(bool on);
    bool VSyncActive() const;  // the swap waits for the display
    void ToggleFullscreen();
    bool IsFullscreen() const;

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    float m_ddpi = 0.0f;
    bool m_explicitSize = false;  // --screen given: the size stays as asked
};

}  // namespace Desktop
