#include "platform/desktop/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Engine.h"
#include "platform/desktop/Gl.h"
#include "platform/desktop/MeshLibrary.h"
#include "platform/desktop/Particles.h"
#include "platform/desktop/RopeMesher.h"
#include "platform/desktop/ShaderProgram.h"
#include "platform/desktop/Shaders.h"
#include "platform/desktop/TextCache.h"
#include "platform/desktop/Theme.h"
#ifdef KW_ROPEPHYSICS_AVAILABLE
#include "platform/RopePhysics.h"
#endif

namespace Desktop {

const char* QualityTierName(QualityTier t) {
    switch (t) {
        case QualityTier::Lean: return "lean";
        case QualityTier::Full: return "full";
        default: return "gpu";
    }
}

QualityTier ChooseTier(bool softwareRenderer, double medianFrameMs) {
    if (!softwareRenderer) return QualityTier::Gpu;
    return medianFrameMs > 14.0 ? QualityTier::Lean : QualityTier::Full;
}

namespace {

// Light from the left and a little from the camera's side: shadows fall up
// and to the right on screen and camera-facing surfaces are well lit.
const glm::vec3 kLightDir = glm::normalize(glm::vec3(-0.45f, 1.0f, 0.35f));

struct MeshDraw {
    const GpuMesh* Mesh;
    glm::mat4 Model;
    glm::vec3 Albedo;  // squared sRGB
    float Alpha;
    glm::vec2 Specular;
    float Rim;
    float Depth;
};

struct RopeBatch {
    int Color;
    uint32_t FirstIndex, IndexCount;
};

struct RingInstance {
    glm::vec4 Centre, Color, Shape;
};

struct BoxInstance {
    glm::vec4 Rect, Radii, Fill, Border, Params, Icon;
};

// Ropes carry their colour as RGBA; the pattern follows the nearest of
// the three rope colours.
int NearestRopeColor(const glm::vec4& c) {
    int best = 0;
    float bestD = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 d = glm::vec3(c) - Hex(RopeColorHex(i));
        const float dd = glm::dot(d, d);
        if (dd < bestD) {
            bestD = dd;
            best = i;
        }
    }
    return best;
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

template <class T>
uint64_t FnvValue(uint64_t h, const T& v) {
    return Fnv(h, &v, sizeof(T));
}

bool Contains(const std::string& s, const char* word) {
    std::string lower = s;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

// Per-theme detail for the ground: a 256x256 tile centred on 0.5 that the
// ground shader turns into +-4 % of brightness.
std::vector<uint8_t> BakeDetail(int motif) {
    const int n = 256;
    std::vector<uint8_t> px(size_t(n) * n);
    auto hash = [](int x, int y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float(h & 0xFFFF) / 65535.0f;
    };
    auto noise = [&](float x, float y, int period) {
        const int xi = int(std::floor(x)), yi = int(std::floor(y));
        const float fx = x - float(xi), fy = y - float(yi);
        auto h = [&](int a, int b) { return hash(((a % period) + period) % period, ((b % period) + period) % period); };
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        return glm::mix(glm::mix(h(xi, yi), h(xi + 1, yi), sx), glm::mix(h(xi, yi + 1), h(xi + 1, yi + 1), sx), sy);
    };
    const float tau = 6.2831853f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / n, v = float(y) / n;
            float d = 0.5f;
            switch (motif) {
                case 0:  // ply grain: long wavy lines
                    d = 0.5f +
                        0.35f * std::sin(tau * (v * 24.0f + 1.5f * noise(u * 4, v * 16, 16))) * noise(u * 8, v * 8, 8);
                    break;
                case 1:  // linen weave
                    d = 0.5f + 0.25f * std::sin(tau * u * 64) * std::sin(tau * v * 64) +
                        0.2f * (noise(u * 32, v * 32, 32) - 0.5f);
                    break;
                case 2:  // plank seams every quarter tile
                    d = 0.55f + 0.15f * (noise(u * 2, v * 24, 24) - 0.5f) -
                        0.5f * (std::fmod(u * 4.0f, 1.0f) < 0.012f ? 1.0f : 0.0f);
                    break;
                case 3:  // sparse sparkle
                    d = 0.5f + (hash(x, y) > 0.995f ? 0.5f : 0.0f) + 0.1f * (noise(u * 16, v * 16, 16) - 0.5f);
                    break;
                case 4:  // wind ripples
                    d = 0.5f + 0.35f * std::sin(tau * (v * 10.0f + 0.8f * noise(u * 3, v * 3, 3)));
                    break;
                default: {  // soft diamonds
                    const float a = std::abs(std::fmod(u * 8 + v * 8, 2.0f) - 1.0f),
                                b = std::abs(std::fmod(u * 8 - v * 8 + 16.0f, 2.0f) - 1.0f);
                    d = 0.5f + 0.3f * (std::min(a, b) - 0.25f);
                    break;
                }
            }
            px[size_t(y) * n + x] = uint8_t(std::clamp(d, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return px;
}

}  // namespace

struct Renderer::Impl {
    // GL objects
    ShaderProgram Upscale;
    ShaderProgram Ring, Mesh, Ground, Blob, Ribbon, Sky, Particle3D, Particle2D, BoxProg, FlatProg, Text;
    // The rounded-box program built for one icon and with or without a
    // shadow, on first use: the general one reads the icon per element, so
    // every pixel of every box paid for every icon's distance function.
    static constexpr int kFlatBox = -1;
    static constexpr int kBoxVariants = 2 * (int(UiIcon::Disc) + 1);
    ShaderProgram BoxVariant[kBoxVariants];
    int8_t BoxVariantState[kBoxVariants] = {};  // 0 not built yet, 1 built, -1 failed
    int8_t BoxGeneralState = 0;                 // the same for BoxProg
    const ShaderProgram& BoxProgram(int variant);
    ShaderProgram Rope[3];
    MeshLibrary Meshes;
    TextCache Texts;
    GLuint QuadVao = 0, QuadVbo = 0;  // unit corners for instanced quads (-1..1)
    GLuint CornerVbo01 = 0;           // corners 0..1
    GLuint FullVao = 0, FullVbo = 0;  // full-screen quad
    GLuint RopeVao = 0, RopeVbo = 0, RopeIbo = 0;
    GLuint RibbonVao = 0, RibbonVbo = 0;
    GLuint BlobVao = 0, BlobVbo = 0;
    GLuint RingVao = 0, RingVbo = 0;
    GLuint PartVao = 0, PartVbo = 0;
    GLuint BoxVao = 0, BoxVbo = 0;
    GLuint TextVao = 0;
    GLuint GroundVao = 0, GroundVbo = 0, GroundIbo = 0;
    GLuint DetailTex[ThemeCount] = {};
    glm::ivec2 Viewport{1080, 1920};
    // Offscreen targets. At full size the scene is drawn straight onto the
    // window, which has a depth buffer of its own: at 1080x1920 a screenful
    // of colour is 8 MB, and a target of its own plus the copy onto the
    // window cost that memory and a copy each frame. A scene scaled down is
    // drawn into Scene (exactly its size) and stretched on; Scene is given
    // back at full size. Backdrop keeps the board, its edge and the sky
    // (colour and depth) for the rows the scene shows, made as tall as the
    // tallest band yet: a change of scale allocates nothing there.
    struct Target {
        GLuint Fbo = 0, Color = 0, Depth = 0;
        glm::ivec2 Size{0, 0};
        bool Fresh = false;  // just (re)made: its pixels are undefined
        // depthFormat 0: colour only.
        bool Bind(glm::ivec2 size, GLenum depthFormat);
        // Gives the memory back; whether there was any.
        bool Release();
    };
    Target Scene, Backdrop;
    uint64_t BackdropKey = 0;  // what the backdrop target holds (0: nothing)
    bool WindowDepth = false;  // the window's framebuffer has a depth buffer
    GLenum DepthFormat = 0;    // of the window's, and so of the targets'
    GLbitfield DepthCopyBits = GL_DEPTH_BUFFER_BIT;  // the whole of it, stencil too if any
    // Frames until the memory of a target given up is handed back to the
    // system (0: nothing to do); the driver frees it once the frames that
    // drew with it are done.
    int TrimIn = 0;
    float Scale = 1.0f;  // of this frame's scene

    // Frame data
    glm::mat4 View{1.0f}, Proj{1.0f}, ViewProj{1.0f};
    glm::mat4 SceneViewProj{1.0f};  // as drawn: upside down into the offscreen target
    glm::vec3 Eye{0.0f}, CamRight{1, 0, 0}, CamUp{0, 1, 0};
    float FovY = 34.0f;
    int ThemeIndex = 0;
    std::vector<MeshDraw> Draws;
    std::vector<glm::vec4> Blobs;
    std::vector<RingInstance> Rings;
    std::vector<RopeDraw> ActorRopes;
    double Clock = 0.0;  // render time, for pulses
    double LastWall = 0.0;
    RopeMesher Mesher;
    std::vector<RopeBatch> RopeBatches;
    std::vector<RopeMeshRange> Ribbons;
    std::vector<ParticleInstance> Parts3D, Parts2D;
    glm::vec4 BoardRect{-3, -3, 3, 3};  // min x, min z, max x, max z
    bool HasBoard = false;
    struct UiRun {
        bool Text;
        int Variant;          // boxes: kFlatBox, or the rounded program's (icon, shadow) variant
        size_t First, Count;  // boxes: instance range; text: item index
    };
    std::vector<BoxInstance> Boxes;
    std::vector<UiRun> UiRuns;
    const UiDrawList* Ui = nullptr;
    uint64_t LastHash = 0;
    bool Animating = false;
    FrameStats Stats;

    std::map<uint64_t, std::vector<glm::vec3>> BurstLines;  // by effect and play

    bool Build(std::string& error);
    std::vector<glm::vec3> MatchedRopeLine(const glm::vec3& at, const glm::vec4& color) const;
    GLuint Detail(int theme);
    void SetLight(const ShaderProgram& p) const;
    void GatherScene(const Engine::World& world, const RenderOptions& opt, std::span<const RopeDraw> ropes,
                     uint64_t& hash);
    void GatherUi(const UiDrawList& ui, uint64_t& hash);
    void RenderScene(const RenderOptions& opt);
    void RenderConfetti();
    void RenderUi();
};

Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) { return m_impl->Build(error); }

bool Renderer::Impl::Build(std::string& error) {
    using namespace Shaders;
    if (!Upscale.Build("upscale", UpscaleVs, UpscaleFs, {}, error) || !Mesh.Build("mesh", MeshVs, MeshFs, {}, error) ||
        !Ground.Build("ground", GroundVs, GroundFs, {}, error) || !Blob.Build("blob", BlobVs, BlobFs, {}, error) ||
        !Ring.Build("ring", RingVs, RingFs, {}, error) || !Ribbon.Build("ribbon", RibbonVs, RibbonFs, {}, error) ||
        !Sky.Build("sky", SkyVs, SkyFs, {}, error) ||
        !Particle3D.Build("particles", ParticleVs, ParticleFs, {}, error) ||
        !Particle2D.Build("confetti", ParticleVs, ParticleFs, {"SCREEN_SPACE"}, error) ||
        !FlatProg.Build("ui", UiBoxVs, UiBoxFs, {"FLAT"}, error) || !Text.Build("text", TextVs, TextFs, {}, error) ||
        !Rope[0].Build("rope", RopeVs, RopeFs, {"PATTERN_BANDS"}, error) ||
        !Rope[1].Build("rope", RopeVs, RopeFs, {"PATTERN_DOTS"}, error) ||
        !Rope[2].Build("rope", RopeVs, RopeFs, {"PATTERN_PLAIN"}, error))
        return false;
    if (!Texts.Init(error)) return false;
    Meshes.Init();

    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float corners01[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenBuffers(1, &QuadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, QuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glGenBuffers(1, &CornerVbo01);
    glBindBuffer(GL_ARRAY_BUFFER, CornerVbo01);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners01), corners01, GL_STATIC_DRAW);
    glGenBuffers(1, &FullVbo);
    glBindBuffer(GL_ARRAY_BUFFER, FullVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);

    auto corner = [&](GLuint vbo) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    };
    auto attr = [](GLuint loc, int n, GLenum type, GLboolean norm, GLsizei stride, size_t off, bool instanced) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, type, norm, stride, reinterpret_cast<void*>(off));
        if (instanced) glVertexAttribDivisor(loc, 1);
    };

