#pragma once
// Plan-view geometry of the level tools: points on the ground plane (x, z) in
// world units, and the few distance and crossing tests the stage model needs.
#include <optional>

namespace LevelTools {

struct Vec2 {
    double X = 0.0;
    double Z = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.X + b.X, a.Z + b.Z}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.X - b.X, a.Z - b.Z}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.X * s, a.Z * s}; }

double Dot(Vec2 a, Vec2 b);
double Cross(Vec2 a, Vec2 b);
double Length(Vec2 a);
double Distance(Vec2 a, Vec2 b);
// Unit vector, or (0, 0) for a zero vector.
Vec2 Normalised(Vec2 a);

double PointSegmentDistance(Vec2 p, Vec2 a, Vec2 b);

// Closest points of segments [p0, p1] and [q0, q1]: parameters s, t in [0, 1]
// and their distance.
struct SegmentClosest {
    double S = 0.0;
    double T = 0.0;
    double Distance = 0.0;
};
SegmentClosest ClosestSegmentSegment(Vec2 p0, Vec2 p1, Vec2 q0, Vec2 q1);

// Proper crossing of two segments (interiors cross; touching ends or parallel
// overlaps are not crossings). Gives the crossing point.
std::optional<Vec2> SegmentCrossing(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1);

// Acute angle in degrees (0 to 90) between two directions.
double AcuteAngleDegrees(Vec2 u, Vec2 v);
// Angle in degrees (0 to 180) between two directions.
double AngleDegrees(Vec2 u, Vec2 v);

}  // namespace LevelTools
