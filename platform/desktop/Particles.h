#pragma once
// Cosmetic particles for the engine's ParticleEffect components. Nothing is
// stored from frame to frame: every particle is a closed-form function of the
// effect's parameters, a seed from the effect and the game time since it was
// played, so a paused game freezes them and a screenshot run is repeatable.
// Styles: "sparks": a burst with gravity and drag; "burst" (also "match"):
// a matched rope flying apart, its pieces born along the line where the rope
// lay (Line) in its colour and pattern tint, with a few emblem-shaped pieces;
// "dust": a few slow puffs; "ring": a ring spreading on the ground;
// "confetti": pieces falling over the whole screen. Unknown styles are sparks.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Desktop {

struct ParticleInstance {
    glm::vec4 PosSize;  // world position (or pixels) and half size
    glm::vec4 Color;    // sRGB, straight alpha
    glm::vec4 Shape;    // angle, x scale, aspect, round (1 disc, 0 square)
};

struct ParticleEmitter {
    std::string Style;
    glm::vec4 Color{1.0f};
    glm::vec3 Position{0.0f};
    float Duration = 1.0f;
    int Count = 30;
    bool Looping = false;
    double Age = 0.0;  // seconds of game time since it was played
    uint32_t Seed = 1;
    // "burst": where the rope lay when the effect started (empty: Position).
    std::span<const glm::vec3> Line;
    glm::vec4 Tint{1.0f};  // "burst": the rope pattern's light colour
    int Emblem = 0;        // "burst": 0 bars, 1 dots, 2 ring (the handle emblem's shape)
};

struct ParticleScreen {
    glm::vec2 Size{1080.0f, 1920.0f};
    float PixelsPerDp = 3.0f;
    glm::vec4 Palette[5]{};  // confetti colours
    int ConfettiCap = 120;
};

// Appends the particles an emitter shows at its age; false when it shows none.
bool EmitParticles(const ParticleEmitter& e, const ParticleScreen& screen, std::vector<ParticleInstance>& world,
                   std::vector<ParticleInstance>& onScreen);

}  // namespace Desktop
