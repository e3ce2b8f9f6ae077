#pragma once
// Builds the triangles of rope tubes on the CPU from their centre lines: a
// centripetal Catmull-Rom curve through the particles (free of cusps even
// when particle spacing changes as a rope slides through a handle), frames by
// double reflection (rotation minimising) seeded from the previous frame's so
// patterns do not swim, rings sized for a half-pixel silhouette error, and
// rounded caps at both ends. Also builds each rope's soft shadow ribbon.
// Pure CPU, no GL: the renderer uploads what this produces.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace Desktop {

struct RopeVertex {
    glm::vec3 Position;
    uint32_t Normal;   // GL_INT_2_10_10_10_REV, normalised
    uint32_t Tangent;  // GL_INT_2_10_10_10_REV, normalised
    float U;           // material length in rope diameters
    float V;           // angle around the rope / 2 pi
};
static_assert(sizeof(RopeVertex) == 28);

struct RibbonVertex {
    glm::vec3 Position;
    float Across;  // -1 .. 1 across the ribbon
};

struct RopeShape {
    uint64_t Key = 0;                   // stable per rope: keeps its frames from frame to frame
    std::span<const glm::vec3> Points;  // particles, first to last
    float Radius = 0.06f;
    float RestSpacing = 0.1f;      // material length between particles (world units)
    float MaterialStart = 0.0f;    // material length before the first point (world units)
    float RadiusPx = 10.0f;        // on-screen radius, picks the number of sides
    float PixelsPerUnit = 100.0f;  // on-screen scale, picks samples per span
};

struct RopeLod {
    int MaxSides = 12;
    int MaxSamplesPerSpan = 3;
};

// Sides around the ring for an on-screen radius (0.5 px silhouette error).
int RopeSidesFor(float radiusPx, int maxSides);

struct RopeMeshRange {
    uint32_t FirstIndex = 0, IndexCount = 0;
    uint32_t FirstRibbonVertex = 0, RibbonVertexCount = 0;
};

class RopeMesher {
public:
    // Clears the output for a new frame.
    void Begin();
    // Appends one rope; returns where its triangles and ribbon landed.
    RopeMeshRange Add(const RopeShape& rope, const RopeLod& lod, const glm::vec3& lightDir);
    // Appends a straight shadow strip on the ground from a to b (a rod's
    // cast shadow), drawn with the rope ribbons.
    RopeMeshRange AddShadowStrip(const glm::vec3& a, const glm::vec3& b, float halfWidth);
    // Forgets frame seeds of ropes not added since Begin.
    void End();

    const std::vector<RopeVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    // Shadow ribbons and strips as triangles (three vertices each).
    const std::vector<RibbonVertex>& Ribbon() const { return m_ribbon; }
    // The smoothed centre line of the last rope added (for effects and tests).
    const std::vector<glm::vec3>& LastCenterLine() const { return m_center; }

private:
    std::vector<RopeVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<RibbonVertex> m_ribbon;
    void AddRibbon(float radius, const glm::vec3& lightDir);
    void Quad(const RibbonVertex& a0, const RibbonVertex& a1, const RibbonVertex& b0, const RibbonVertex& b1);

    std::vector<glm::vec3> m_points, m_center, m_tangent, m_normal, m_ground, m_across;
    std::vector<float> m_halfWidth;
    std::vector<float> m_u;
    std::map<uint64_t, glm::vec3> m_seed;
    std::map<uint64_t, bool> m_seen;
};

}  // namespace Desktop
