#pragma once
// The built-in shapes a MeshRenderer can name, built once at start-up:
//   cube      1 x 1 x 1, centred
//   sphere    diameter 1, centred
//   cylinder  radius 0.5, height 2 (y -1..1), flat caps
//   capsule   radius 0.5, height 2 (y -1..1), round ends
//   plane     10 x 10 in x-z, facing +y
//   rod       the game's rod: radius 0.085, height 1.25 from y 0, rounded top
//   handle    the game's spool: radius 0.26, height 0.30 centred, 45 degree bevels
// An unknown name draws as a cube and is reported once.
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/desktop/Gl.h"

namespace Desktop {

struct MeshVertex {
    glm::vec3 Position;
    glm::vec3 Normal;
};

struct MeshData {
    std::vector<MeshVertex> Vertices;
    std::vector<uint32_t> Indices;
    glm::vec3 BoundsMin{0.0f}, BoundsMax{0.0f};
};

// CPU geometry of a built-in shape (empty for an unknown name).
MeshData BuildShape(const std::string& name);

struct GpuMesh {
    GLuint Vao = 0, Vbo = 0, Ibo = 0;
    GLsizei IndexCount = 0;
    glm::vec3 BoundsMin{0.0f}, BoundsMax{0.0f};
};

class MeshLibrary {
public:
    ~MeshLibrary();
    void Init();
    const GpuMesh& Get(const std::string& name);

private:
    GpuMesh Upload(const MeshData& d);
    std::map<std::string, GpuMesh> m_meshes;
    std::map<std::string, bool> m_warned;
};

}  // namespace Desktop
