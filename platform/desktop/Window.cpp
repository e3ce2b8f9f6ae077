#include "platform/desktop/Window.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"
#include "platform/desktop/Gl.h"
#include "platform/desktop/Input.h"

namespace Desktop {

#if defined(__EMSCRIPTEN__)
namespace {
int PageWidth() {
    return EM_ASM_INT({ return window.innerWidth | 0; });
}
int PageHeight() {
    return EM_ASM_INT({ return window.innerHeight | 0; });
}
}  // namespace
#endif

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error) {
#if defined(__linux__)
    // Asked first so that a machine without a display gets one line, not the
    // probing noise of every video back end.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        error = "no display found (set DISPLAY or WAYLAND_DISPLAY, or run under Xvfb)";
        return nullptr;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video (is there a display?): ") + SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to drawing into memory; nobody could
    // see or play that window, so say there is no display instead (unless
    // that driver was asked for by name).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
        error = "no display found (set DISPLAY or WAYLAND_DISPLAY, or run under Xvfb)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__EMSCRIPTEN__)
    // WebGL2, which SDL asks for as OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The full-size scene is drawn straight onto the window, so it has a
    // depth buffer; with the stencil asked for too, a software renderer picks
    // 24-bit depth, the format of the offscreen targets it is copied with.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    int w = std::max(64, options.Width), h = std::max(64, options.Height);
#if defined(__EMSCRIPTEN__)
    // In a page the window is the canvas, and it fills the page's viewport
    // (in CSS pixels; SDL makes the backing store device pixels).
    if (!options.ExplicitSize) {
        w = std::max(64, PageWidth());
        h = std::max(64, PageHeight());
    }
#endif
    float ddpi = 0.0f;
    SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr);
    if (!options.ExplicitSize) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            const float s = std::min({1.0f, float(usable.w) / float(w), float(usable.h) / float(h)});
            w = std::max(64, int(std::floor(float(w) * s)));
            h = std::max(64, int(std::floor(float(h) * s)));
        }
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Hidden) flags |= SDL_WINDOW_HIDDEN;
    std::unique_ptr<Window> win(new Window());
    win->m_ddpi = ddpi;
    win->m_window =
        SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!win->m_window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    win->m_context = SDL_GL_CreateContext(win->m_window);
    if (!win->m_context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
#if !defined(__EMSCRIPTEN__)
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
#endif
    win->m_explicitSize = options.ExplicitSize;
    win->SetVSync(options.VSync);
    Engine::Log::Info("Window " + std::to_string(w) + "x" + std::to_string(h) + ", drawable " +
                      std::to_string(win->DrawableSize().x) + "x" + std::to_string(win->DrawableSize().y) + ", " +
                      win->RendererName());
    return win;
}

Window::~Window() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

glm::ivec2 Window::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

float Window::PixelsPerDp() const {
    const glm::ivec2 d = DrawableSize();
    float px = float(d.y) / 640.0f;
    // A reported density only ever raises the size (tiny windows on a dense
    // screen stay readable); the drawable-to-window ratio carries high-DPI.
    if (m_ddpi > 0.0f) {
        const float ratio = float(d.y) / float(WindowSize().y);
        px = std::max(px, m_ddpi / 160.0f * ratio * 0.5f);
    }
    return px;
}

std::string Window::RendererName() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "unknown renderer";
}

bool Window::IsSoftwareRenderer() const {
    const std::string r = RendererName();
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos;
}

void Window::PumpEvents(Input& input, double waitSeconds) {
    SDL_Event e;
#if defined(__EMSCRIPTEN__)
    // The browser calls us once a frame; waiting here would stall the page.
    (void)waitSeconds;
    if (!m_explicitSize) {
        // The page was resized or turned: the canvas follows the viewport.
        const glm::ivec2 page{std::max(64, PageWidth()), std::max(64, PageHeight())};
        if (page != WindowSize()) SDL_SetWindowSize(m_window, page.x, page.y);
    }
#else
    if (waitSeconds > 0.0 && SDL_WaitEventTimeout(&e, int(waitSeconds * 1000.0))) input.Handle(e, *this);
#endif
    while (SDL_PollEvent(&e)) input.Handle(e, *this);
}

void Window::Swap() { SDL_GL_SwapWindow(m_window); }

void Window::SetVSync(bool on) {
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    if (SDL_GL_SetSwapInterval(1) != 0) Engine::Log::Warning(std::string("vsync unavailable: ") + SDL_GetError());
}

bool Window::VSyncActive() const { return SDL_GL_GetSwapInterval() != 0; }

void Window::ToggleFullscreen() {
    SDL_SetWindowFullscreen(m_window, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

}  // namespace Desktop
