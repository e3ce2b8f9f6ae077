/*
 * Decides whether two stages are the same puzzle after a turn, a shift and possibly a mirroring,
 * with at most one rope length changed. SamePuzzle derives candidate angles from one anchor rod,
 * MapRods tests whether a candidate carries all rods onto rods, and LengthsApart then compares the
 * stacks under that mapping. The first candidate that passes both wins.
 */
#include "tools/leveltools/StageIdentity.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/leveltools/Geometry.h"

namespace LevelTools {

namespace {

// Needs at least one rod, which SamePuzzle ensures before calling. A rigid motion carries centre
// to centre, so matching the centres settles the shift and leaves only the angle and the mirroring
// open.
Vec2 Centroid(const std::vector<Vec2>& rods) {
    Vec2 c;
    for (const Vec2& p : rods) {
        c = c + p;
    }
    return c * (1.0 / static_cast<double>(rods.size()));
}

// Rods of a carried onto rods of b, or empty when some rod lands on no rod.
std::vector<int> MapRods(const std::vector<Vec2>& a, const std::vector<Vec2>& b, Vec2 ca, Vec2 cb, double angle,
                         bool mirror) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::vector<int> map(a.size(), -1);
    std::vector<bool> taken(b.size(), false);
    for (std::size_t i = 0; i < a.size(); ++i) {
        Vec2 p = a[i] - ca;
        if (mirror) {
            p.X = -p.X;
        }
        // Turns about a's centre, then moves to b's centre. At 90 degrees an offset of (1, 0)
        // becomes (0, 1).
        const Vec2 q{c * p.X - s * p.Z + cb.X, s * p.X + c * p.Z + cb.Z};
        for (std::size_t j = 0; j < b.size(); ++j) {
            // A rod of b is used once, so two rods of a cannot land on the same one.
            if (!taken[j] && Distance(q, b[j]) < StageIdentity::PositionTolerance) {
                map[i] = static_cast<int>(j);
                taken[j] = true;
                break;
            }
        }
        if (map[i] < 0) {
            return {};
        }
    }
    return map;
}

// Lengths that differ under the rod map, or -1 when the stacks do not correspond.
int LengthsApart(const Stage& a, const Stage& b, const std::vector<int>& rodMap) {
    // The pairing is kept in both directions to make it one to one. If a stack {1,2} meets {5,5},
    // rope 1 pairs with 5, and rope 2 then fails because 5 is already taken.
    std::vector<int> ropeMap(a.Ropes.size(), -1);
    std::vector<int> back(b.Ropes.size(), -1);
    for (std::size_t r = 0; r < a.Stacks.size(); ++r) {
        const auto& sa = a.Stacks[r];
        const auto& sb = b.Stacks[static_cast<std::size_t>(rodMap[r])];
        if (sa.size() != sb.size()) {
            return -1;
        }
        // Ends are compared level by level from the bottom, so the same ropes in another order do
        // not correspond.
        for (std::size_t k = 0; k < sa.size(); ++k) {
            const int ia = a.RopeIndex(sa[k]);
            const int ib = b.RopeIndex(sb[k]);
            if (ia < 0 || ib < 0) {
                return -1;
            }
            if (ropeMap[ia] < 0 && back[ib] < 0) {
                ropeMap[ia] = ib;
                back[ib] = ia;
            } else if (ropeMap[ia] != ib || back[ib] != ia) {
                return -1;
            }
        }
    }
    int apart = 0;
    for (std::size_t i = 0; i < a.Ropes.size(); ++i) {
        // A rope with no end on any rod was never paired, so its length has nothing to be compared
        // with.
        if (ropeMap[i] < 0) {
            return -1;
        }
        if (std::fabs(a.Ropes[i].Length - b.Ropes[static_cast<std::size_t>(ropeMap[i])].Length) >
            StageIdentity::LengthTolerance) {
            ++apart;
        }
    }
    return apart;
}

}  // namespace

bool StageIdentity::SamePuzzle(const Stage& a, const Stage& b, std::string* why) {
    if (a.Rods.size() != b.Rods.size() || a.Ropes.size() != b.Ropes.size() || a.Rods.empty()) {
        return false;
    }
    const Vec2 ca = Centroid(a.Rods);
    const Vec2 cb = Centroid(b.Rods);
    // Anchor the motion on a's rod farthest from its centre: it must land on a rod of b at the
    // same distance from b's centre, which fixes the angle.
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < a.Rods.size(); ++i) {
        if (Distance(a.Rods[i], ca) > Distance(a.Rods[anchor], ca)) {
            anchor = i;
        }
    }
    // The farthest rod gives the steadiest angle, since a given position error turns it least.
    const double ra = Distance(a.Rods[anchor], ca);
    for (int mirror = 0; mirror < 2; ++mirror) {
        // Mirrored in the same way as in MapRods, or the angle would not fit the mapping tested
        // there.
        Vec2 pa = a.Rods[anchor] - ca;
        if (mirror) {
            pa.X = -pa.X;
        }
        // Each rod of b at a matching distance gives another angle. A square of four rods yields
        // four angles, each with and without mirroring, and the stacks may agree under just one of
        // them, so a failed candidate does not end the search.
        for (std::size_t j = 0; j < b.Rods.size(); ++j) {
            const Vec2 pb = b.Rods[j] - cb;
            if (std::fabs(Length(pb) - ra) > PositionTolerance) {
                continue;
            }
            // With all rods at the centre, as for a single rod, there is no direction to measure
            // and any angle would do.
            const double angle = ra < 1e-9 ? 0.0 : std::atan2(pb.Z, pb.X) - std::atan2(pa.Z, pa.X);
            const std::vector<int> map = MapRods(a.Rods, b.Rods, ca, cb, angle, mirror != 0);
            if (map.empty()) {
                continue;
            }
            const int apart = LengthsApart(a, b, map);
            if (apart >= 0 && apart <= 1) {
                // The explanation is written only on a match; otherwise the caller's string stays
                // as it was.
                if (why) {
                    char text[128];
                    // Adding 720 before the remainder keeps the printed angle from being negative:
                    // -90 becomes 630 and then 270.
                    std::snprintf(text, sizeof text, "turned %.0f degrees%s, %d rope length%s apart",
                                  std::fmod(angle * 180.0 / 3.14159265358979323846 + 720.0, 360.0),
                                  mirror ? " and mirrored" : "", apart, apart == 1 ? "" : "s");
                    *why = text;
                }
                return true;
            }
        }
    }
    return false;
}

}  // namespace LevelTools
