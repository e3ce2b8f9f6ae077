/*
 * Measures a stage's starting layout in plan view: a rope whose ends sit on two rods becomes a
 * straight chord, and the chords' crossings, spans and angles are held against fixed limits.
 * Crossings and Check both start by turning the stacks into rope ends, and Check then walks the
 * same list of crossings once per rule, so findings come out grouped by rule. CheckSolution leaves
 * this geometry aside and replays moves through StageRules. The stage must already satisfy
 * Stage::Validate, because rope lookups are used directly as indices.
 */
#include "tools/leveltools/Readability.h"

#include <cmath>
#include <set>

#include "tools/leveltools/StageRules.h"
#include "tools/leveltools/StageText.h"

namespace LevelTools {

namespace {

// Distances are in world units and angles in degrees. The comparisons below are strict, so a value
// exactly on its limit is not reported.
constexpr double MinCrossingAngle = 30.0;
constexpr double MinCrossingToRod = 0.7;
constexpr double MinCrossingToCrossing = 0.5;
constexpr double MinChordToRod = 0.45;
constexpr double BehindHalfWidth = 0.32;
constexpr double BehindDepth = 0.8;
constexpr double MinLeavingAngle = 25.0;
constexpr int MinFreeSlots = 2;

// The rods that hold a rope's two ends, as indices into Stage::Rods; -1 means that no end has been
// found yet.
struct StartRope {
    int Rod0 = -1;
    int Rod1 = -1;
};

// Result is indexed like stage.Ropes, not by rope id. Rods are walked in ascending order, so Rod0
// is never above Rod1: stacks {1,2}, {2}, {1} give rope 1 the rods 0 and 2, and rope 2 the rods 0
// and 1.
std::vector<StartRope> StartEnds(const Stage& stage) {
    std::vector<StartRope> ends(stage.Ropes.size());
    for (std::size_t r = 0; r < stage.Stacks.size(); ++r) {
        for (const int id : stage.Stacks[r]) {
            StartRope& e = ends[stage.RopeIndex(id)];
            (e.Rod0 < 0 ? e.Rod0 : e.Rod1) = static_cast<int>(r);
        }
    }
    return ends;
}

std::string RopeName(const Stage& stage, int index) { return "rope " + std::to_string(stage.Ropes[index].Id); }

// Rounds for the message only; the rules compare the full value. An angle of 29.996 is therefore
// reported as too small although its text rounds to 30.
std::string Fixed(double v) { return StageText::Number(std::round(v * 100.0) / 100.0); }

}  // namespace

// Capacity minus ends in place: 5 rods give 15 slots, and 6 ropes fill 12 of them, which leaves 3.
int Readability::FreeSlots(const Stage& stage) {
    int held = 0;
    for (const auto& s : stage.Stacks) {
        held += static_cast<int>(s.size());
    }
    return Stage::MaxStack * static_cast<int>(stage.Rods.size()) - held;
}

std::vector<Crossing> Readability::Crossings(const Stage& stage) {
    const std::vector<StartRope> ends = StartEnds(stage);
    std::vector<Crossing> out;
    for (std::size_t a = 0; a < ends.size(); ++a) {
        for (std::size_t b = a + 1; b < ends.size(); ++b) {
            const StartRope& ea = ends[a];
            const StartRope& eb = ends[b];
            // A rope with both ends on one rod has no chord, and chords from a common rod meet at
            // that rod by construction, which would otherwise count as a crossing.
            if (ea.Rod0 == ea.Rod1 || eb.Rod0 == eb.Rod1 || ea.Rod0 == eb.Rod0 || ea.Rod0 == eb.Rod1 ||
                ea.Rod1 == eb.Rod0 || ea.Rod1 == eb.Rod1) {
                continue;
            }
            const Vec2 a0 = stage.Rods[ea.Rod0];
            const Vec2 a1 = stage.Rods[ea.Rod1];
            const Vec2 b0 = stage.Rods[eb.Rod0];
            const Vec2 b1 = stage.Rods[eb.Rod1];
            if (auto p = SegmentCrossing(a0, a1, b0, b1)) {
                // Starting b at a + 1 visits each pair once and keeps RopeA below RopeB.
                out.push_back({static_cast<int>(a), static_cast<int>(b), *p, AcuteAngleDegrees(a1 - a0, b1 - b0)});
            }
        }
    }
    return out;
}

std::vector<Finding> Readability::Check(const Stage& stage, const ModelParams& params) {
    std::vector<Finding> out;
    const std::vector<StartRope> ends = StartEnds(stage);
    const std::vector<Crossing> crossings = Crossings(stage);
    // Crossings hold rope indices, while the messages show the ids written in the stage; rods have
    // no id and are named by index from 0.
    auto pairName = [&](const Crossing& c) { return RopeName(stage, c.RopeA) + " and " + RopeName(stage, c.RopeB); };

    for (const Crossing& c : crossings) {
        if (c.Angle < MinCrossingAngle) {
            out.push_back({"crossing-angle", pairName(c) + " cross at " + Fixed(c.Angle) + " degrees"});
        }
    }
    for (const Crossing& c : crossings) {
        // One crossing can yield several findings here, one for each rod it lies too close to.
        for (std::size_t r = 0; r < stage.Rods.size(); ++r) {
            const double d = Distance(c.Point, stage.Rods[r]);
            if (d < MinCrossingToRod) {
                out.push_back(
                    {"crossing-near-rod", pairName(c) + " cross " + Fixed(d) + " u from rod " + std::to_string(r)});
            }
        }
    }
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        for (std::size_t j = i + 1; j < crossings.size(); ++j) {
            const double d = Distance(crossings[i].Point, crossings[j].Point);
            if (d < MinCrossingToCrossing) {
                out.push_back({"crossing-near-crossing", "crossings of " + pairName(crossings[i]) + " and of " +
                                                             pairName(crossings[j]) + " lie " + Fixed(d) + " u apart"});
            }
        }
    }
    for (std::size_t a = 0; a < ends.size(); ++a) {
        if (ends[a].Rod0 == ends[a].Rod1) {
            continue;
        }
        for (std::size_t r = 0; r < stage.Rods.size(); ++r) {
            // The rope's own rods lie on its chord at distance zero, so without this skip each
            // chord would be reported against both of its ends.
            if (static_cast<int>(r) == ends[a].Rod0 || static_cast<int>(r) == ends[a].Rod1) {
                continue;
            }
            const double d = PointSegmentDistance(stage.Rods[r], stage.Rods[ends[a].Rod0], stage.Rods[ends[a].Rod1]);
            if (d < MinChordToRod) {
                out.push_back({"chord-near-rod", RopeName(stage, static_cast<int>(a)) + " passes " + Fixed(d) +
                                                     " u from rod " + std::to_string(r)});
            }
        }
    }
    for (const Crossing& c : crossings) {
        for (std::size_t r = 0; r < stage.Rods.size(); ++r) {
            const double dx = c.Point.X - stage.Rods[r].X;
            const double dz = c.Point.Z - stage.Rods[r].Z;
            // Only the far side of the rod counts, hence the sign test on dz. A crossing 0.2 to
            // the side and 0.5 beyond the rod is reported; the same crossing 0.5 in front of it is
            // not.
            if (std::fabs(dx) < BehindHalfWidth && dz > 0.0 && dz < BehindDepth) {
                out.push_back({"crossing-behind-rod", pairName(c) + " cross behind rod " + std::to_string(r)});
            }
        }
    }
    // Gathers, for one rod at a time, the chords that start there, then compares them pairwise.
    for (std::size_t r = 0; r < stage.Rods.size(); ++r) {
        std::vector<std::pair<int, Vec2>> leaving;
        for (std::size_t a = 0; a < ends.size(); ++a) {
            const StartRope& e = ends[a];
            if (e.Rod0 == e.Rod1) {
                continue;
            }
            if (e.Rod0 == static_cast<int>(r) || e.Rod1 == static_cast<int>(r)) {
                const int other = e.Rod0 == static_cast<int>(r) ? e.Rod1 : e.Rod0;
                // The vector points away from rod r whichever end is stored as Rod0, so the angle
                // compares the directions in which the ropes leave.
                leaving.push_back({static_cast<int>(a), stage.Rods[other] - stage.Rods[r]});
            }
        }
        for (std::size_t i = 0; i < leaving.size(); ++i) {
            for (std::size_t j = i + 1; j < leaving.size(); ++j) {
                const double angle = AngleDegrees(leaving[i].second, leaving[j].second);
                if (angle < MinLeavingAngle) {
                    out.push_back({"ropes-leave-together",
                                   RopeName(stage, leaving[i].first) + " and " + RopeName(stage, leaving[j].first) +
                                       " leave rod " + std::to_string(r) + " " + Fixed(angle) + " degrees apart"});
                }
            }
        }
    }
    std::set<std::pair<int, int>> rodPairs;
    for (std::size_t a = 0; a < ends.size(); ++a) {
        const StartRope& e = ends[a];
        if (e.Rod0 == e.Rod1) {
            continue;
        }
        // Ordering the two rods makes the key independent of which end comes first.
        const std::pair<int, int> key{std::min(e.Rod0, e.Rod1), std::max(e.Rod0, e.Rod1)};
        // The insertion fails from the second rope on, so three ropes between rods 1 and 4 give
        // two findings, naming the second and the third rope.
        if (!rodPairs.insert(key).second) {
            out.push_back({"doubled-ropes", "two ropes join rods " + std::to_string(key.first) + " and " +
                                                std::to_string(key.second) + " (" +
                                                RopeName(stage, static_cast<int>(a)) + ")"});
        }
    }
    for (std::size_t r = 0; r < stage.Stacks.size(); ++r) {
        const auto& s = stage.Stacks[r];
        for (std::size_t k = 1; k < s.size(); ++k) {
            const RopeSpec& lower = stage.Ropes[stage.RopeIndex(s[k - 1])];
            const RopeSpec& upper = stage.Ropes[stage.RopeIndex(s[k])];
            // The id test lets a rope's own two ends lie on each other, since they share a colour
            // without being a false pair. Three different ropes of one colour stacked together
            // give two findings, one per neighbouring pair.
            if (lower.Id != upper.Id && lower.Colour == upper.Colour) {
                out.push_back({"false-pair", "ropes " + std::to_string(lower.Id) + " and " + std::to_string(upper.Id) +
                                                 " lie on each other on rod " + std::to_string(r) + " in one colour"});
            }
        }
    }
    for (const Crossing& c : crossings) {
        if (stage.Ropes[c.RopeA].Colour == stage.Ropes[c.RopeB].Colour) {
            out.push_back({"same-colour-crossing", pairName(c) + " cross in one colour"});
        }
    }
    for (std::size_t a = 0; a < ends.size(); ++a) {
        // The chord rules above pass over these ropes, so this is where such a start gets
        // reported.
        if (ends[a].Rod0 == ends[a].Rod1) {
            out.push_back({"pair-at-start", RopeName(stage, static_cast<int>(a)) + " starts with both ends on rod " +
                                                std::to_string(ends[a].Rod0)});
        }
    }
    for (std::size_t a = 0; a < ends.size(); ++a) {
        if (ends[a].Rod0 == ends[a].Rod1) {
            continue;
        }
        const double span = Distance(stage.Rods[ends[a].Rod0], stage.Rods[ends[a].Rod1]);
        // The tiny addend keeps rounding noise from flagging a rope exactly at its reach. With a
        // margin of 0.25 and a length of 3, a span of 2.75 passes and 2.76 is reported.
        if (span > stage.Ropes[a].Length - params.ReachMargin + 1e-9) {
            out.push_back({"taut-at-start", RopeName(stage, static_cast<int>(a)) + " spans " + Fixed(span) +
                                                " u with length " + StageText::Number(stage.Ropes[a].Length)});
        }
    }
    if (FreeSlots(stage) < MinFreeSlots) {
        out.push_back({"free-slots", std::to_string(FreeSlots(stage)) + " free slots, at least " +
                                         std::to_string(MinFreeSlots) + " needed"});
    }
    return out;
}

std::vector<Finding> Readability::CheckSolution(const Stage& stage, const ModelParams& params,
                                                const std::vector<Move>& solution) {
    std::vector<Finding> out;
    const StageRules rules(stage, params);
    BoardState state = rules.Start();
    for (std::size_t i = 0; i < solution.size(); ++i) {
        // Legality is tested before Apply. An illegal step ends the replay, because later steps
        // assume a position that was never reached; it is reported under the same rule name, with
        // steps counted from 1.
        if (!rules.IsLegal(state, solution[i])) {
            out.push_back({"fold-margin",
                           "step " + std::to_string(i + 1) + " " + MoveText(solution[i]) + " is not a legal move"});
            return out;
        }
        const MoveOutcome outcome = rules.Apply(state, solution[i]);
        // An uncertain verdict does not stop the replay, so one solution can produce several of
        // these findings.
        if (outcome.HangsOnUncertain) {
            out.push_back({"fold-margin", "step " + std::to_string(i + 1) + " " + MoveText(solution[i]) +
                                              " leaves a waiting pair on an uncertain verdict"});
        }
    }
    return out;
}

}  // namespace LevelTools
