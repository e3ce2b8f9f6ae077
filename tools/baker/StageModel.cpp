/*
 * Translates between a stage description with 3D positions and slots and the flat plan of rods,
 * ropes and stacks that the level tools work on. ToModel goes from stage to plan and fills its
 * output only once the plan validates. LayIn goes the other way: it centres the rods, picks the
 * side each rope bows to, and searches for a sideways wave that makes the path as long as the
 * plan's rope. The plan's z runs against the world's, so both directions flip its sign. Moves
 * travel as short texts through MoveTexts and ParseMoves.
 */
#include "tools/baker/StageModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tools/leveltools/Geometry.h"
#include "tools/leveltools/Readability.h"

namespace Content {

using nlohmann::json;

namespace {

float PolyLength(const std::vector<glm::vec3>& p) {
    float len = 0.0f;
    for (size_t i = 1; i < p.size(); ++i) len += glm::length(p[i] - p[i - 1]);
    return len;
}

char ColourLetter(Knotwork::RopeColor c) {
    switch (c) {
        case Knotwork::RopeColor::Red: return 'R';
        case Knotwork::RopeColor::Blue: return 'B';
        case Knotwork::RopeColor::Yellow: return 'Y';
    }
    return 'R';
}

const char* ColourName(char c) { return c == 'B' ? "Blue" : c == 'Y' ? "Yellow" : "Red"; }

// Rounded to 1e-4 u: the file reads back to the same plan on every machine.
double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Which way rope i bows (+1 to the left of its chord from its first end, -1 to the right): the
// side whose middle stands farther from foreign rods and from ropes it neither crosses nor shares
// a rod with, so the bow strays onto nothing the plan does not show.
float BowSide(const LevelTools::Stage& plan, const std::vector<std::array<std::pair<int, int>, 2>>& ends,
              const std::vector<LevelTools::Crossing>& crossings, size_t i) {
    // The two ends must stand at different points, since the distance between them is a divisor
    // below.
    const LevelTools::Vec2 a = plan.Rods[static_cast<size_t>(ends[i][0].first)];
    const LevelTools::Vec2 b = plan.Rods[static_cast<size_t>(ends[i][1].first)];
    const double len = LevelTools::Distance(a, b);
    // For a rope along +X, dir is (1, 0) and `left` is (0, -1) in the plan, which is (0, +1) in
    // the world: the same side that LayIn gets from {-d.y, d.x}.
    const LevelTools::Vec2 dir{(b.X - a.X) / len, (b.Z - a.Z) / len};
    // The plan's z runs against the world's, so the plan's left is the world's right.
    const LevelTools::Vec2 left{dir.Z, -dir.X};
    auto clearance = [&](double sign) {
        double best = 1e9;
        // Three points of a single full bow stand for the whole: the offset is MaxBow at the
        // middle and about 0.81 of it at 0.3 and 0.7.
        for (double t : {0.3, 0.5, 0.7}) {
            const double w = sign * StageModel::MaxBow * std::sin(3.14159265 * t);
            const LevelTools::Vec2 q{a.X + (b.X - a.X) * t + left.X * w, a.Z + (b.Z - a.Z) * t + left.Z * w};
            for (size_t r = 0; r < plan.Rods.size(); ++r)
                if (static_cast<int>(r) != ends[i][0].first && static_cast<int>(r) != ends[i][1].first)
                    best = std::min(best, LevelTools::Distance(q, plan.Rods[r]));
            for (size_t j = 0; j < plan.Ropes.size(); ++j) {
                if (j == i) continue;
                bool related = false;
                for (const auto& c : crossings)
                    related = related || (c.RopeA == static_cast<int>(std::min(i, j)) &&
                                          c.RopeB == static_cast<int>(std::max(i, j)));
                for (const auto& ei : ends[i])
                    for (const auto& ej : ends[j]) related = related || ei.first == ej.first;
                // Crossing ropes and ropes on a shared rod come near this one anyway. The others
                // are taken as straight lines between their rods.
                if (related) continue;
                best =
                    std::min(best, LevelTools::PointSegmentDistance(q, plan.Rods[static_cast<size_t>(ends[j][0].first)],
                                                                    plan.Rods[static_cast<size_t>(ends[j][1].first)]));
            }
        }
        return best;
    };
    return clearance(1.0) >= clearance(-1.0) ? 1.0f : -1.0f;
}

}  // namespace

bool StageModel::ToModel(const Knotwork::StageDesc& desc, LevelTools::Stage& out, std::string& error) {
    LevelTools::Stage s;
    s.Name = desc.Name;
    if (static_cast<int>(desc.Rods.size()) > LevelTools::Stage::MaxRods ||
        static_cast<int>(desc.Ropes.size()) > LevelTools::Stage::MaxRopes) {
        error = desc.File + ": more rods or ropes than the solver can plan on";
        return false;
    }
    for (const auto& r : desc.Rods) s.Rods.push_back({r.Position.x, -r.Position.z});
    std::vector<std::vector<std::pair<int, int>>> slots(desc.Rods.size());  // (slot, rope id)
    for (const auto& r : desc.Ropes) {
        double length = r.Length;
        // The negation also catches NaN. The length then comes from the path with both end
        // positions added, since Path holds only the points between them.
        if (!(length > 0.0)) {
            std::vector<glm::vec3> p{desc.EndPosition(r.Ends[0])};
            p.insert(p.end(), r.Path.begin(), r.Path.end());
            p.push_back(desc.EndPosition(r.Ends[1]));
            length = PolyLength(p);
            if (r.Path.empty()) {
                error = desc.File + ": rope " + std::to_string(r.Index) + " has neither a length nor a path";
                return false;
            }
        }
        s.Ropes.push_back({r.Index, ColourLetter(r.Color), length});
        for (const auto& e : r.Ends) slots[static_cast<size_t>(e.Rod)].push_back({e.Slot, r.Index});
    }
    for (auto& rod : slots) {
        // Only the order of the slots survives, not the gaps: rope 4 in slot 0 and rope 1 in slot
        // 2 give {4, 1}. An empty rod still gets a stack, which keeps Stacks in step with Rods.
        std::sort(rod.begin(), rod.end());
        std::vector<int> stack;
        for (auto& [slot, id] : rod) stack.push_back(id);
        s.Stacks.push_back(stack);
    }
    if (std::string e = s.Validate(); !e.empty()) {
        error = desc.File + ": " + e;
        return false;
    }
    out = std::move(s);
    return true;
}

json StageModel::LayIn(const LevelTools::Stage& plan, const std::string& name, const std::string& notes,
                       const std::vector<LevelTools::Move>& solution) {
    const Knotwork::StageRodDesc rodDefaults;
    double cx = 0, cz = 0;
    double lox = 1e9, hix = -1e9, loz = 1e9, hiz = -1e9;
    for (auto r : plan.Rods) {
        lox = std::min(lox, r.X), hix = std::max(hix, r.X);
        loz = std::min(loz, r.Z), hiz = std::max(hiz, r.Z);
    }
    cx = (lox + hix) * 0.5;
    cz = (loz + hiz) * 0.5;
    // Centres on the middle of the bounding box: rods at Z 0 and 2 give cz 1, and so world z 1 and
    // -1.
    auto world = [&](LevelTools::Vec2 p) { return glm::vec3(Round4(p.X - cx), 0.0f, Round4(cz - p.Z)); };

    json rods = json::array();
    for (auto r : plan.Rods) {
        const glm::vec3 w = world(r);
        rods.push_back({{"position", json::array({w.x, w.y, w.z})}});
    }
    // Where each end sits: rod and slot.
    std::vector<std::array<std::pair<int, int>, 2>> ends(plan.Ropes.size(), {std::pair{-1, -1}, std::pair{-1, -1}});
    for (size_t rod = 0; rod < plan.Stacks.size(); ++rod)
        for (size_t k = 0; k < plan.Stacks[rod].size(); ++k) {
            // Stacks hold rope ids, while `ends` goes by place in the rope list. The first end met
            // fills e[0] and the second e[1], with -1 marking one not yet seen, so the plan must
            // name each rope twice.
            const int i = plan.RopeIndex(plan.Stacks[rod][k]);
            auto& e = ends[static_cast<size_t>(i)];
            (e[0].first < 0 ? e[0] : e[1]) = {static_cast<int>(rod), static_cast<int>(k)};
        }
    // The upper rope of a crossing (the later one in the list) rises over it.
    const auto crossings = LevelTools::Readability::Crossings(plan);

    json ropes = json::array();
    for (size_t i = 0; i < plan.Ropes.size(); ++i) {
        const auto& ropePlan = plan.Ropes[i];
        const auto& e = ends[i];
        const glm::vec3 a = world(plan.Rods[static_cast<size_t>(e[0].first)]) +
                            glm::vec3(0, rodDefaults.Slots[static_cast<size_t>(e[0].second)], 0);
        const glm::vec3 b = world(plan.Rods[static_cast<size_t>(e[1].first)]) +
                            glm::vec3(0, rodDefaults.Slots[static_cast<size_t>(e[1].second)], 0);
        glm::vec2 d{b.x - a.x, b.z - a.z};
        const float span = glm::length(d);
        d /= span;
        const glm::vec2 side = BowSide(plan, ends, crossings, i) * glm::vec2{-d.y, d.x};
        // Path points lie on the rope's centre line, so resting on the ground means one radius up.
        // From its slot the rope comes down to a point SpoolRadius away from the rod's axis.
        const float ground = RopeRadius;
        const glm::vec3 a1{a.x + d.x * SpoolRadius, ground, a.z + d.y * SpoolRadius};
        const glm::vec3 b1{b.x - d.x * SpoolRadius, ground, b.z - d.y * SpoolRadius};
        std::vector<glm::vec2> overs;  // plan crossings this rope passes over
        for (const auto& c : crossings)
            if (c.RopeB == static_cast<int>(i)) {
                const glm::vec3 w = world(c.Point);
                overs.push_back({w.x, w.z});
            }
        const float inner = glm::length(glm::vec2(b1.x - a1.x, b1.z - a1.z));
        const float length = static_cast<float>(ropePlan.Length);
        // The slack lies as the fewest sideways bows that keep within MaxBow of the chord: one bow
        // where the slack allows, a slow meander on long ropes. Tight waves read as a spring, and
        // a bow wider than that strays onto ropes the plan does not cross.
        int waves = 1;
        int samples = 0;
        // Reads `waves` and `samples` as they are at the time of the call, so both must be set
        // first. With 2 waves the first half bows towards `side` and the second away from it.
        auto make = [&](float h) {
            std::vector<glm::vec3> p{a, a1};
            for (int k = 1; k < samples; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(samples);
                const float w = h * std::sin(3.14159265f * static_cast<float>(waves) * t);
                glm::vec3 q = a1 + (b1 - a1) * t;
                q.x += side.x * w;
                q.z += side.y * w;
                for (glm::vec2 o : overs) {
                    // The rise is a tent: 2 radii at the crossing, 1 radius at 3 radii away, none
                    // from 6 on. Two radii is one rope thickness, enough to lie on the rope below.
                    const float dist = glm::length(glm::vec2(q.x, q.z) - o);
                    if (dist < 6.0f * RopeRadius)
                        q.y = ground + 2.0f * RopeRadius * (1.0f - dist / (6.0f * RopeRadius)) + 0.0f;
                }
                p.push_back(q);
            }
            p.push_back(b1);
            p.push_back(b);
            return p;
        };
        const int mostWaves = std::max(2, static_cast<int>(std::lround(inner / 0.45f)));
        float lo = 0.0f, hi = 1.0f;
        for (waves = 1; waves <= mostWaves; ++waves) {
            samples = std::max(24, waves * 12);
            // The last try may bow as far as 1.0, since no further wave can be added after it.
            lo = 0.0f, hi = waves == mostWaves ? 1.0f : MaxBow;
            // Bisection: a wider bow makes a longer path, so `hi` closes in on the narrowest bow
            // that is long enough. If even the cap is too short, `hi` stays there and the next
            // wave count is tried.
            for (int it = 0; it < 40; ++it) {
                const float mid = 0.5f * (lo + hi);
                (PolyLength(make(mid)) < length ? lo : hi) = mid;
            }
            if (PolyLength(make(hi)) >= length - 1e-3f) break;
        }
        // Without a break the loop leaves `waves` one past the limit, and make would then draw one
        // wave too many.
        waves = std::min(waves, mostWaves);
        std::vector<glm::vec3> path = make(hi);
        json pts = json::array();
        // The first and last points are the slot positions, which ToModel adds again from the
        // ends.
        for (size_t k = 1; k + 1 < path.size(); ++k)
            pts.push_back(json::array({Round4(path[k].x), Round4(path[k].y), Round4(path[k].z)}));
        // Numbers start at 1 by place in the list, because the baker's contact lookup reads 0 as
        // no rope.
        ropes.push_back(
            {{"index", static_cast<int>(i) + 1},
             {"color", ColourName(ropePlan.Colour)},
             {"ends", json::array({json::array({e[0].first, e[0].second}), json::array({e[1].first, e[1].second})})},
             {"length", ropePlan.Length},
             {"path", pts}});
    }
    json out = {{"format", "knotwork-stage/1"}, {"name", name}};
    if (!notes.empty()) out["notes"] = notes;
    out["plan"] = plan.Origin.empty() ? "hand" : plan.Origin;
    out["rods"] = rods;
    out["ropes"] = ropes;
    out["solution"] = MoveTexts(solution);
    return out;
}

std::vector<std::string> StageModel::MoveTexts(const std::vector<LevelTools::Move>& moves) {
    std::vector<std::string> out;
    for (auto m : moves) out.push_back(std::to_string(m.From) + ">" + std::to_string(m.To));
    return out;
}

bool StageModel::ParseMoves(const std::vector<std::string>& texts, std::vector<LevelTools::Move>& out,
                            std::string& error) {
    out.clear();
    for (const auto& t : texts) {
        int a = -1, b = -1;
        char tail = 0;
        // Exactly two fields must match: "2>5" gives 2, "2>5x" also fills `tail` and gives 3, "2"
        // gives 1. The limit of 15 keeps both numbers within a byte. On failure `out` keeps the
        // moves read so far.
        if (std::sscanf(t.c_str(), "%d>%d%c", &a, &b, &tail) != 2 || a < 0 || b < 0 || a > 15 || b > 15) {
            error = "\"" + t + "\" is not a move \"from>to\"";
            return false;
        }
        out.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
    }
    return true;
}

}  // namespace Content
