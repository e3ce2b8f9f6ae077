#pragma once
// Text lines rendered by SDL2_ttf (DejaVu Sans from the system's fonts) into
// textures, at the exact pixel size asked, so glyphs are never scaled. Lines
// not drawn for a while are dropped.
#include <map>
#include <string>
#include <tuple>

#include <glm/glm.hpp>

#include "platform/desktop/Gl.h"

typedef struct _TTF_Font TTF_Font;

namespace Desktop {

struct TextTexture {
    GLuint Texture = 0;
    glm::ivec2 Size{0};
    uint64_t LastUsed = 0;
};

class TextCache {
public:
    static constexpr const char* FontDir = "/usr/share/fonts/truetype/dejavu/";
    ~TextCache();
    bool Init(std::string& error);
    // The line's texture (white glyphs, coverage in alpha); null when empty.
    // Solid fills every closed shape of the glyphs (an outlined pictogram
    // such as the pointing hand becomes its silhouette).
    const TextTexture* Get(const std::string& text, int px, bool bold, int outlinePx, bool solid = false);
    // Call once per frame: evicts lines unused for a few seconds.
    void EndFrame();
    size_t Size() const { return m_lines.size(); }

private:
    TTF_Font* Font(int px, bool bold, int outline);
    using Key = std::tuple<std::string, int, bool, int, bool>;
    std::map<Key, TextTexture> m_lines;
    std::map<std::tuple<int, bool, int>, TTF_Font*> m_fonts;
    uint64_t m_frame = 0;
    bool m_ready = false;
};

}  // namespace Desktop