    glGenVertexArrays(1, &FullVao);
    glBindVertexArray(FullVao);
    corner(FullVbo);

    glGenVertexArrays(1, &TextVao);
    glBindVertexArray(TextVao);
    corner(CornerVbo01);

    glGenVertexArrays(1, &RopeVao);
    glBindVertexArray(RopeVao);
    glGenBuffers(1, &RopeVbo);
    glGenBuffers(1, &RopeIbo);
    glBindBuffer(GL_ARRAY_BUFFER, RopeVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, RopeIbo);
    attr(0, 3, GL_FLOAT, GL_FALSE, sizeof(RopeVertex), offsetof(RopeVertex, Position), false);
    attr(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(RopeVertex), offsetof(RopeVertex, Normal), false);
    attr(2, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(RopeVertex), offsetof(RopeVertex, Tangent), false);
    attr(3, 2, GL_FLOAT, GL_FALSE, sizeof(RopeVertex), offsetof(RopeVertex, U), false);

    glGenVertexArrays(1, &RibbonVao);
    glBindVertexArray(RibbonVao);
    glGenBuffers(1, &RibbonVbo);
    glBindBuffer(GL_ARRAY_BUFFER, RibbonVbo);
    attr(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), 0, false);
    attr(1, 1, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), 12, false);

    glGenVertexArrays(1, &BlobVao);
    glBindVertexArray(BlobVao);
    corner(QuadVbo);
    glGenBuffers(1, &BlobVbo);
    glBindBuffer(GL_ARRAY_BUFFER, BlobVbo);
    attr(1, 4, GL_FLOAT, GL_FALSE, 16, 0, true);

    glGenVertexArrays(1, &RingVao);
    glBindVertexArray(RingVao);
    corner(QuadVbo);
    glGenBuffers(1, &RingVbo);
    glBindBuffer(GL_ARRAY_BUFFER, RingVbo);
    attr(1, 4, GL_FLOAT, GL_FALSE, sizeof(RingInstance), 0, true);
    attr(2, 4, GL_FLOAT, GL_FALSE, sizeof(RingInstance), 16, true);
    attr(3, 4, GL_FLOAT, GL_FALSE, sizeof(RingInstance), 32, true);

    glGenVertexArrays(1, &PartVao);
    glBindVertexArray(PartVao);
    corner(QuadVbo);
    glGenBuffers(1, &PartVbo);
    glBindBuffer(GL_ARRAY_BUFFER, PartVbo);
    attr(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), 0, true);
    attr(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), 16, true);
    attr(3, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), 32, true);

    glGenVertexArrays(1, &BoxVao);
    glBindVertexArray(BoxVao);
    corner(CornerVbo01);
    glGenBuffers(1, &BoxVbo);
    glBindBuffer(GL_ARRAY_BUFFER, BoxVbo);
    for (GLuint i = 0; i < 6; ++i) attr(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance), 16 * i, true);

    // Ground: a 4x4 grid so the outer ring can carry the vignette.
    glGenVertexArrays(1, &GroundVao);
    glBindVertexArray(GroundVao);
    glGenBuffers(1, &GroundVbo);
    glGenBuffers(1, &GroundIbo);
    glBindBuffer(GL_ARRAY_BUFFER, GroundVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GroundIbo);
    attr(0, 3, GL_FLOAT, GL_FALSE, 16, 0, false);
    attr(1, 1, GL_FLOAT, GL_FALSE, 16, 12, false);
    std::vector<uint32_t> gi;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            const uint32_t a = y * 4 + x;
            gi.insert(gi.end(), {a, a + 4, a + 1, a + 1, a + 4, a + 5});
        }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(gi.size() * 4), gi.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    // Without a depth buffer on the window (a driver that refused one) the
    // scene is always drawn offscreen and copied on. The kept backdrop's and
    // a scaled scene's depth take the window's format: a copy between
    // buffers of one format is a memory copy, between others it is refused.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto windowBuffer = [](GLenum which, GLenum what) {
        GLint type = GL_NONE, v = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, which, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (glGetError() != GL_NO_ERROR || type == GL_NONE) return 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, which, what, &v);
        return glGetError() == GL_NO_ERROR ? int(v) : 0;
    };
    const int depthBits = windowBuffer(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    const int stencilBits = windowBuffer(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    const int depthType = windowBuffer(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
    if (depthBits == 24 && stencilBits == 8)
        DepthFormat = GL_DEPTH24_STENCIL8;
    else if (depthBits == 24 && stencilBits == 0)
        DepthFormat = GL_DEPTH_COMPONENT24;
    else if (depthBits == 32 && stencilBits == 0 && depthType == GL_FLOAT)
        DepthFormat = GL_DEPTH_COMPONENT32F;
#if !defined(__EMSCRIPTEN__)
    else if (depthBits == 32 && stencilBits == 0)
        DepthFormat = GL_DEPTH_COMPONENT32;
#endif
    WindowDepth = DepthFormat != 0;
    if (!WindowDepth) DepthFormat = GL_DEPTH_COMPONENT24;
    DepthCopyBits = GL_DEPTH_BUFFER_BIT | (DepthFormat == GL_DEPTH24_STENCIL8 ? GL_STENCIL_BUFFER_BIT : 0);
    return true;
}

// The rope a match effect at a rod belongs to: of the ropes in the effect's
// colour, the one whose two ends are nearest the rod (a matched rope has both
// ends there). Empty when none is near: the burst then starts at the rod.
std::vector<glm::vec3> Renderer::Impl::MatchedRopeLine(const glm::vec3& at, const glm::vec4& color) const {
    const int want = NearestRopeColor(color);
    const RopeDraw* best = nullptr;
    float bestD = 1.5f;
    for (const RopeDraw& r : ActorRopes) {
        if (r.Color != want || r.Points.size() < 2) continue;
        auto flat = [&](const glm::vec3& p) { return glm::distance(glm::vec2(p.x, p.z), glm::vec2(at.x, at.z)); };
        const float d = std::max(flat(r.Points.front()), flat(r.Points.back()));
        if (d < bestD) {
            bestD = d;
            best = &r;
        }
    }
    return best ? best->Points : std::vector<glm::vec3>{};
}

GLuint Renderer::Impl::Detail(int theme) {
    // Baked on first use: a start-up pays only for the theme it shows.
    if (DetailTex[theme]) return DetailTex[theme];
    const auto px = BakeDetail(Theme(theme).Motif);
    glGenTextures(1, &DetailTex[theme]);
    glBindTexture(GL_TEXTURE_2D, DetailTex[theme]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 256, 256, 0, GL_RED, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return DetailTex[theme];
}

void Renderer::SetViewport(glm::ivec2 drawable) { m_impl->Viewport = glm::max(drawable, glm::ivec2(1)); }

float Renderer::MeasureText(const std::string& text, float px, bool bold) {
    const TextTexture* t = m_impl->Texts.Get(text, int(std::lround(px)), bold, 0);
    return t ? float(t->Size.x) : 0.0f;
}

bool Renderer::Animating() const { return m_impl->Animating; }
const FrameStats& Renderer::Stats() const { return m_impl->Stats; }

void Renderer::Impl::SetLight(const ShaderProgram& p) const {
    const ThemePalette& th = Theme(ThemeIndex);
    const glm::vec3 tint = glm::mix(glm::vec3(1.0f), HexLinear(th.KeyTint), 0.25f);
    glUniform3fv(p.Uniform("uLightDir"), 1, glm::value_ptr(kLightDir));
    glUniform3fv(p.Uniform("uKey"), 1, glm::value_ptr(0.75f * tint));
    glUniform3fv(p.Uniform("uSky"), 1, glm::value_ptr(0.35f * tint));
    const glm::vec3 bounce = 0.5f * 0.35f * HexLinear(th.Ground);
    glUniform3fv(p.Uniform("uBounce"), 1, glm::value_ptr(bounce));
    glUniform3fv(p.Uniform("uEye"), 1, glm::value_ptr(Eye));
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(SceneViewProj));
}

bool Renderer::Prepare(const Engine::World& world, const UiDrawList& ui, std::span<const RopeDraw> ropes) {
    uint64_t hash = 1469598103934665603ull;
    // Render time for renderer-owned pulses; a long hitch counts as 50 ms.
    {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const double dt = Options.Deterministic ? 1.0 / 60.0 : (m_impl->LastWall > 0.0 ? t - m_impl->LastWall : 0.0);
        m_impl->Clock += std::min(0.05, std::max(0.0, dt));
        m_impl->LastWall = t;
    }
    m_impl->Stats = {};
    m_impl->Scale = std::clamp(std::isfinite(Options.SceneScale) ? Options.SceneScale : 1.0f, 0.5f, 1.0f);
    hash = FnvValue(hash, m_impl->Scale);
    m_impl->GatherScene(world, Options, ropes, hash);
    m_impl->GatherUi(ui, hash);
    hash = FnvValue(hash, m_impl->Viewport);
    const bool changed = hash != m_impl->LastHash;
    m_impl->LastHash = hash;
    return changed;
}

void Renderer::Impl::GatherScene(const Engine::World& world, const RenderOptions& opt, std::span<const RopeDraw> ropes,
                                 uint64_t& hash) {
    const float aspect = float(Viewport.x) / float(Viewport.y);

    // Theme: as asked, or the theme environment present in the world.
    ThemeIndex = opt.Theme >= 0 ? opt.Theme % ThemeCount : 0;
    if (opt.Theme < 0) {
        for (const Engine::ObjectRef& root : world.Roots()) {
            const Engine::GameObject* go = root.Get();
            if (!go || !go->ActiveInHierarchy()) continue;
            int t = ThemeIndexFromName(go->Name());
            for (int c = 0; t < 0 && c < go->GetTransform().ChildCount(); ++c)
                if (const Engine::GameObject* ch = go->GetTransform().Child(c).Get())
                    if (ch->ActiveInHierarchy()) t = ThemeIndexFromName(ch->Name());
            if (t >= 0) {
                ThemeIndex = t;
                break;
            }
        }
    }
    Stats.Theme = ThemeIndex;
    hash = FnvValue(hash, ThemeIndex);
    const ThemePalette& th = Theme(ThemeIndex);

    // Camera: the world's main one, exactly as picking sees it.
    Engine::Camera* cam = nullptr;
    for (auto& c : world.FindComponents<Engine::Camera>())
        if (c->IsMain && c->IsActiveAndEnabled()) {
            cam = c.Get();
            break;
        }
    if (cam) {
        View = cam->View();
        FovY = cam->FieldOfView;
        Proj = glm::perspectiveRH_NO(glm::radians(cam->FieldOfView), aspect, cam->NearClip, cam->FarClip);
        Eye = cam->GetTransform().Position();
    } else {
        // No camera yet (a loading frame): look at the origin the usual way.
        FovY = 34.0f;
        const float pitch = glm::radians(58.0f);
        Eye = glm::vec3(0.0f, std::sin(pitch), std::cos(pitch)) * 14.0f;
        View = glm::lookAtRH(Eye, glm::vec3(0.0f), glm::vec3(0, 1, 0));
        Proj = glm::perspectiveRH_NO(glm::radians(FovY), aspect, 0.5f, 100.0f);
    }
    ViewProj = Proj * View;
    const glm::mat4 invView = glm::inverse(View);
    CamRight = glm::vec3(invView[0]);
    CamUp = glm::vec3(invView[1]);
    hash = FnvValue(hash, ViewProj);
    // In the scene's own pixels: a scaled-down scene needs fewer sides and
    // samples for the same silhouette error, and triangles are what a
    // software renderer pays most for.
    const float pxPerUnitAt1 = float(Viewport.y) * Scale / (2.0f * std::tan(glm::radians(FovY) * 0.5f));

    // Meshes.
    Draws.clear();
    Blobs.clear();
    Rings.clear();
    Animating = false;
    Mesher.Begin();
    Ribbons.clear();
    glm::vec2 lo(1e9f), hi(-1e9f);
    glm::vec4 framedBoard(0.0f);
    bool hasFramedBoard = false;
    for (auto& ref : world.FindComponents<Engine::MeshRenderer>()) {
        const Engine::MeshRenderer* mr = ref.Get();
        if (!mr || !mr->Enabled() || !mr->Visible) continue;
        // The theme's board and sky are drawn by the ground and sky passes;
        // the board's transform says where the game framed the table.
        if (mr->Mesh == "board") {
            const Engine::Transform& bt = mr->GetTransform();
            const glm::vec3 c = bt.Position(), sz = bt.LossyScale();
            if (sz.x > 1.5f && sz.z > 1.5f && std::isfinite(c.x) && std::isfinite(c.z)) {
                framedBoard = glm::vec4(c.x - 0.5f * sz.x, c.z - 0.5f * sz.z, c.x + 0.5f * sz.x, c.z + 0.5f * sz.z);
                hasFramedBoard = true;
            }
            continue;
        }
        if (mr->Mesh == "sky-gradient") continue;
        const GpuMesh& gm = Meshes.Get(mr->Mesh);
        const glm::mat4 model = mr->GetTransform().LocalToWorld();
        glm::vec4 color = mr->Color;
        const bool isRod = mr->Mesh == "rod";
        const bool isHandle = mr->Mesh == "handle";
        if (isRod && color == glm::vec4(1.0f)) color = Hex(th.Rod, 1.0f);
        glm::vec3 albedo = glm::vec3(color) * glm::vec3(color);
        glm::vec2 specular = isHandle ? glm::vec2(0.5f, 64.0f) : glm::vec2(0.35f, 48.0f);
        float rim = isHandle ? 0.12f : 0.0f;
        const glm::vec3 pos = mr->GetTransform().Position();
        const bool highlighted = Contains(mr->SharedMaterial, "highlight") || mr->SharedMaterial == "RodLight";
        if (isRod && mr->SharedMaterial == "RodFull") {
            // Hovered but full: a dashed grey ring and a small cross, so the
            // refusal reads by shape, not only by colour.
            Rings.push_back(
                {{pos.x, 0.004f, pos.z, 0.45f}, glm::vec4(0.42f, 0.42f, 0.46f, 0.95f), {0.16f, 12.0f, 0.0f, 0.0f}});
            Rings.push_back({{pos.x + 0.42f, 0.006f, pos.z + 0.42f, 0.16f},
                             glm::vec4(0.30f, 0.30f, 0.34f, 0.95f),
                             {0.22f, 0.0f, 1.0f, 0.0f}});
        }
        if (highlighted) {
            albedo = glm::min(albedo * 1.32f, glm::vec3(1.0f));  // about +15 % once encoded
            rim = 0.2f;
            // The drop target: a solid accent ring on the ground round the rod.
            if (isRod)
                Rings.push_back({{pos.x, 0.004f, pos.z, 0.45f}, Hex(th.Accent, 1.0f), {0.16f, 0.0f, 0.0f, 0.0f}});
        }
        // A handle held above every rod's stack is the lifted one: ring it
        // in white over a soft accent glow so it reads at a glance.
        if (isHandle && pos.y > 1.0f) {
            albedo = glm::min(albedo * 1.25f, glm::vec3(1.0f));
            // A paused game holds still: no pulse, so nothing keeps redrawing.
            const bool pulses = !opt.ReducedMotion && opt.Tier != QualityTier::Lean && world.TimeScale() > 0.0;
            const float pulse = pulses ? 0.875f + 0.125f * float(std::cos(Clock * 2.0 * 6.2831853)) : 1.0f;
            Rings.push_back(
                {{pos.x, pos.y - 0.02f, pos.z, 0.52f}, Hex(th.Accent, 0.35f * pulse), {0.45f, 0.0f, 0.0f, 0.0f}});
            Rings.push_back(
                {{pos.x, pos.y - 0.02f, pos.z, 0.40f}, glm::vec4(1.0f, 1.0f, 1.0f, pulse), {0.22f, 0.0f, 0.0f, 0.0f}});
            Animating = Animating || pulses;
        }
        const glm::vec3 centre = glm::vec3(model * glm::vec4((gm.BoundsMin + gm.BoundsMax) * 0.5f, 1.0f));
        const float depth = -(View * glm::vec4(centre, 1.0f)).z;
        Draws.push_back({&gm, model, albedo, color.a, specular, rim, depth});
        hash = FnvValue(hash, model);
        hash = FnvValue(hash, color);
        hash = Fnv(hash, mr->SharedMaterial.data(), mr->SharedMaterial.size());

        if (mr->Mesh == "plane") continue;
        // World bounds of the mesh: the board covers them, and a blob (or a
        // cast strip for tall thin things) sits under them.
        glm::vec3 bmin(1e9f), bmax(-1e9f);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 c((k & 1) ? gm.BoundsMax.x : gm.BoundsMin.x, (k & 2) ? gm.BoundsMax.y : gm.BoundsMin.y,
                              (k & 4) ? gm.BoundsMax.z : gm.BoundsMin.z);
            const glm::vec3 w = glm::vec3(model * glm::vec4(c, 1.0f));
            bmin = glm::min(bmin, w);
            bmax = glm::max(bmax, w);
        }
        lo = glm::min(lo, glm::vec2(bmin.x, bmin.z));
        hi = glm::max(hi, glm::vec2(bmax.x, bmax.z));
        if (isHandle) {
            // The rope's emblem on the handle's top, in the rope pattern's
            // language (bars, dots, a ring), so a stack reads without colour.
            const int rc = NearestRopeColor(color);
            const glm::vec3 top(0.5f * (bmin.x + bmax.x), bmax.y + 0.004f, 0.5f * (bmin.z + bmax.z));
            // Round the rod that passes through the handle's middle.
            const float er = 0.85f * 0.5f * std::min(bmax.x - bmin.x, bmax.z - bmin.z);
            const glm::vec4 ink = rc == 2 ? glm::vec4(Hex(OutlineHex), 0.75f) : Hex(RopePatternTintHex(rc), 1.0f);
            Rings.push_back({{top, rc == 2 ? er * 0.9f : er},
                             ink,
                             {0.3f, 0.0f,
                              rc == 0   ? 2.0f
                              : rc == 1 ? 3.0f
                                        : 0.0f,
                              0.0f}});
        }
        const float h = std::max(0.0f, bmin.y);
        if (h > 2.5f) continue;
        const float radius = 0.5f * std::max(bmax.x - bmin.x, bmax.z - bmin.z);
        const float lift = std::clamp(h / 1.5f, 0.0f, 1.0f);
        const glm::vec2 c((bmin.x + bmax.x) * 0.5f, (bmin.z + bmax.z) * 0.5f);
        Blobs.push_back({c.x, c.y, radius * 1.7f * (1.0f + 0.6f * lift), 1.0f - 0.5f * lift});
        const float height = bmax.y - std::max(bmin.y, 0.0f);
        if (height > 3.0f * radius && bmin.y < 0.05f) {
            const glm::vec3 top(c.x, bmax.y, c.y);
            const glm::vec3 tip = top - kLightDir * (top.y / kLightDir.y);
            Ribbons.push_back(Mesher.AddShadowStrip(glm::vec3(c.x, 0.0f, c.y), tip, radius * 1.6f));
        }
    }
    HasBoard = opt.DrawBoard;
    if (lo.x > hi.x) {
        lo = glm::vec2(-3.0f);
        hi = glm::vec2(3.0f);
    }

    // Ropes, grouped by colour so each pattern is one draw.
    RopeLod lod = opt.Tier == QualityTier::Lean  ? RopeLod{8, 2}
                  : opt.Tier == QualityTier::Gpu ? RopeLod{16, 4}
                                                 : RopeLod{12, 3};
    // A scene scaled down for speed takes the lean tier's ropes too: on a
    // software renderer triangles cost more than their pixels.
    if (Scale < 0.8f) lod = RopeLod{std::min(lod.MaxSides, 8), std::min(lod.MaxSamplesPerSpan, 2)};
    RopeBatches.clear();
    ActorRopes.clear();
#ifdef KW_ROPEPHYSICS_AVAILABLE
    {
        std::vector<RopeSim::TubeFrame> frames;
        for (auto& ref : world.FindComponents<Engine::RopeActor>()) {
            const Engine::RopeActor* ra = ref.Get();
            if (!ra || !ra->Enabled() || !ra->IsLoaded()) continue;
            ra->BuildRenderData(1, frames);
            if (frames.size() < 2) continue;
            RopeDraw d;
            d.Key = (uint64_t(ref.Id().Index) << 32) | ref.Id().Generation;
            d.Radius = ra->Radius;
            d.Color = NearestRopeColor(ra->Color);
            for (const auto& f : frames) d.Points.push_back(f.Position);
            d.RestSpacing = ra->RestLength() / float(std::max<size_t>(1, frames.size() - 1));
            ActorRopes.push_back(std::move(d));
        }
    }
#endif
    std::vector<const RopeDraw*> order;
    for (const RopeDraw& r : ActorRopes) order.push_back(&r);
    for (const RopeDraw& r : ropes) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(),
                     [](const RopeDraw* a, const RopeDraw* b) { return a->Color < b->Color; });
    for (const RopeDraw* r : order) {
        if (r->Points.size() < 2) continue;
        glm::vec3 mid = r->Points[r->Points.size() / 2];
        const float dist = std::max(0.5f, -(View * glm::vec4(mid, 1.0f)).z);
        RopeShape shape;
        shape.Key = r->Key;
        shape.Points = r->Points;
        shape.Radius = r->Radius;
        shape.RestSpacing = r->RestSpacing;
        shape.MaterialStart = r->MaterialStart;
        shape.PixelsPerUnit = pxPerUnitAt1 / dist;
        shape.RadiusPx = r->Radius * shape.PixelsPerUnit;
        const RopeMeshRange range = Mesher.Add(shape, lod, kLightDir);
        const int color = std::clamp(r->Color, 0, 2);
        if (!RopeBatches.empty() && RopeBatches.back().Color == color)
            RopeBatches.back().IndexCount += range.IndexCount;
        else
            RopeBatches.push_back({color, range.FirstIndex, range.IndexCount});
        if (opt.Tier != QualityTier::Lean) Ribbons.push_back(range);
        hash = Fnv(hash, r->Points.data(), r->Points.size() * sizeof(glm::vec3));
        hash = FnvValue(hash, r->Color);
    }
    Mesher.End();
    Stats.RopeTriangles = int(Mesher.Indices().size() / 3);
    // The table stays put: where the game framed it, else round the meshes
    // (never round the ropes, which would make it grow as they swing).
    BoardRect = hasFramedBoard ? framedBoard : glm::vec4(lo - glm::vec2(1.0f), hi + glm::vec2(1.0f));
    hash = FnvValue(hash, BoardRect);

    // Particles.
    Parts3D.clear();
    Parts2D.clear();
    ParticleScreen screen;
    screen.Size = glm::vec2(Viewport);
    screen.PixelsPerDp = opt.PixelsPerDp;
    screen.ConfettiCap = opt.ReducedMotion ? 30 : (opt.Tier == QualityTier::Lean ? 60 : 120);
    screen.Palette[0] = Hex(RopeColorHex(0), 1.0f);
    screen.Palette[1] = Hex(RopeColorHex(1), 1.0f);
    screen.Palette[2] = Hex(RopeColorHex(2), 1.0f);
    screen.Palette[3] = Hex(th.Accent, 1.0f);
    screen.Palette[4] = Hex(0xFFFFFF, 1.0f);
    std::set<uint64_t> liveBursts;
    for (auto& ref : world.FindComponents<Engine::ParticleEffect>()) {
        const Engine::ParticleEffect* pe = ref.Get();
        if (!pe || !pe->Enabled() || !pe->IsAlive()) continue;
        ParticleEmitter e;
        e.Style = pe->Style;
        e.Color = pe->Color;
        e.Position = pe->GetTransform().Position();
        e.Duration = pe->Duration;
        e.Count = pe->Count;
        e.Looping = pe->Looping;
        e.Age = world.GameTime() - pe->PlayStartTime();
        e.Seed = ref.Id().Index * 7919u + pe->PlayCount() * 104729u + 1u;
        if (e.Style == "dust" && e.Color == glm::vec4(1.0f)) e.Color = glm::vec4(Hex(th.Ground) * 0.85f, 1.0f);
        if (e.Style == "burst" || e.Style == "match") {
            // A match bursts along the line where its rope lay when the
            // effect started: remembered from that frame, because the rope
            // shrinks away under the burst.
            const uint64_t key = (uint64_t(ref.Id().Index) << 32) | uint64_t(pe->PlayCount());
            auto it = BurstLines.find(key);
            if (it == BurstLines.end()) it = BurstLines.emplace(key, MatchedRopeLine(e.Position, e.Color)).first;
            liveBursts.insert(key);
            e.Line = it->second;
            const int color = NearestRopeColor(e.Color);
            e.Tint = Hex(RopePatternTintHex(color), 1.0f);
            e.Emblem = color;
        }
        EmitParticles(e, screen, Parts3D, Parts2D);
        Animating = true;
    }
    for (auto it = BurstLines.begin(); it != BurstLines.end();)
        it = liveBursts.count(it->first) ? std::next(it) : BurstLines.erase(it);
    // Far to near so the soft edges blend over what is behind them.
    std::sort(Parts3D.begin(), Parts3D.end(), [&](const ParticleInstance& a, const ParticleInstance& b) {
        return (View * glm::vec4(glm::vec3(a.PosSize), 1.0f)).z < (View * glm::vec4(glm::vec3(b.PosSize), 1.0f)).z;
    });
    Stats.Particles = int(Parts3D.size() + Parts2D.size());
    hash = Fnv(hash, Parts3D.data(), Parts3D.size() * sizeof(ParticleInstance));
    hash = Fnv(hash, Rings.data(), Rings.size() * sizeof(RingInstance));
    hash = Fnv(hash, Parts2D.data(), Parts2D.size() * sizeof(ParticleInstance));

    // Opaque front to back, see-through back to front after them.
    std::sort(Draws.begin(), Draws.end(), [](const MeshDraw& a, const MeshDraw& b) {
        const bool ta = a.Alpha < 0.999f, tb = b.Alpha < 0.999f;
        if (ta != tb) return !ta;
        return ta ? a.Depth > b.Depth : a.Depth < b.Depth;
    });
}

