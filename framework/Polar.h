#pragma once
// A point given by its distance and angle around a center: placing things on
// a circle (effects around a target, items on a wheel).
#include <glm/glm.hpp>

struct Polar {
    // The single-precision values of pi/180 and 180/pi.
    static constexpr float rad = 0.01745329238474369f;  // degrees to radians
    static constexpr float ang = 57.2957763671875f;     // radians to degrees

    glm::vec2 center{0.0f};
    float radius = 0.0f;
    float angle = 0.0f;  // degrees

    Polar() = default;
    // The polar form of point seen from center: angle from +x, counter-clockwise.
    Polar(const glm::vec2& center, const glm::vec2& point);
    Polar(const glm::vec2& center, float radius, float angle);

    // Angle measured from +x counter-clockwise.
    glm::vec2 ToVector2() const;
    // Angle measured from +y clockwise (a clock face).
    glm::vec2 ToVector2Start() const;
};
