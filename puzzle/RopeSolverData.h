#pragma once
// The saved particle state of one rope: parallel per-particle arrays, one element per particle.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace Knotwork {

struct RopeSolverData {
    std::vector<glm::vec3> Positions;
    std::vector<glm::vec4> RestPositions;
    std::vector<glm::quat> Orientations;
    std::vector<glm::quat> RestOrientations;
    std::vector<glm::vec3> Velocities;
    std::vector<glm::vec3> AngularVelocities;
    std::vector<float> InvMasses;
    std::vector<float> InvRotationalMasses;
    std::vector<int32_t> Phases;
    std::vector<glm::vec3> PrincipalRadii;
    std::vector<glm::vec4> Colors;

    int ParticleCount() const { return static_cast<int>(Positions.size()); }
    // Empty when every array is empty or has one entry per particle; else what differs.
    std::string CheckLengths() const;
    // Reads the record from JSON (the field names above); false with a reason on bad input.
    static bool FromJson(const nlohmann::json& j, RopeSolverData& out, std::string& error);
};

}  // namespace Knotwork