void Renderer::Impl::GatherUi(const UiDrawList& ui, uint64_t& hash) {
    Ui = &ui;
    Boxes.clear();
    UiRuns.clear();
    for (size_t i = 0; i < ui.Items.size(); ++i) {
        const UiItem& it = ui.Items[i];
        if (it.Type == UiItem::Kind::Text) {
            UiRuns.push_back({true, false, i, 1});
            hash = Fnv(hash, it.Text.Text.data(), it.Text.Text.size());
            hash = FnvValue(hash, it.Text.Rect);
            hash = FnvValue(hash, it.Text.Color);
            continue;
        }
        const UiBox& b = it.Box;
        BoxInstance bi{b.Rect,
                       b.Radii,
                       b.Fill,
                       b.Border,
                       {b.BorderWidth, b.ShadowOffset, b.ShadowBlur, b.ShadowAlpha},
                       {float(int(b.Icon)), b.IconParam, b.IconSize, 0.0f}};
        const bool shadow = b.ShadowAlpha > 0.0f;
        const int icon = std::clamp(int(b.Icon), 0, int(UiIcon::Disc));
        const int variant = b.Radii == glm::vec4(0.0f) && b.BorderWidth <= 0.0f && !shadow && icon == 0
                                ? kFlatBox
                                : icon * 2 + (shadow ? 1 : 0);
        if (UiRuns.empty() || UiRuns.back().Text || UiRuns.back().Variant != variant)
            UiRuns.push_back({false, variant, Boxes.size(), 0});
        UiRuns.back().Count++;
        Boxes.push_back(bi);
        hash = FnvValue(hash, bi);
    }
}

