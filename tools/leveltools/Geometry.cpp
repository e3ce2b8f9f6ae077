/*
 * Answers plan-view questions of distance, nearest points, crossing and angle with free functions
 * that share no state. The vector products at the top feed the rest, and the segment-to-segment
 * search also uses the point-to-segment distance to check its own answer. A segment of zero length
 * or a zero direction takes its own branch, so it is never divided by.
 */
#include "tools/leveltools/Geometry.h"

#include <algorithm>
#include <cmath>

namespace LevelTools {

double Dot(Vec2 a, Vec2 b) { return a.X * b.X + a.Z * b.Z; }
double Cross(Vec2 a, Vec2 b) { return a.X * b.Z - a.Z * b.X; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
double Distance(Vec2 a, Vec2 b) { return Length(a - b); }

Vec2 Normalised(Vec2 a) {
    const double len = Length(a);
    if (len <= 0.0) {
        return {0.0, 0.0};
    }
    return a * (1.0 / len);
}

// Projects p onto the line through a and b and clamps the foot to the segment. For p (3, 1), a (0,
// 0), b (2, 0), t is 6 / 4 = 1.5, cut to 1, so the distance is measured to b.
double PointSegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = Dot(ab, ab);
    double t = 0.0;
    if (len2 > 0.0) {
        t = std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0);
    }
    return Distance(p, a + ab * t);
}

SegmentClosest ClosestSegmentSegment(Vec2 p0, Vec2 p1, Vec2 q0, Vec2 q1) {
    // Closest points of two segments, degenerate segments included.
    const Vec2 d1 = p1 - p0;
    const Vec2 d2 = q1 - q0;
    const Vec2 r = p0 - q0;
    const double a = Dot(d1, d1);
    const double e = Dot(d2, d2);
    const double f = Dot(d2, r);
    // Compared with squared lengths, so a segment shorter than about 1e-9 counts as a point.
    constexpr double tiny = 1e-18;
    double s = 0.0;
    double t = 0.0;
    if (a <= tiny && e <= tiny) {
        s = 0.0;
        t = 0.0;
    } else if (a <= tiny) {
        s = 0.0;
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = Dot(d1, r);
        if (e <= tiny) {
            t = 0.0;
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = Dot(d1, d2);
            const double denom = a * e - b * b;
            // The determinant is a * e times the squared sine of the angle between the segments,
            // so scaling by a * e makes this a test of angle, whatever their lengths.
            if (denom > tiny * a * e) {
                s = std::clamp((b * f - c * e) / denom, 0.0, 1.0);
            } else {
                s = 0.0;
            }
            t = (b * s + f) / e;
            // Once t is pinned to an end of the second segment, the old s no longer belongs to it
            // and is solved again for that end.
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    SegmentClosest out;
    out.S = s;
    out.T = t;
    out.Distance = Distance(p0 + d1 * s, q0 + d2 * t);
    // Parallel segments: the formula above picks one end; check the four end
    // projections as well so that the distance is exact.
    const double ends[4] = {PointSegmentDistance(p0, q0, q1), PointSegmentDistance(p1, q0, q1),
                            PointSegmentDistance(q0, p0, p1), PointSegmentDistance(q1, p0, p1)};
    for (int i = 0; i < 4; ++i) {
        if (ends[i] < out.Distance - 1e-12) {
            out.Distance = ends[i];
            if (i == 0) {
                out.S = 0.0;
            } else if (i == 1) {
                out.S = 1.0;
            } else if (a > tiny) {
                const Vec2 q = i == 2 ? q0 : q1;
                out.S = std::clamp(Dot(q - p0, d1) / a, 0.0, 1.0);
            }
        }
    }
    return out;
}

std::optional<Vec2> SegmentCrossing(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
    const Vec2 da = a1 - a0;
    const Vec2 db = b1 - b0;
    const double denom = Cross(da, db);
    if (std::fabs(denom) < 1e-12) {
        return std::nullopt;
    }
    // Solves a0 + da * s = b0 + db * t. For (0, 0)-(2, 0) and (1, -1)-(1, 1), denom is 4 and both
    // numerators are 2, so both halves meet at (1, 0).
    const double s = Cross(b0 - a0, db) / denom;
    const double t = Cross(b0 - a0, da) / denom;
    constexpr double eps = 1e-9;
    if (s <= eps || s >= 1.0 - eps || t <= eps || t >= 1.0 - eps) {
        return std::nullopt;
    }
    return a0 + da * s;
}

double AngleDegrees(Vec2 u, Vec2 v) {
    const double lu = Length(u);
    const double lv = Length(v);
    if (lu <= 0.0 || lv <= 0.0) {
        return 0.0;
    }
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const double c = std::clamp(Dot(u, v) / (lu * lv), -1.0, 1.0);
    return std::acos(c) * 180.0 / 3.14159265358979323846;
}

double AcuteAngleDegrees(Vec2 u, Vec2 v) {
    const double a = AngleDegrees(u, v);
    return a > 90.0 ? 180.0 - a : a;
}

}  // namespace LevelTools
