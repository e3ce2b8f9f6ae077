#pragma once
// The view of the game: draws what the world holds (meshes of MeshRenderer
// components, the ropes, particle effects, the theme's ground and sky) and
// then the UI draw list, without changing anything in the world. It reads
// the world's main camera exactly as the game's picking does, so what a
// pointer hits is what the player sees.
//
// Each frame: Prepare() gathers everything on the CPU and says whether the
// picture differs from the last one drawn; Render() issues the GL calls.
// Draw() does both. A loop that renders on demand skips Render (and the
// swap) when Prepare says nothing changed and Animating() is false.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/desktop/UiDrawList.h"

namespace Engine {
class World;
}

namespace Desktop {

enum class QualityTier { Lean, Full, Gpu };

const char* QualityTierName(QualityTier t);
// Start-up choice from the median frame time of the first level at Full:
// software renderers that are too slow drop to Lean; real GPUs get Gpu.
QualityTier ChooseTier(bool softwareRenderer, double medianFrameMs);

// A rope to draw: its particles and how it looks. The renderer also finds
// the game's rope actors in the world by itself; these are extra ropes
// (tools, tests, the demo).
struct RopeDraw {
    uint64_t Key = 0;  // stable per rope (keeps its pattern from swimming)
    std::vector<glm::vec3> Points;
    float Radius = 0.06f;
    int Color = 0;  // 0 red (bands), 1 blue (dots), 2 yellow (plain)
    float RestSpacing = 0.1f;
    float MaterialStart = 0.0f;
};

struct RenderOptions {
    QualityTier Tier = QualityTier::Full;
    int Theme = -1;  // 0..5; -1 takes it from the theme environment in the world
    bool ReducedMotion = false;
    float PixelsPerDp = 3.0f;
    bool DrawBoard = true;  // the finite board under the stage
    // Rows of the screen the 3D scene can show (bottom, top, in pixels);
    // opaque UI strips cover the rest, so the scene skips it. 0, 0: all.
    glm::vec2 SceneBand{0.0f, 0.0f};
    // The 3D scene's resolution as a fraction of the window's (0.5 .. 1.0):
    // below 1 it is drawn into an offscreen target that size and stretched
    // onto the window; the UI is always drawn at the window's resolution.
    float SceneScale = 1.0f;
    // Screenshot runs: renderer-owned motion advances 1/60 s per frame
    // instead of by the wall clock, so the same run gives the same pixels.
    bool Deterministic = false;
};

struct FrameStats {
    int DrawCalls = 0;
    int Triangles = 0;
    int RopeTriangles = 0;
    int Particles = 0;
    int Theme = 0;
    float SceneScale = 1.0f;  // as drawn
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL 3.3 context. False with error set when a shader
    // does not build or the fonts are missing.
    bool Init(std::string& error);

    RenderOptions Options;

    void SetViewport(glm::ivec2 drawablePixels);
    bool Prepare(const Engine::World& world, const UiDrawList& ui, std::span<const RopeDraw> ropes = {});
    void Render();
    void Draw(const Engine::World& world, const UiDrawList& ui, std::span<const RopeDraw> ropes = {}) {
        Prepare(world, ui, ropes);
        Render();
    }
    // Width in pixels of a text line as the UI pass would set it.
    float MeasureText(const std::string& text, float px, bool bold);
    // Renderer-owned motion (particles, pulses) still running.
    bool Animating() const;
    const FrameStats& Stats() const;

    // Reads the back buffer of the frame just rendered (call before the
    // swap), rows top first.
    bool ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Desktop