void Renderer::Render() {
    m_impl->RenderScene(Options);
    m_impl->RenderUi();
    m_impl->RenderConfetti();
}

// Binds the target, (re)made at this size (with a depth buffer if asked);
// false when the driver refuses one (the scene is then drawn straight onto
// the window).
bool Renderer::Impl::Target::Bind(glm::ivec2 want, GLenum depth) {
    if (Size.x < 0) return false;  // refused before
    if (Size != want) {
        if (!Fbo) {
            glGenFramebuffers(1, &Fbo);
            glGenTextures(1, &Color);
        }
        if (depth && !Depth) glGenRenderbuffers(1, &Depth);
        // Exactly the scene's size, so the stretch's filter clamps at the
        // scene's own edge instead of reading beyond it.
        glBindTexture(GL_TEXTURE_2D, Color);
#if defined(__EMSCRIPTEN__)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, want.x, want.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
        // Unsized and given as BGRA, so a software renderer stores it in the
        // window's own byte order and the copies to and from the window can
        // be plain memory copies. (Asked for without alpha, like the window,
        // it is copied pixel by pixel: 5 ms more a frame on two cores.)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, want.x, want.y, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Color, 0);
        if (depth) {
            glBindRenderbuffer(GL_RENDERBUFFER, Depth);
            glRenderbufferStorage(GL_RENDERBUFFER, depth, want.x, want.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                      depth == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, Depth);
        }
        Size = want;
        Fresh = true;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            Size = glm::ivec2(-1);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    return true;
}

// Gives the target's memory back (it is made again on the next Bind).
bool Renderer::Impl::Target::Release() {
    if (Size.x <= 0) return false;
    glDeleteFramebuffers(1, &Fbo);
    glDeleteTextures(1, &Color);
    if (Depth) glDeleteRenderbuffers(1, &Depth);
    Fbo = Color = Depth = 0;
    Size = glm::ivec2(0);
    return true;
}

void Renderer::Impl::RenderScene(const RenderOptions& opt) {
    const ThemePalette& th = Theme(ThemeIndex);
#if defined(__GLIBC__)
    // A screenful given up stays in the allocator's free lists, counted as
    // the game's memory, until it is handed back.
    if (TrimIn > 0 && --TrimIn == 0) malloc_trim(0);
#endif
    // Rows the scene shows (the opaque HUD and banner cover the rest).
    int y0 = 0, y1 = Viewport.y;
    if (opt.SceneBand.y > opt.SceneBand.x) {
        y0 = std::clamp(int(std::floor(opt.SceneBand.x)), 0, Viewport.y);
        y1 = std::clamp(int(std::ceil(opt.SceneBand.y)), y0, Viewport.y);
    }
    // The window outside the band: the HUD and banner strips lie over it,
    // the HUD's a little see-through, so it takes the sky's colours.
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glEnable(GL_SCISSOR_TEST);
        const glm::vec3 top = Hex(th.SkyTop), bottom = Hex(th.SkyBottom);
        if (y1 < Viewport.y) {
            glScissor(0, y1, Viewport.x, Viewport.y - y1);
            glClearColor(top.r, top.g, top.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (y0 > 0) {
            glScissor(0, 0, Viewport.x, y0);
            glClearColor(bottom.r, bottom.g, bottom.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    glm::ivec2 size = glm::max(glm::ivec2(glm::round(glm::vec2(Viewport) * Scale)), glm::ivec2(1));
    // At full size straight onto the window; scaled down into its own target.
    const bool direct = WindowDepth && size == Viewport;
    bool offscreen = false;
    if (direct) {
        // Back at full size: the scaled target's memory is not kept.
        if (Scene.Release()) TrimIn = 3;
    } else {
        const bool had = Scene.Size.x > 0;
        offscreen = Scene.Bind(size, DepthFormat);
        if (Scene.Fresh && had) TrimIn = 3;  // the one of the last scale
        Scene.Fresh = false;
    }
    if (!offscreen) size = Viewport;
    const bool scaled = offscreen && size != Viewport;
    const float k = scaled ? Scale : 1.0f;
    Stats.SceneScale = k;
    // The target holds the scene upside down, top row first as the window's
    // own buffer is stored: the copies between it, the backdrop and the
    // window then need no flip, which a software renderer does as memory
    // copies instead of passes that sample every pixel.
    SceneViewProj = offscreen ? glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f)) * ViewProj : ViewProj;
    glFrontFace(offscreen ? GL_CW : GL_CCW);
    int sy0 = int(std::floor(float(y0) * k)), sy1 = std::min(size.y, int(std::ceil(float(y1) * k)));
    if (offscreen) std::tie(sy0, sy1) = std::make_pair(size.y - sy1, size.y - sy0);
    // A row more on each side than the band shows: the stretch's filter
    // reads that far.
    const int dy0 = scaled ? std::max(0, sy0 - 1) : sy0, dy1 = scaled ? std::min(size.y, sy1 + 1) : sy1;
    const GLuint target = offscreen ? Scene.Fbo : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    const GLint uModel = Mesh.Uniform("uModel"), uNormal = Mesh.Uniform("uNormalMat"),
                uAlbedo = Mesh.Uniform("uAlbedo"), uSpec = Mesh.Uniform("uSpec"), uRim = Mesh.Uniform("uRim"),
                uAlpha = Mesh.Uniform("uAlpha");
    auto drawMesh = [&](const MeshDraw& d) {
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.Model)));
        glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(d.Model));
        glUniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(nm));
        glUniform3fv(uAlbedo, 1, glm::value_ptr(d.Albedo));
        glUniform2fv(uSpec, 1, glm::value_ptr(d.Specular));
        glUniform1f(uRim, d.Rim);
        glUniform1f(uAlpha, d.Alpha);
        glBindVertexArray(d.Mesh->Vao);
        glDrawElements(GL_TRIANGLES, d.Mesh->IndexCount, GL_UNSIGNED_INT, nullptr);
        Stats.DrawCalls++;
        Stats.Triangles += d.Mesh->IndexCount / 3;
    };

    // The backdrop: the board, its edge and the sky. It changes only with
    // the camera, the theme, the table or the size, so it is drawn once, kept
    // in a target of its own, and each frame starts from a copy of it
    // (colour and depth), which a software renderer does as memory copies
    // instead of shading a screenful of pixels. (Drawing its depth again each
    // frame instead of keeping it measured 5-8 ms slower on two cores.)
    auto drawBackdrop = [&] {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        if (HasBoard) {
            // Ground: lighting on a flat plane is one colour, worked out here.
            const glm::vec3 tint = glm::mix(glm::vec3(1.0f), HexLinear(th.KeyTint), 0.25f);
            const glm::vec3 lit = HexLinear(th.Ground) * (0.75f * tint * kLightDir.y + 0.35f * tint);
            const float xs[4] = {BoardRect.x, BoardRect.x + 1.0f, BoardRect.z - 1.0f, BoardRect.z};
            const float zs[4] = {BoardRect.y, BoardRect.y + 1.0f, BoardRect.w - 1.0f, BoardRect.w};
            float verts[16 * 4];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    float* v = verts + (y * 4 + x) * 4;
                    v[0] = xs[x];
                    v[1] = 0.0f;
                    v[2] = zs[y];
                    v[3] = (x == 0 || x == 3 || y == 0 || y == 3) ? 0.95f : 1.0f;
                }
            // The board's edge: a slab below the top in a darker ground colour.
            const glm::vec2 extent(BoardRect.z - BoardRect.x, BoardRect.w - BoardRect.y);
            MeshDraw slab{
                &Meshes.Get("cube"),
                glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3((BoardRect.x + BoardRect.z) * 0.5f, -0.095f,
                                                                     (BoardRect.y + BoardRect.w) * 0.5f)),
                           glm::vec3(extent.x, 0.18f, extent.y)),  // top just below the ground
                HexLinear(th.Ground) * 0.62f,
                1.0f,
                glm::vec2(0.1f, 16.0f),
                0.0f,
                0.0f};
            Ground.Use();
            glUniformMatrix4fv(Ground.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(SceneViewProj));
            glUniform3fv(Ground.Uniform("uGroundLit"), 1, glm::value_ptr(lit));
            glUniform1f(Ground.Uniform("uDetailScale"), 0.5f);
            glUniform1i(Ground.Uniform("uDetail"), 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, Detail(ThemeIndex));
            glBindVertexArray(GroundVao);
            glBindBuffer(GL_ARRAY_BUFFER, GroundVbo);
            glBufferData(GL_ARRAY_BUFFER, sizeof(verts), verts, GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_INT, nullptr);
            Stats.DrawCalls++;
            // After the ground, so the slab's hidden top fails the depth
            // test instead of being shaded and then covered.
            Mesh.Use();
            SetLight(Mesh);
            drawMesh(slab);
        }
        // The sky at the far plane, where nothing else lies.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);  // drawn as it stands in the window, unflipped
        Sky.Use();
        glUniform3fv(Sky.Uniform("uTop"), 1, glm::value_ptr(Hex(offscreen ? th.SkyBottom : th.SkyTop)));
        glUniform3fv(Sky.Uniform("uBottom"), 1, glm::value_ptr(Hex(offscreen ? th.SkyTop : th.SkyBottom)));
        glBindVertexArray(FullVao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        Stats.DrawCalls++;
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    };
    const bool band = dy0 > 0 || dy1 < size.y;
    auto scissorBand = [&] {
        if (!band) return;
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, dy0, size.x, std::max(0, dy1 - dy0));
    };
    // The kept backdrop holds the band's rows only (as many as the tallest
    // band yet, the window's width; a scaled scene uses its lower left part).
    // From the window they are turned over, as its own buffer is stored top
    // row first: every copy keeps the rows in memory order.
    const int rows = std::max(1, dy1 - dy0);
    const glm::ivec2 keptSize(Viewport.x, std::max(rows, Backdrop.Size.x == Viewport.x ? Backdrop.Size.y : 0));
    const bool hadBackdrop = Backdrop.Size.x > 0;
    const bool keep = (direct || offscreen) && Backdrop.Bind(keptSize, DepthFormat);
    if (Backdrop.Fresh) {
        BackdropKey = 0;
        if (hadBackdrop) TrimIn = 3;  // the smaller one it replaced
    }
    Backdrop.Fresh = false;
    const int by0 = direct ? rows : 0, by1 = direct ? 0 : rows;
    uint64_t key = 1469598103934665603ull;
    key = FnvValue(key, SceneViewProj);
    key = FnvValue(key, ThemeIndex);
    key = FnvValue(key, HasBoard);
    key = FnvValue(key, BoardRect);
    key = FnvValue(key, size);
    key = FnvValue(key, glm::ivec3(dy0, dy1, direct ? 1 : 0));
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    if (keep && key == BackdropKey) {
        // No scissor: a copy of the same size and format, unclipped, is a
        // memory copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Backdrop.Fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, by0, size.x, by1, 0, dy0, size.x, dy1, GL_COLOR_BUFFER_BIT | DepthCopyBits, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        scissorBand();
        glClear(GL_DEPTH_BUFFER_BIT);
        drawBackdrop();
        if (keep) {
            glDisable(GL_SCISSOR_TEST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Backdrop.Fbo);
            glBlitFramebuffer(0, dy0, size.x, dy1, 0, by0, size.x, by1, GL_COLOR_BUFFER_BIT | DepthCopyBits,
                              GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            BackdropKey = key;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    scissorBand();
    glEnable(GL_DEPTH_TEST);

    // Meshes (opaque, front to back).
    Mesh.Use();
    SetLight(Mesh);
    for (const MeshDraw& d : Draws)
        if (d.Alpha >= 0.999f) drawMesh(d);

    // Ropes: stream this frame's vertices into orphaned buffers.
    if (!Mesher.Indices().empty()) {
        glBindVertexArray(RopeVao);
        glBindBuffer(GL_ARRAY_BUFFER, RopeVbo);
        const GLsizeiptr vb = GLsizeiptr(Mesher.Vertices().size() * sizeof(RopeVertex));
        glBufferData(GL_ARRAY_BUFFER, vb, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, vb, Mesher.Vertices().data());
        const GLsizeiptr ib = GLsizeiptr(Mesher.Indices().size() * sizeof(uint32_t));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ib, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ib, Mesher.Indices().data());
        for (const RopeBatch& b : RopeBatches) {
            const ShaderProgram& p = Rope[b.Color];
            p.Use();
            SetLight(p);
            glUniform3fv(p.Uniform("uAlbedo"), 1, glm::value_ptr(HexLinear(RopeColorHex(b.Color))));
            glUniform3fv(p.Uniform("uTint"), 1, glm::value_ptr(HexLinear(RopePatternTintHex(b.Color))));
            glUniform3fv(p.Uniform("uOutline"), 1, glm::value_ptr(HexLinear(OutlineHex)));
            glDrawElements(GL_TRIANGLES, GLsizei(b.IndexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(b.FirstIndex) * sizeof(uint32_t)));
            Stats.DrawCalls++;
            Stats.Triangles += int(b.IndexCount / 3);
        }
    }

    // Shadows over the ground: blended, never writing depth.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    const glm::vec3 shadowColor = Hex(0x2A2A3A) * 0.6f;
    if (!Ribbons.empty() && !Mesher.Ribbon().empty()) {
        Ribbon.Use();
        glUniformMatrix4fv(Ribbon.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(SceneViewProj));
        glUniform3fv(Ribbon.Uniform("uShadowColor"), 1, glm::value_ptr(shadowColor));
        glBindVertexArray(RibbonVao);
        glBindBuffer(GL_ARRAY_BUFFER, RibbonVbo);
        const GLsizeiptr rb = GLsizeiptr(Mesher.Ribbon().size() * sizeof(RibbonVertex));
        glBufferData(GL_ARRAY_BUFFER, rb, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, rb, Mesher.Ribbon().data());
        for (const RopeMeshRange& r : Ribbons) {
            if (r.RibbonVertexCount < 3) continue;
            glDrawArrays(GL_TRIANGLES, GLint(r.FirstRibbonVertex), GLsizei(r.RibbonVertexCount));
            Stats.DrawCalls++;
        }
    }
    if (!Blobs.empty()) {
        Blob.Use();
        glUniformMatrix4fv(Blob.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(SceneViewProj));
        glUniform3fv(Blob.Uniform("uShadowColor"), 1, glm::value_ptr(shadowColor));
        glBindVertexArray(BlobVao);
        glBindBuffer(GL_ARRAY_BUFFER, BlobVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Blobs.size() * sizeof(glm::vec4)), Blobs.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(Blobs.size()));
        Stats.DrawCalls++;
    }

    if (!Rings.empty()) {
        Ring.Use();
        glUniformMatrix4fv(Ring.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(SceneViewProj));
        glBindVertexArray(RingVao);
        glBindBuffer(GL_ARRAY_BUFFER, RingVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Rings.size() * sizeof(RingInstance)), Rings.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(Rings.size()));
        Stats.DrawCalls++;
    }

    // See-through meshes, back to front.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    Mesh.Use();
    for (const MeshDraw& d : Draws)
        if (d.Alpha < 0.999f) drawMesh(d);
    glDisable(GL_CULL_FACE);

    // Particles: depth-tested against the scene, not writing it.
    glEnable(GL_BLEND);
    if (!Parts3D.empty()) {
        Particle3D.Use();
        glUniformMatrix4fv(Particle3D.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(SceneViewProj));
        glUniform3fv(Particle3D.Uniform("uCamRight"), 1, glm::value_ptr(CamRight));
        glUniform3fv(Particle3D.Uniform("uCamUp"), 1, glm::value_ptr(CamUp));
        glBindVertexArray(PartVao);
        glBindBuffer(GL_ARRAY_BUFFER, PartVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Parts3D.size() * sizeof(ParticleInstance)), Parts3D.data(),
                     GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(Parts3D.size()));
        Stats.DrawCalls++;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, Viewport.x, Viewport.y);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, y0, Viewport.x, std::max(0, y1 - y0));
        glDisable(GL_BLEND);
        if (!scaled) {
            // Same size: a copy, its rows turned back the right way up.
            glDisable(GL_SCISSOR_TEST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, Scene.Fbo);
            glBlitFramebuffer(0, size.y - y0, size.x, size.y - y1, 0, y0, Viewport.x, y1, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        } else {
            // Stretched onto the window, filtered.
            Upscale.Use();
            glUniform1i(Upscale.Uniform("uTex"), 0);
            glUniform2f(Upscale.Uniform("uUvMax"), 1.0f - 0.5f / float(size.x), 1.0f - 0.5f / float(size.y));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, Scene.Color);
            glBindVertexArray(FullVao);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisable(GL_SCISSOR_TEST);
        Stats.DrawCalls++;
    }
    glViewport(0, 0, Viewport.x, Viewport.y);
    glFrontFace(GL_CCW);
}

