/*
 * Builds the built-in shapes on the CPU, uploads them to OpenGL and hands them out by name.
 * BuildShape makes the round shapes by passing a side profile to Lathe, and the cube and plane
 * directly; it then measures the bounds. Init uploads each shape once, Get looks them up and the
 * destructor deletes the GL objects. Init, and the destructor once meshes exist, need the GL
 * context to be current.
 */
#include "platform/desktop/MeshLibrary.h"

#include <cmath>

#include "platform/Log.h"

namespace Desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

struct ProfilePoint {
    float R, Y;    // radius and height
    float Nr, Ny;  // normal in the (radial, up) plane
};

// Revolves strips between consecutive profile points around y. A hard edge is
// two points at the same place with different normals; a pole has radius 0.
void Lathe(MeshData& d, const std::vector<ProfilePoint>& profile, int sides) {
    // The profile has to run from bottom to top along the outside, because the index order below
    // derives the outward side from that direction.
    for (size_t p = 0; p + 1 < profile.size(); ++p) {
        const ProfilePoint& a = profile[p];
        const ProfilePoint& b = profile[p + 1];
        if (a.R == b.R && a.Y == b.Y) continue;  // a hard edge: no strip
        const uint32_t base = uint32_t(d.Vertices.size());
        // The last column repeats the first at the full turn, so a strip has sides + 1 columns: 24
        // sides give 50 vertices and 144 indices.
        for (int s = 0; s <= sides; ++s) {
            const float ang = 2.0f * kPi * float(s) / float(sides);
            const float c = std::cos(ang), sn = std::sin(ang);
            // Strips share no vertices. A joint looks smooth when both strips use the same normal
            // there, and sharp when the normals differ.
            for (const ProfilePoint* q : {&a, &b}) {
                glm::vec3 n(q->Nr * c, q->Ny, q->Nr * sn);
                d.Vertices.push_back({{q->R * c, q->Y, q->R * sn}, glm::normalize(n)});
            }
        }
        for (uint32_t s = 0; s < uint32_t(sides); ++s) {
            const uint32_t i = base + s * 2;
            // i and i + 1 are the lower and upper point of one column, i + 2 and i + 3 those of
            // the next. At a pole one of the two triangles has no area, which is harmless.
            d.Indices.insert(d.Indices.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
        }
    }
}

// Gives each face its own four vertices, 24 in all, since a shared corner could hold just one of
// its three normals.
void Box(MeshData& d) {
    const glm::vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& f : n) {
        // The helper axis must not be parallel to the face normal, or the cross product below
        // would be zero and the face would collapse.
        const glm::vec3 u = std::abs(f.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 v = glm::cross(f, u);
        const uint32_t base = uint32_t(d.Vertices.size());
        for (int k = 0; k < 4; ++k) {
            // The corners go round the edge of the face, (-,-), (+,-), (+,+), (-,+), so both
            // triangles can fan out from corner 0.
            const float su = (k == 1 || k == 2) ? 0.5f : -0.5f;
            const float sv = (k >= 2) ? 0.5f : -0.5f;
            d.Vertices.push_back({f * 0.5f + u * su + v * sv, f});
        }
        // Wind counter-clockwise seen from outside.
        const glm::vec3 p0 = d.Vertices[base].Position, p1 = d.Vertices[base + 1].Position,
                        p2 = d.Vertices[base + 2].Position;
        if (glm::dot(glm::cross(p1 - p0, p2 - p0), f) > 0)
            d.Indices.insert(d.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            d.Indices.insert(d.Indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

// Samples an arc with both ends included, so steps + 1 points. Angle 0 points outward and a
// quarter turn points up; the normals point away from the arc's centre, which rOffset moves off
// the axis.
std::vector<ProfilePoint> Arc(float cy, float r, float a0, float a1, int steps, float rOffset = 0.0f) {
    std::vector<ProfilePoint> out;
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / float(steps);
        out.push_back({rOffset + r * std::cos(a), cy + r * std::sin(a), std::cos(a), std::sin(a)});
    }
    return out;
}

void Append(std::vector<ProfilePoint>& a, const std::vector<ProfilePoint>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace

MeshData BuildShape(const std::string& name) {
    MeshData d;
    if (name == "cube") {
        Box(d);
    } else if (name == "sphere") {
        Lathe(d, Arc(0.0f, 0.5f, -0.5f * kPi, 0.5f * kPi, 12), 24);
    } else if (name == "cylinder") {
        // The rim points appear twice, once with the cap's normal and once with the wall's, to
        // keep the edges sharp.
        Lathe(d, {{0, -1, 0, -1}, {0.5f, -1, 0, -1}, {0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}, {0.5f, 1, 0, 1}, {0, 1, 0, 1}},
              24);
    } else if (name == "capsule") {
        auto p = Arc(-0.5f, 0.5f, -0.5f * kPi, 0.0f, 6);
        // The first arc ends at y -0.5 and this one starts at 0.5 with the same radius and normal,
        // so Lathe's strip between them becomes the straight wall.
        Append(p, Arc(0.5f, 0.5f, 0.0f, 0.5f * kPi, 6));
        Lathe(d, p, 24);
    } else if (name == "plane") {
        for (int k = 0; k < 4; ++k)
            d.Vertices.push_back({{(k == 1 || k == 2) ? 5.0f : -5.0f, 0.0f, (k >= 2) ? 5.0f : -5.0f}, {0, 1, 0}});
        // Corners 0, 1, 2 in that order would face down; swapping the last two turns the plane
        // towards +y.
        d.Indices = {0, 2, 1, 0, 3, 2};
    } else if (name == "rod") {
        const float r = 0.085f, h = 1.25f;
        std::vector<ProfilePoint> p = {{r, 0.0f, 1, 0}, {r, h - r * 0.6f, 1, 0}};
        // The rounding has radius 0.051 around a centre 0.034 off the axis, at height 1.199. It
        // meets the wall at 0.085 and the top at 1.25, and the next point closes the flat middle.
        // The bottom has no cap.
        Append(p, Arc(h - r * 0.6f, r * 0.6f, 0.0f, 0.5f * kPi, 2, r * 0.4f));
        p.push_back({0.0f, h, 0, 1});
        Lathe(d, p, 16);
    } else if (name == "handle") {
        const float r = 0.26f, hh = 0.15f, b = 0.04f, s = 0.70710678f;
        Lathe(d,
              {{0, -hh, 0, -1},
               {r - b, -hh, 0, -1},
               {r - b, -hh, s, -s},
               {r, -hh + b, s, -s},
               {r, -hh + b, 1, 0},
               {r, hh - b, 1, 0},
               {r, hh - b, s, s},
               {r - b, hh, s, s},
               {r - b, hh, 0, 1},
               {0, hh, 0, 1}},
              20);
    } else {
        // Leaves before the bounds are computed, so an unknown name keeps zero bounds, not the
        // inverted start values below.
        return d;
    }
    d.BoundsMin = glm::vec3(1e9f);
    d.BoundsMax = glm::vec3(-1e9f);
    for (const auto& v : d.Vertices) {
        d.BoundsMin = glm::min(d.BoundsMin, v.Position);
        d.BoundsMax = glm::max(d.BoundsMax, v.Position);
    }
    return d;
}

MeshLibrary::~MeshLibrary() {
    for (auto& [name, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.Vao);
        glDeleteBuffers(1, &m.Vbo);
        glDeleteBuffers(1, &m.Ibo);
    }
}

void MeshLibrary::Init() {
    // These names must match the branches in BuildShape; one without a branch would be stored as
    // an empty mesh.
    for (const char* n : {"cube", "sphere", "cylinder", "capsule", "plane", "rod", "handle"})
        m_meshes[n] = Upload(BuildShape(n));
}

GpuMesh MeshLibrary::Upload(const MeshData& d) {
    GpuMesh m;
    glGenVertexArrays(1, &m.Vao);
    glGenBuffers(1, &m.Vbo);
    glGenBuffers(1, &m.Ibo);
    glBindVertexArray(m.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.Vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.Vertices.size() * sizeof(MeshVertex)), d.Vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array object records this binding, so it has to be made while the object is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.Ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.Indices.size() * sizeof(uint32_t)), d.Indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // The normal starts after the three floats of the position, 12 bytes into the vertex.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(12));
    glBindVertexArray(0);
    m.IndexCount = GLsizei(d.Indices.size());
    m.BoundsMin = d.BoundsMin;
    m.BoundsMax = d.BoundsMax;
    return m;
}

const GpuMesh& MeshLibrary::Get(const std::string& name) {
    auto it = m_meshes.find(name);
    if (it != m_meshes.end()) return it->second;
    if (!m_warned[name]) {
        m_warned[name] = true;
        Engine::Log::Warning("no built-in mesh named \"" + name + "\"; drawing a cube");
    }
    // The cube must already have been uploaded by Init; otherwise this lookup inserts an entry
    // with zero handles. References into the map stay valid when other entries are added.
    return m_meshes["cube"];
}

}  // namespace Desktop
