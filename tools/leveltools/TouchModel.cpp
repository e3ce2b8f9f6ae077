/*
 * Contact verdicts are computed on demand and kept in a flat table. PairVerdict turns its
 * arguments into a table index and calls Compute for an empty slot. Compute lays the other rope
 * out as capsules through ChordShape or FoldShape, then asks FirstContact how far along the
 * waiting pair's fold the first contact lies and compares that with the fold's reach. The rods,
 * lengths and parameters must stay as constructed, since stored verdicts are not recomputed.
 */
#include "tools/leveltools/TouchModel.h"

#include <algorithm>
#include <cmath>

namespace LevelTools {

const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Free: return "free";
        case Verdict::Uncertain: return "uncertain";
        case Verdict::Touching: return "touching";
    }
    return "free";
}

TouchModel::TouchModel(std::vector<Vec2> rods, std::vector<double> lengths, ModelParams params)
    : m_rods(std::move(rods)), m_lengths(std::move(lengths)), m_params(params) {
    m_rodCount = static_cast<int>(m_rods.size());
    m_ropeCount = static_cast<int>(m_lengths.size());
    // A fold is a rod plus a source, with one extra source value for NoRod; the other rope is
    // either a chord between two rods or such a fold. Four rods give 4 * 5 = 20 folds and 16 + 20
    // = 36 other configurations. The table starts at 0, which no Verdict uses, to mean not yet
    // computed.
    m_foldConfigs = m_rodCount * (m_rodCount + 1);
    m_otherConfigs = m_rodCount * m_rodCount + m_foldConfigs;
    m_cache.assign(static_cast<std::size_t>(m_ropeCount) * m_foldConfigs * m_ropeCount * m_otherConfigs, 0);
}

// Half of the rope left after both handle climbs, scaled by Kappa, and 0 for a rope shorter than
// the climbs. A known source also caps it at FoldShare of the rod distance. With Kappa 1, length 5
// and climb 0.5 the free reach is 2; rods 3 apart with FoldShare 0.5 cut it to 1.5.
double TouchModel::FoldReach(int rope, int x, int source) const {
    const double free = std::max(0.0, m_params.Kappa * (m_lengths[rope] - 2.0 * m_params.HandleClimb) / 2.0);
    if (source == NoRod || source == x) {
        return free;
    }
    return std::min(free, m_params.FoldShare * Distance(m_rods[x], m_rods[source]));
}

bool TouchModel::Grazes(int a, int b) const {
    for (int g = 0; g < m_rodCount; ++g) {
        if (g != a && g != b && PointSegmentDistance(m_rods[g], m_rods[a], m_rods[b]) < m_params.GrazeDistance) {
            return true;
        }
    }
    return false;
}

// The rods must differ, as the chord's direction is needed. The capsules have no radius; with k
// grazed rods there are 4k of them, two from the first rod, four between neighbouring layers and
// two to the last.
void TouchModel::ChordShape(int r0, int r1, std::vector<Capsule>& out) const {
    const Vec2 a = m_rods[r0];
    const Vec2 b = m_rods[r1];
    const Vec2 dir = Normalised(b - a);
    const Vec2 normal{-dir.Z, dir.X};
    // Grazed rods in order along the chord; each adds a layer of two detour
    // points, and every point of one layer joins every point of the next, so
    // that every choice of sides is covered.
    std::vector<std::pair<double, int>> grazed;
    for (int g = 0; g < m_rodCount; ++g) {
        if (g != r0 && g != r1 && PointSegmentDistance(m_rods[g], a, b) < m_params.GrazeDistance) {
            grazed.push_back({Dot(m_rods[g] - a, dir), g});
        }
    }
    if (grazed.empty()) {
        out.push_back({a, b, 0.0});
        return;
    }
    std::sort(grazed.begin(), grazed.end());
    std::vector<Vec2> previous{a};
    for (const auto& [along, g] : grazed) {
        (void)along;
        const Vec2 p = m_rods[g];
        std::vector<Vec2> layer{p + normal * m_params.GrazeDistance, p - normal * m_params.GrazeDistance};
        for (const Vec2& from : previous) {
            for (const Vec2& to : layer) {
                out.push_back({from, to, 0.0});
            }
        }
        previous = layer;
    }
    for (const Vec2& from : previous) {
        out.push_back({from, b, 0.0});
    }
}

void TouchModel::FoldShape(int rope, int x, int source, double reach, std::vector<Capsule>& out) const {
    (void)rope;
    const Vec2 origin = m_rods[x];
    // Without a direction the fold becomes a capsule of zero length, which is a disc around the
    // rod.
    if (source == NoRod || source == x) {
        out.push_back({origin, origin, reach});
        return;
    }
    const Vec2 dir = Normalised(m_rods[source] - origin);
    out.push_back({origin, origin + dir * reach, 0.0});
}