// Confetti flies over everything, the cards and their backdrop included,
// at the window's resolution.
void Renderer::Impl::RenderConfetti() {
    if (Parts2D.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Particle2D.Use();
    glUniform2f(Particle2D.Uniform("uScreen"), float(Viewport.x), float(Viewport.y));
    glBindVertexArray(PartVao);
    glBindBuffer(GL_ARRAY_BUFFER, PartVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Parts2D.size() * sizeof(ParticleInstance)), Parts2D.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(Parts2D.size()));
    glBindVertexArray(0);
    Stats.DrawCalls++;
}

const ShaderProgram& Renderer::Impl::BoxProgram(int variant) {
    // The general program, every icon in one, only stands in for a variant
    // that did not build, so it is built only then: each program a software
    // renderer builds stays in memory.
    auto general = [this]() -> const ShaderProgram& {
        if (BoxGeneralState == 0) {
            std::string error;
            BoxGeneralState = BoxProg.Build("ui", Shaders::UiBoxVs, Shaders::UiBoxFs, {"SHADOW"}, error) ? 1 : -1;
            if (BoxGeneralState < 0) std::fprintf(stderr, "[warning] %s\n", error.c_str());
        }
        return BoxProg;
    };
    if (variant < 0 || variant >= kBoxVariants) return general();
    if (BoxVariantState[variant] == 0) {
        std::vector<std::string> defines{"ICON " + std::to_string(variant / 2)};
        if (variant % 2) defines.push_back("SHADOW");
        std::string error;
        BoxVariantState[variant] = BoxVariant[variant].Build("ui", Shaders::UiBoxVs, Shaders::UiBoxFs, defines, error)
                                       ? int8_t(1)
                                       : int8_t(-1);
        // The general program draws the same, only slower.
        if (BoxVariantState[variant] < 0) std::fprintf(stderr, "[warning] %s\n", error.c_str());
    }
    return BoxVariantState[variant] > 0 ? BoxVariant[variant] : general();
}

