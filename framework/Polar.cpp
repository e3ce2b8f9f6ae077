/*
 * Converts between points and center, radius and angle, going through radians for the
 * trigonometric calls.
 */
#include "framework/Polar.h"

#include <cmath>

Polar::Polar(const glm::vec2& c, const glm::vec2& point) : center(c) {
    const glm::vec2 d = point - c;
    radius = glm::length(d);
    // Lies between -180 and 180; a point equal to the center gives 0.
    angle = std::atan2(d.y, d.x) * ang;
}

Polar::Polar(const glm::vec2& c, float r, float a) : center(c), radius(r), angle(a) {}

glm::vec2 Polar::ToVector2() const {
    const float a = angle * rad;
    return center + radius * glm::vec2(std::cos(a), std::sin(a));
}

glm::vec2 Polar::ToVector2Start() const {
    const float a = angle * rad;
    return center + radius * glm::vec2(std::sin(a), std::cos(a));
}
