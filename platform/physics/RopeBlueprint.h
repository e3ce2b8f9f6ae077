#pragma once
// The description a rope actor is built from: per-particle arrays, one entry per particle,
// in rope order (the fields of a saved rope state), plus optional element rest lengths.

#include <string>
#include <vector>

#include "platform/physics/Types.h"

namespace RopeSim {

struct RopeBlueprint {
    // Required.
    std::vector<glm::vec3> Positions;
    // Optional: empty, or exactly one entry per particle.
    std::vector<glm::vec4> RestPositions;      // xyz give element rest lengths when RestLengths is empty
    std::vector<glm::quat> Orientations;       // carried, not simulated (the rope has no twist)
    std::vector<glm::quat> RestOrientations;   // carried, not simulated
    std::vector<glm::vec3> Velocities;         // default zero
    std::vector<glm::vec3> AngularVelocities;  // carried, not simulated
    std::vector<float> InvMasses;              // default 1; 0 = kinematic, held where it is
    std::vector<float> InvRotationalMasses;    // carried, not simulated
    std::vector<int32_t> Phases;               // collision group + flags, default group 0
    std::vector<glm::vec3> PrincipalRadii;     // x is the particle's radius; required
    std::vector<glm::vec4> Colors;             // default white
    // Optional: empty, or one entry per element (particle count - 1). Takes precedence over
    // RestPositions; without either the element rest lengths are the spacing of Positions.
    std::vector<float> RestLengths;

    int ParticleCount() const { return static_cast<int>(Positions.size()); }
};

// Checks a blueprint the way AddRope does; empty string = valid, else what is wrong.
std::string ValidateBlueprint(const RopeBlueprint& blueprint, float maxCoordinate = 1000.0f);

// Element rest lengths the blueprint stands for (see RestLengths above); empty if invalid.
std::vector<float> BlueprintRestLengths(const RopeBlueprint& blueprint);

// A rope of `count` particles laid along the polyline `path`, evenly spaced by arc length,
// with total rest length `restLength` (<= 0: the polyline's length).
RopeBlueprint MakePolylineRope(const std::vector<glm::vec3>& path, int count, float radius, float restLength,
                               int32_t phase, glm::vec4 color);

}  // namespace RopeSim