void Renderer::Impl::RenderUi() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::vec2 screen(Viewport);
    if (!Boxes.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, BoxVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Boxes.size() * sizeof(BoxInstance)), Boxes.data(), GL_STREAM_DRAW);
    }
    for (const UiRun& run : UiRuns) {
        if (!run.Text) {
            const ShaderProgram& prog = run.Variant == kFlatBox ? FlatProg : BoxProgram(run.Variant);
            prog.Use();
            glUniform2fv(prog.Uniform("uScreen"), 1, glm::value_ptr(screen));
            glBindVertexArray(BoxVao);
            glBindBuffer(GL_ARRAY_BUFFER, BoxVbo);
            for (GLuint i = 0; i < 6; ++i)
                glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance),
                                      reinterpret_cast<void*>(run.First * sizeof(BoxInstance) + 16 * i));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(run.Count));
            Stats.DrawCalls++;
            continue;
        }
        const UiText& t = Ui->Items[run.First].Text;
        int px = int(std::lround(t.Px));
        const int outline = int(std::lround(t.OutlinePx));
        // A line never spills out of its box (a long level number beside
        // the HUD's buttons): it is set again at the size that fits.
        if (const TextTexture* g = Texts.Get(t.Text, px, t.Bold, 0);
            g && t.Rect.z > 0.0f && float(g->Size.x) > t.Rect.z + 1.0f)
            px = std::max(6, int(std::floor(float(px) * t.Rect.z / float(g->Size.x))));
        Text.Use();
        glUniform2fv(Text.Uniform("uScreen"), 1, glm::value_ptr(screen));
        glUniform1i(Text.Uniform("uTex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(TextVao);
        auto place = [&](const TextTexture& tex, int grow) {
            float x = t.Rect.x;
            if (t.Align == TextAlign::Center) x = t.Rect.x + (t.Rect.z - float(tex.Size.x)) * 0.5f;
            if (t.Align == TextAlign::Right) x = t.Rect.x + t.Rect.z - float(tex.Size.x) + float(grow);
            if (t.Align == TextAlign::Left) x -= float(grow);
            const float y = t.Rect.y + (t.Rect.w - float(tex.Size.y)) * 0.5f;
            return glm::vec4(std::round(x), std::round(y), float(tex.Size.x), float(tex.Size.y));
        };
        if (outline > 0)
            if (const TextTexture* o = Texts.Get(t.Text, px, t.Bold, outline)) {
                glBindTexture(GL_TEXTURE_2D, o->Texture);
                glUniform4fv(Text.Uniform("uRect"), 1, glm::value_ptr(place(*o, outline)));
                glUniform4fv(Text.Uniform("uColor"), 1, glm::value_ptr(t.OutlineColor));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                Stats.DrawCalls++;
            }
        if (t.Solid)
            if (const TextTexture* g = Texts.Get(t.Text, px, t.Bold, 0, true)) {
                glBindTexture(GL_TEXTURE_2D, g->Texture);
                glUniform4fv(Text.Uniform("uRect"), 1, glm::value_ptr(place(*g, 0)));
                glUniform4fv(Text.Uniform("uColor"), 1, glm::value_ptr(t.Color));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                Stats.DrawCalls++;
            }
        if (const TextTexture* g = Texts.Get(t.Text, px, t.Bold, 0)) {
            glBindTexture(GL_TEXTURE_2D, g->Texture);
            glUniform4fv(Text.Uniform("uRect"), 1, glm::value_ptr(place(*g, 0)));
            glUniform4fv(Text.Uniform("uColor"), 1, glm::value_ptr(t.Solid ? t.OutlineColor : t.Color));
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            Stats.DrawCalls++;
        }
    }
    Texts.EndFrame();
    glBindVertexArray(0);
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) {
    size = m_impl->Viewport;
    // Read into the caller's buffer and turn the rows over in place: a
    // screenful is 8 MB at 1080x1920, so no second copy of it is made.
    rgba.resize(size_t(size.x) * size_t(size.y) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t row = size_t(size.x) * 4;
    for (int y = 0, z = size.y - 1; y < z; ++y, --z)
        std::swap_ranges(rgba.begin() + ptrdiff_t(size_t(y) * row), rgba.begin() + ptrdiff_t(size_t(y + 1) * row),
                         rgba.begin() + ptrdiff_t(size_t(z) * row));
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
    return true;
}

}  // namespace Desktop
