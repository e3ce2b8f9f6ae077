/*
 * Turns lines of text into GL textures and keeps them for as long as they are in use. Get() looks
 * a line up by its text and style; on a miss it takes a font from a second cache, renders the line
 * with SDL_ttf and uploads it. Both paths stamp the entry with the current frame, and EndFrame()
 * advances that count and drops lines left unused. Init() must succeed first, and a GL context
 * must be current for Get(), EndFrame() and destruction.
 */
#include "platform/desktop/TextCache.h"

#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>

#include "platform/Log.h"

namespace Desktop {

TextCache::~TextCache() {
    for (auto& [k, t] : m_lines) glDeleteTextures(1, &t.Texture);
    // Fonts must be closed before TTF_Quit(). Entries can be null, because Font() also stores
    // failed opens.
    for (auto& [k, f] : m_fonts)
        if (f) TTF_CloseFont(f);
    if (m_ready) TTF_Quit();
}

bool TextCache::Init(std::string& error) {
    // Both files are checked up front, so a missing font is reported at start and not at the first
    // bold line.
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        if (!std::filesystem::exists(std::string(FontDir) + f)) {
            error = std::string("font ") + FontDir + f + " is missing (install fonts-dejavu-core)";
            return false;
        }
    }
    if (TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
    m_ready = true;
    return true;
}

TTF_Font* TextCache::Font(int px, bool bold, int outline) {
    auto key = std::make_tuple(px, bold, outline);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    const std::string path = std::string(FontDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    if (!f) Engine::Log::Error("cannot open " + path + ": " + TTF_GetError());
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A failure is stored as null too, so a bad font is logged once and not on every frame.
    m_fonts[key] = f;
    return f;
}

namespace {
// Marks what a flood from the border reaches through clear pixels; the rest
// (glyph lines and everything they enclose) becomes opaque.
void FillEnclosed(SDL_Surface* rgba) {
    const int w = rgba->w, h = rgba->h;
    auto alpha = [&](int x, int y) -> uint8_t& {
        return static_cast<uint8_t*>(rgba->pixels)[size_t(y) * size_t(rgba->pitch) + size_t(x) * 4 + 3];
    };
    std::vector<uint8_t> outside(size_t(w) * size_t(h), 0);
    std::vector<std::pair<int, int>> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        // Alpha of 128 or more stops the flood, so the fainter half of a soft glyph edge counts as
        // outside and keeps its alpha.
        if (outside[i] || alpha(x, y) >= 128) return;
        // Marked before it is pushed, so a pixel enters the stack at most once.
        outside[i] = 1;
        stack.push_back({x, y});
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!outside[size_t(y) * size_t(w) + size_t(x)]) alpha(x, y) = 255;
}
}  // namespace

const TextTexture* TextCache::Get(const std::string& text, int px, bool bold, int outlinePx, bool solid) {
    if (text.empty() || px <= 0 || !m_ready) return nullptr;
    Key key{text, px, bold, outlinePx, solid};
    auto it = m_lines.find(key);
    if (it != m_lines.end()) {
        it->second.LastUsed = m_frame;
        return &it->second;
    }
    TTF_Font* font = Font(px, bold, outlinePx);
    if (!font) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        Engine::Log::Warning("cannot render text \"" + text + "\": " + TTF_GetError());
        return nullptr;
    }
    // On a little-endian machine this format lies in memory as R, G, B, A, which both GL_RGBA and
    // the alpha offset of 3 in FillEnclosed() rely on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;
    if (solid) FillEnclosed(rgba);
    TextTexture t;
    t.Size = {rgba->w, rgba->h};
    t.LastUsed = m_frame;
    glGenTextures(1, &t.Texture);
    glBindTexture(GL_TEXTURE_2D, t.Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Surface rows may be padded, so the row length comes from the pitch. It is reset after the
    // upload, or later uploads elsewhere would be read with this stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    // The pointer leads into the cache, so callers should ask again each frame and not keep it
    // past the line's removal in EndFrame().
    return &(m_lines[key] = t);
}

void TextCache::EndFrame() {
    ++m_frame;
    // A countdown makes a new line every second; a few seconds is enough to
    // keep every line that is still on screen.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        // About five seconds at 60 frames per second: a line last used in frame 100 survives frame
        // 400 and goes in 401.
        if (m_frame - it->second.LastUsed > 300) {
            glDeleteTextures(1, &it->second.Texture);
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Desktop