double TouchModel::FirstContact(int x, int source, double maxT, const std::vector<Capsule>& shape) const {
    const double w = m_params.TouchWidth;
    const Vec2 origin = m_rods[x];
    double best = -1.0;
    if (maxT < 0.0) {
        return best;
    }
    if (source == NoRod || source == x) {
        // A disc fold: the contact lies at the disc's distance to the shape.
        for (const Capsule& c : shape) {
            // At distance 2.0 from a capsule of radius 0.5 with touch width 0.3, the disc makes
            // contact at reach 1.2. A rod already within the width gives 0.
            const double e = std::max(0.0, PointSegmentDistance(origin, c.P, c.Q) - c.Radius - w);
            if (e <= maxT && (best < 0.0 || e < best)) {
                best = e;
            }
        }
        return best;
    }
    const Vec2 dir = Normalised(m_rods[source] - origin);
    const Vec2 end = origin + dir * maxT;
    for (const Capsule& c : shape) {
        const SegmentClosest closest = ClosestSegmentSegment(origin, end, c.P, c.Q);
        if (closest.Distance - c.Radius > w) {
            continue;
        }
        double e = 0.0;
        if (PointSegmentDistance(origin, c.P, c.Q) - c.Radius > w) {
            // The distance along the fold is convex: it falls from above w at
            // the origin to at most w at the closest point.
            double lo = 0.0;
            // Bisect between the origin and the closest point. hi stays on the touching side
            // throughout, so the result is a point that does touch.
            double hi = closest.S * maxT;
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                if (PointSegmentDistance(origin + dir * mid, c.P, c.Q) - c.Radius <= w) {
                    hi = mid;
                } else {
                    lo = mid;
                }
            }
            e = hi;
        }
        if (best < 0.0 || e < best) {
            best = e;
        }
    }
    return best;
}

Verdict TouchModel::Compute(int a, int x, int sx, int b, int b0, int b1, int sb) const {
    const double rhoA = FoldReach(a, x, sx);
    const double delta = m_params.Delta;
    std::vector<Capsule> nominal;
    std::vector<Capsule> shortShape;
    std::vector<Capsule> longShape;
    if (b0 != b1) {
        ChordShape(b0, b1, nominal);
        shortShape = nominal;
        longShape = nominal;
    } else {
        const double rhoB = FoldReach(b, b0, sb);
        FoldShape(b, b0, sb, rhoB, nominal);
        FoldShape(b, b0, sb, std::max(0.0, rhoB - delta), shortShape);
        FoldShape(b, b0, sb, rhoB + delta, longShape);
    }
    // This mode tests the nominal reach alone and so does not return Uncertain.
    if (m_params.Mode == TouchMode::Pred) {
        return FirstContact(x, sx, rhoA, nominal) >= 0.0 ? Verdict::Touching : Verdict::Free;
    }
    // A reach no longer than delta could shrink to nothing, so Touching is not claimed for it.
    if (rhoA - delta > 0.0) {
        const double e = FirstContact(x, sx, rhoA - delta, shortShape);
        if (e >= 0.0 && e < rhoA - delta) {
            return Verdict::Touching;
        }
    }
    if (FirstContact(x, sx, rhoA + delta, longShape) < 0.0) {
        return Verdict::Free;
    }
    return Verdict::Uncertain;
}

Verdict TouchModel::PairVerdict(int a, int x, int sx, int b, int b0, int b1, int sb) const {
    const int sxCode = sx == NoRod ? m_rodCount : sx;
    const int foldConfig = x * (m_rodCount + 1) + sxCode;
    int otherConfig = 0;
    if (b0 != b1) {
        // Chord ends are sorted so that both directions share a slot, and sb plays no part. Folds
        // follow after the chord block. With four rods, chord 3-1 maps to 1 * 4 + 3 = 7, and a
        // fold on rod 2 without a source to 16 + 2 * 5 + 4 = 30.
        otherConfig = std::min(b0, b1) * m_rodCount + std::max(b0, b1);
    } else {
        otherConfig = m_rodCount * m_rodCount + b0 * (m_rodCount + 1) + (sb == NoRod ? m_rodCount : sb);
    }
    const std::size_t index =
        ((static_cast<std::size_t>(a) * m_foldConfigs + foldConfig) * m_ropeCount + b) * m_otherConfigs + otherConfig;
    std::uint8_t& slot = m_cache[index];
    if (slot == 0) {
        slot = static_cast<std::uint8_t>(Compute(a, x, sx, b, b0, b1, sb));
    }
    return static_cast<Verdict>(slot);
}

}  // namespace LevelTools
