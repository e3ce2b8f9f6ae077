#pragma once
// Renderer data for a rope: a smooth centre line through its particles (centripetal
// Catmull-Rom) with rotation-minimising frames, ready to extrude a tube along. Headless: a front
// end turns these into a mesh; the solver never calls this.

#include <span>
#include <vector>

#include "platform/physics/Solver.h"

namespace RopeSim {

struct TubeFrame {
    glm::vec3 Position{0.0f};
    glm::vec3 Tangent{1.0f, 0.0f, 0.0f};   // unit, along the rope
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};    // unit, perpendicular to Tangent
    glm::vec3 Binormal{0.0f, 0.0f, 1.0f};  // Tangent x Normal
    float Radius = 0.0f;
};

// Centre line through `points` (coincident neighbours are merged), `samplesPerSegment` frames
// per segment plus the last point. Frames twist as little as possible (double reflection).
void BuildCenterLine(std::span<const glm::vec3> points, std::span<const float> radii, int samplesPerSegment,
                     std::vector<TubeFrame>& out);

// The same for one rope of the solver, over its active (not consumed) particles.
void BuildRopeCenterLine(const Solver& solver, ActorId rope, int samplesPerSegment, std::vector<TubeFrame>& out);

// Rings of `sides` vertices around each frame, triangles between consecutive rings.
void ExtrudeTube(std::span<const TubeFrame> frames, int sides, std::vector<glm::vec3>& positions,
                 std::vector<glm::vec3>& normals, std::vector<uint32_t>& indices);

}  // namespace RopeSim
