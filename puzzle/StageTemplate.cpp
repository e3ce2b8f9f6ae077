/*
 * Reads a stage file into a plain description, checks it against the game's rules and builds the
 * live stage from it. The order is fixed: Parse settles types and fills defaults, Validate judges
 * whether the result is a playable stage, ToTemplate turns it into a generic object tree, and the
 * engine instantiates that tree. Recorded rope shapes are applied last, because they need the live
 * ropes. Stages held in memory are found before files with the same resource path. Failures travel
 * as text, and InstantiateNearest collects them while it moves on to a neighbouring stage.
 */
#include "puzzle/StageTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "platform/RopePhysics.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rope.h"
#include "puzzle/Stage.h"

namespace Knotwork {

using nlohmann::json;

namespace {

// A finite value minus itself is 0; an infinity or a NaN gives NaN, which equals nothing, so both
// return false.
bool Finite(double v) { return v - v == 0.0; }

// Holds the state of one parse. The reading methods return false on failure and leave the first
// message in Error, so a caller can chain them with || and stop at the first problem. File is a
// reference, so the string given must outlive the reader.
struct Reader {
    const std::string& File;
    std::string Error;

    bool Fail(const std::string& where, const std::string& what) {
        if (Error.empty()) Error = File + ": " + where + ": " + what;
        return false;
    }
    bool Keys(const json& j, const std::string& where, std::initializer_list<const char*> known) {
        if (!j.is_object()) return Fail(where, "expected an object");
        // An unlisted key is an error rather than ignored, so a misspelt "slot" is reported
        // instead of leaving the default slots in place without a word.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) == known.end())
                return Fail(where + "." + it.key(), "unknown field");
        return true;
    }
    bool Number(const json& j, const std::string& where, float& out) {
        if (!j.is_number() || !Finite(j.get<double>())) return Fail(where, "expected a finite number");
        // The game keeps floats: a double beyond their range would become infinite.
        if (std::fabs(j.get<double>()) > std::numeric_limits<float>::max())
            return Fail(where, "expected a finite number, got one too large for a float");
        out = static_cast<float>(j.get<double>());
        return true;
    }
    bool Int(const json& j, const std::string& where, int& out) {
        if (!j.is_number_integer() || j.get<int64_t>() < -1000000 || j.get<int64_t>() > 1000000)
            return Fail(where, "expected an integer");
        out = static_cast<int>(j.get<int64_t>());
        return true;
    }
    bool Vec3(const json& j, const std::string& where, glm::vec3& out) {
        if (!j.is_array() || j.size() != 3) return Fail(where, "expected [x, y, z]");
        for (int i = 0; i < 3; ++i)
            if (!Number(j[static_cast<size_t>(i)], where, out[i])) return false;
        return true;
    }
    bool Floats(const json& j, const std::string& where, std::vector<float>& out) {
        if (!j.is_array()) return Fail(where, "expected a list of numbers");
        out.clear();
        for (size_t i = 0; i < j.size(); ++i) {
            float v = 0.0f;
            if (!Number(j[i], where + "[" + std::to_string(i) + "]", v)) return false;
            out.push_back(v);
        }
        return true;
    }
    // Reads both rodDefaults and single rods. r arrives filled in and only the fields present
    // overwrite it; on failure it may be half changed, so callers drop it. The position is the
    // difference: forbidden in the defaults, where it would put several rods on one spot, and
    // required in a rod.
    bool Rod(const json& j, const std::string& where, StageRodDesc& r, bool isDefaults) {
        if (!Keys(j, where, {"position", "slots", "top", "topBack", "pickRadius", "bodyRadius", "height"}))
            return false;
        if (auto it = j.find("position"); it != j.end()) {
            if (isDefaults) return Fail(where + ".position", "a default cannot give a position");
            if (!Vec3(*it, where + ".position", r.Position)) return false;
        } else if (!isDefaults) {
            return Fail(where + ".position", "missing");
        }
        if (auto it = j.find("slots"); it != j.end() && !Floats(*it, where + ".slots", r.Slots)) return false;
        if (auto it = j.find("top"); it != j.end() && !Number(*it, where + ".top", r.Top)) return false;
        if (auto it = j.find("topBack"); it != j.end() && !Vec3(*it, where + ".topBack", r.TopBack)) return false;
        if (auto it = j.find("pickRadius"); it != j.end() && !Number(*it, where + ".pickRadius", r.PickRadius))
            return false;
        if (auto it = j.find("bodyRadius"); it != j.end() && !Number(*it, where + ".bodyRadius", r.BodyRadius))
            return false;
        if (auto it = j.find("height"); it != j.end() && !Number(*it, where + ".height", r.Height)) return false;
        return true;
    }
};

std::string Fmt(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Slot index of a position end, or an error.
bool ResolvePositionEnd(const StageDesc& s, glm::vec3 p, StageEndDesc& out, std::string& why) {
    // The nearest rod seen from above wins, height left out of the distance. best starts at the
    // limit and the comparison is strict, so a handle exactly OnRodDistance away belongs to no
    // rod, and of two rods equally near the lower index is kept.
    int rod = -1;
    float best = StageTemplate::OnRodDistance;
    for (size_t i = 0; i < s.Rods.size(); ++i) {
        const float d = glm::length(glm::vec2(p.x - s.Rods[i].Position.x, p.z - s.Rods[i].Position.z));
        if (d < best) {
            best = d;
            rod = static_cast<int>(i);
        }
    }
    if (rod < 0) {
        why = "handle at (" + Fmt(p.x) + ", " + Fmt(p.y) + ", " + Fmt(p.z) + ") is not above a rod (none within " +
              Fmt(StageTemplate::OnRodDistance) + ")";
        return false;
    }
    const StageRodDesc& r = s.Rods[static_cast<size_t>(rod)];
    // Slot heights count from the rod's base: on a rod standing at y 0.5 with slots 1 and 2, a
    // handle at y 2.5 is in slot index 1. The first slot within the tolerance is taken.
    for (size_t k = 0; k < r.Slots.size(); ++k)
        if (std::fabs(p.y - (r.Position.y + r.Slots[k])) <= StageTemplate::SlotTolerance) {
            out = {rod, static_cast<int>(k)};
            return true;
        }
    why = "handle at height " + Fmt(p.y) + " above rod " + std::to_string(rod) + " sits in none of its slots";
    return false;
}

}  // namespace

// A stage counts as baked only if all its ropes carry a recorded state; one without ropes does
// not, although the loop alone would say yes.
bool StageDesc::IsBaked() const {
    if (Ropes.empty()) return false;
    for (const auto& r : Ropes)
        if (!r.Baked) return false;
    return true;
}

// at() throws on an index outside the lists. Parse checks the rod number but not the slot of a
// [rod, slot] end, so call this only once the end has been checked, as Validate does before it
// measures a rope.
glm::vec3 StageDesc::EndPosition(const StageEndDesc& end) const {
    const StageRodDesc& r = Rods.at(static_cast<size_t>(end.Rod));
    return r.Position + glm::vec3(0.0f, r.Slots.at(static_cast<size_t>(end.Slot)), 0.0f);
}

std::string StageTemplate::ResourcePathOf(int templateIndex) {
    char buf[48];
    // Indices count from 0 and file names from 1, padded to three digits: 0 gives Stages/Stage_001
    // and 11 gives Stages/Stage_012.
    std::snprintf(buf, sizeof buf, "Stages/Stage_%03d", templateIndex + 1);
    return buf;
}

// Checks the shape of the file, not whether the stage can be played; that is Validate's part. out
// is assigned only at the very end, so a failed parse leaves it unchanged and fills error.
bool StageTemplate::Parse(const json& root, const std::string& file, StageDesc& out, std::string& error) {
    Reader r{file, {}};
    StageDesc s;
    s.File = file;
    auto done = [&](bool ok) {
        if (!ok) error = r.Error;
        return ok;
    };
    if (!r.Keys(root, "(root)",
                {"format", "name", "rodDefaults", "rods", "ropes", "boardMargin", "solution", "notes", "plan", "bake",
                 "figures"}))
        return done(false);
    auto fmt = root.find("format");
    if (fmt == root.end() || !fmt->is_string() || fmt->get<std::string>() != "knotwork-stage/1")
        return done(r.Fail("format", "expected \"knotwork-stage/1\""));
    if (auto it = root.find("name"); it != root.end()) {
        if (!it->is_string()) return done(r.Fail("name", "expected a string"));
        s.Name = it->get<std::string>();
    }
    if (auto it = root.find("notes"); it != root.end() && !it->is_string() && !it->is_array())
        return done(r.Fail("notes", "expected text"));
    StageRodDesc defaults;
    if (auto it = root.find("rodDefaults"); it != root.end() && !r.Rod(*it, "rodDefaults", defaults, true))
        return done(false);
    if (auto it = root.find("boardMargin"); it != root.end() && !r.Number(*it, "boardMargin", s.BoardMargin))
        return done(false);

    auto rods = root.find("rods");
    if (rods == root.end() || !rods->is_array()) return done(r.Fail("rods", "expected a list of rods"));
    for (size_t i = 0; i < rods->size(); ++i) {
        // A rod begins as a copy of the defaults and overrides what it names. With default slots
        // of 0.5 and 1 and a top of 2, a rod giving only a position and top 3 keeps both slots.
        // rodDefaults must therefore be read first, wherever it stands in the file.
        StageRodDesc rod = defaults;
        if (!r.Rod((*rods)[i], "rods[" + std::to_string(i) + "]", rod, false)) return done(false);
        s.Rods.push_back(rod);
    }

    auto ropes = root.find("ropes");
    if (ropes == root.end() || !ropes->is_array()) return done(r.Fail("ropes", "expected a list of ropes"));
    for (size_t i = 0; i < ropes->size(); ++i) {
        const json& j = (*ropes)[i];
        const std::string where = "ropes[" + std::to_string(i) + "]";
        if (!r.Keys(j, where,
                    {"index", "color", "ends", "resolution", "radius", "length", "path", "lift", "bow", "state"}))
            return done(false);
        StageRopeDesc rope;
        auto idx = j.find("index");
        if (idx == j.end()) return done(r.Fail(where + ".index", "missing"));
        if (!r.Int(*idx, where + ".index", rope.Index)) return done(false);
        auto col = j.find("color");
        if (col == j.end() || !col->is_string())
            return done(r.Fail(where + ".color", "expected \"Red\", \"Blue\" or \"Yellow\""));
        auto c = ParseRopeColor(col->get<std::string>());
        if (!c) return done(r.Fail(where + ".color", "expected \"Red\", \"Blue\" or \"Yellow\""));
        rope.Color = *c;
        auto ends = j.find("ends");
        if (ends == j.end() || !ends->is_array() || ends->size() != 2)
            return done(r.Fail(where + ".ends", "a rope needs exactly two ends"));
        // Ends are looked up in s.Rods, so the rods list has to be complete by now. Both ways of
        // writing an end come out as a rod and slot index, and nothing later sees which was used.
        for (size_t e = 0; e < 2; ++e) {
            const json& ej = (*ends)[e];
            const std::string ew = where + ".ends[" + std::to_string(e) + "]";
            if (ej.is_array()) {
                if (ej.size() != 2) return done(r.Fail(ew, "expected [rod, slot]"));
                if (!r.Int(ej[0], ew, rope.Ends[e].Rod) || !r.Int(ej[1], ew, rope.Ends[e].Slot)) return done(false);
                if (rope.Ends[e].Rod < 0 || rope.Ends[e].Rod >= static_cast<int>(s.Rods.size()))
                    return done(
                        r.Fail(ew, "handle is not above a rod: there is no rod " + std::to_string(rope.Ends[e].Rod)));
            } else if (ej.is_object()) {
                if (!r.Keys(ej, ew, {"position"})) return done(false);
                glm::vec3 p;
                auto pj = ej.find("position");
                if (pj == ej.end()) return done(r.Fail(ew + ".position", "missing"));
                if (!r.Vec3(*pj, ew + ".position", p)) return done(false);
                std::string why;
                if (!ResolvePositionEnd(s, p, rope.Ends[e], why)) return done(r.Fail(ew, why));
            } else {
                return done(r.Fail(ew, "expected [rod, slot] or {\"position\": [x, y, z]}"));
            }
        }
        if (auto it = j.find("resolution"); it != j.end() && !r.Number(*it, where + ".resolution", rope.Resolution))
            return done(false);
        if (auto it = j.find("radius"); it != j.end() && !r.Number(*it, where + ".radius", rope.Radius))
            return done(false);
        if (auto it = j.find("length"); it != j.end() && !r.Number(*it, where + ".length", rope.Length))
            return done(false);
        if (auto it = j.find("lift"); it != j.end() && !r.Number(*it, where + ".lift", rope.Lift)) return done(false);
        if (auto it = j.find("bow"); it != j.end() && !r.Number(*it, where + ".bow", rope.Bow)) return done(false);
        if (auto it = j.find("path"); it != j.end()) {
            if (!it->is_array()) return done(r.Fail(where + ".path", "expected a list of [x, y, z]"));
            for (size_t k = 0; k < it->size(); ++k) {
                glm::vec3 p;
                if (!r.Vec3((*it)[k], where + ".path[" + std::to_string(k) + "]", p)) return done(false);
                rope.Path.push_back(p);
            }
        }
        // A recorded state is stored only after CheckLengths has nothing to report. Two particles
        // are the least because Validate compares the first with one handle and the last with the
        // other.
        if (auto it = j.find("state"); it != j.end()) {
            RopeSolverData data;
            std::string why;
            if (!RopeSolverData::FromJson(*it, data, why)) return done(r.Fail(where + ".state", why));
            if (std::string e = data.CheckLengths(); !e.empty()) return done(r.Fail(where + ".state", e));
            if (data.Positions.size() < 2)
                return done(r.Fail(where + ".state", "a rope state needs two particles or more"));
            rope.Baked = std::move(data);
        }
        s.Ropes.push_back(rope);
    }
    // These three entries may be text, an object or a list, and their contents are not looked
    // into. Only a plan written as text is kept.
    for (const char* tool : {"plan", "bake", "figures"})
        if (auto it = root.find(tool); it != root.end() && !it->is_string() && !it->is_object() && !it->is_array())
            return done(r.Fail(tool, "expected text or an object"));
    if (auto it = root.find("plan"); it != root.end() && it->is_string()) s.Plan = it->get<std::string>();
    // Moves are kept as text here. Their form and whether they can be played in order depend on
    // the rods, so Validate reads them.
    if (auto it = root.find("solution"); it != root.end()) {
        if (!it->is_array()) return done(r.Fail("solution", "expected a list of moves \"from>to\""));
        for (auto& m : *it) {
            if (!m.is_string()) return done(r.Fail("solution", "expected a list of moves \"from>to\""));
            s.Solution.push_back(m.get<std::string>());
        }
    }
    out = std::move(s);
    return true;
}

// Taken from the solver's default settings, so the limit Validate enforces follows the solver's
// without a second number to keep in step.
int StageTemplate::MaxRopes() { return RopeSim::SolverSettings{}.MaxRopes; }

// Returns the first broken rule as text, or an empty string when there is none. The checks build
// on each other: list sizes come first, rods before ropes, and an end's indices before anything
// that uses them to index, so a new check belongs after those it relies on.
std::string StageTemplate::Validate(const StageDesc& s) {
    auto fail = [&](const std::string& where, const std::string& what) { return s.File + ": " + where + ": " + what; };
    if (s.Rods.size() > static_cast<size_t>(MaxRods))
        return fail("rods", std::to_string(s.Rods.size()) + " rods; a stage has at most " + std::to_string(MaxRods));
    if (s.Ropes.size() > static_cast<size_t>(MaxRopes()))
        return fail("ropes", std::to_string(s.Ropes.size()) + " ropes; the rope solver holds at most " +
                                 std::to_string(MaxRopes()));
    if (s.Rods.size() < 2) return fail("rods", "a stage needs at least two rods");
    if (s.Ropes.empty()) return fail("ropes", "a stage without ropes can never be won");
    // Written as a negated range because these comparisons are false for NaN: a NaN set by code
    // that did not go through Parse is refused here, where asking for below 0 or above 20 would
    // let it pass.
    if (!(s.BoardMargin >= 0.0f && s.BoardMargin <= 20.0f)) return fail("boardMargin", "must be 0 to 20");
    for (size_t i = 0; i < s.Rods.size(); ++i) {
        const StageRodDesc& r = s.Rods[i];
        const std::string w = "rods[" + std::to_string(i) + "]";
        if (std::fabs(r.Position.x) > 50.0f || std::fabs(r.Position.y) > 50.0f || std::fabs(r.Position.z) > 50.0f)
            return fail(w + ".position", "farther than 50 from the centre");
        if (r.Slots.empty() || r.Slots.size() > static_cast<size_t>(MaxHandlesPerRod))
            return fail(w + ".slots", "a rod has 1 to 3 slots");
        for (size_t k = 0; k < r.Slots.size(); ++k) {
            if (r.Slots[k] <= 0.0f) return fail(w + ".slots", "slot heights must be above the rod's base");
            // Strictly rising heights make back() the highest slot, which the test of Top below
            // relies on, and make slot order the same as stacking order, bottom to top.
            if (k > 0 && r.Slots[k] <= r.Slots[k - 1]) return fail(w + ".slots", "slots go upwards, bottom first");
        }
        if (!(r.Height > 0.0f)) return fail(w + ".height", "must be above 0");
        if (r.Top <= r.Slots.back()) return fail(w + ".top", "a lifted handle must rise above the highest slot");
        if (!(r.PickRadius > 0.0f)) return fail(w + ".pickRadius", "must be above 0");
        if (!(r.BodyRadius > 0.0f)) return fail(w + ".bodyRadius", "must be above 0");
        // Each rod is measured against the earlier ones only, so a pair is tested once. Height is
        // left out: rods offset by 0.5 in x and 0.5 in z are about 0.71 apart and refused,
        // whatever their y.
        for (size_t k = 0; k < i; ++k) {
            const glm::vec3 o = s.Rods[k].Position;
            const float d = glm::length(glm::vec2(r.Position.x - o.x, r.Position.z - o.z));
            if (d < 1.0f)
                return fail(w + ".position", "stands " + Fmt(d) + " from rods[" + std::to_string(k) +
                                                 "]; rods must be at least 1 apart to be told apart");
        }
    }
    std::set<int> indices;
    std::vector<std::vector<int>> slotsUsed(s.Rods.size());  // per rod: rope index per slot (0 = free)
    for (size_t i = 0; i < s.Rods.size(); ++i) slotsUsed[i].assign(s.Rods[i].Slots.size(), 0);
    for (size_t i = 0; i < s.Ropes.size(); ++i) {
        const StageRopeDesc& r = s.Ropes[i];
        const std::string w = "ropes[" + std::to_string(i) + "]";
        if (r.Index < 1) return fail(w + ".index", "rope indices start at 1");
        if (!indices.insert(r.Index).second)
            return fail(w + ".index", "two ropes carry RopeIndex " + std::to_string(r.Index) +
                                          "; a rod could not tell their ends apart");
        if (!(r.Radius > 0.0f && r.Radius <= 0.25f)) return fail(w + ".radius", "must be above 0 and at most 0.25");
        // Neighbouring particles lie 1 / Resolution apart, which must not exceed the diameter.
        // With radius 0.1, a resolution of 4 gives 0.25 against 0.2 and is refused, while 10 gives
        // 0.1 and passes. The test for a positive resolution comes first so the division never
        // sees 0.
        if (!(r.Resolution > 0.0f) || 1.0f / r.Resolution > 2.0f * r.Radius)
            return fail(w + ".resolution", "too low: particles would lie farther apart than a rope diameter");
        if (r.Resolution > 100.0f) return fail(w + ".resolution", "at most 100 particles per unit");
        for (int e = 0; e < 2; ++e) {
            const StageEndDesc& end = r.Ends[e];
            const std::string ew = w + ".ends[" + std::to_string(e) + "]";
            if (end.Rod < 0 || end.Rod >= static_cast<int>(s.Rods.size())) return fail(ew, "handle is not above a rod");
            if (end.Slot < 0 || end.Slot >= static_cast<int>(s.Rods[static_cast<size_t>(end.Rod)].Slots.size()))
                return fail(ew, "rod " + std::to_string(end.Rod) + " has no slot " + std::to_string(end.Slot));
            // cell refers into the table, so writing it below claims the slot for this rope. 0 can
            // mean free because an index below 1 was refused above.
            int& cell = slotsUsed[static_cast<size_t>(end.Rod)][static_cast<size_t>(end.Slot)];
            if (cell != 0)
                return fail(ew, "slot " + std::to_string(end.Slot) + " of rod " + std::to_string(end.Rod) +
                                    " already holds an end of rope " + std::to_string(cell));
            cell = r.Index;
        }
        if (r.Ends[0].Rod == r.Ends[1].Rod)
            return fail(w + ".ends", "both ends start on rod " + std::to_string(r.Ends[0].Rod) +
                                         "; a pair laid by the stage would never be matched until re-seated");
        // Straight distance between the two ends in all three axes; EndPosition needs the indices
        // checked in the loop above. With ends 4 apart a length of 4 is refused and 4.5 passes,
        // while 0 skips the comparison because the path decides the length then.
        const float span = glm::length(s.EndPosition(r.Ends[0]) - s.EndPosition(r.Ends[1]));
        if (r.Length < 0.0f || r.Length > 30.0f) return fail(w + ".length", "must be 0 (the path's length) to 30");
        if (r.Length > 0.0f && r.Length <= span)
            return fail(w + ".length", Fmt(r.Length) + " is not longer than the " + Fmt(span) +
                                           " between its ends: the rope would start stretched");
        for (size_t k = 0; k < r.Path.size(); ++k)
            if (std::fabs(r.Path[k].x) > 50.0f || r.Path[k].y < 0.0f || r.Path[k].y > 10.0f ||
                std::fabs(r.Path[k].z) > 50.0f)
                return fail(w + ".path[" + std::to_string(k) + "]", "outside the board");
        if (!(r.Lift >= 0.0f && r.Lift <= 10.0f)) return fail(w + ".lift", "must be 0 to 10");
        if (r.Baked) {
            // A state baked for other ends would make the rope jump to its handles at the first step.
            const auto& pos = r.Baked->Positions;
            // The first particle is held against Ends[0] and the last against Ends[1]. Moving a
            // rod or slot in the file after baking trips this once the shift exceeds the
            // tolerance, since the recorded positions stay where they were.
            for (int e = 0; e < 2; ++e) {
                const glm::vec3 want = s.EndPosition(r.Ends[e]);
                const glm::vec3 have = e == 0 ? pos.front() : pos.back();
                if (glm::length(have - want) > BakedEndTolerance)
                    return fail(w + ".state", "the baked rope ends " + Fmt(glm::length(have - want)) +
                                                  " from its handle " + std::to_string(e) + "; bake the stage again");
            }
        }
    }
    // Stacks: on every rod the ends fill the slots from the bottom, at most three.
    bool anyMove = false;
    for (size_t i = 0; i < s.Rods.size(); ++i) {
        const auto& used = slotsUsed[i];
        int count = 0;
        // count stops at the first free slot, and anything above it is a gap: {4, 0, 7} fails
        // because slot 2 is filled over slot 1, while {4, 7, 0} passes with a count of 2.
        for (size_t k = 0; k < used.size(); ++k) {
            if (used[k] == 0) {
                for (size_t m = k + 1; m < used.size(); ++m)
                    if (used[m] != 0)
                        return fail("rods[" + std::to_string(i) + "]",
                                    "slot " + std::to_string(m) + " is filled over an empty slot " + std::to_string(k) +
                                        "; handles stack in slot order");
                break;
            }
            ++count;
        }
        if (count > MaxHandlesPerRod) return fail("rods[" + std::to_string(i) + "]", "holds more than three handles");
        if (count > 0)
            for (size_t k = 0; k < s.Rods.size(); ++k) {
                if (k == i) continue;
                int other = 0;
                for (int v : slotsUsed[k]) other += v != 0;
                if (other < MaxHandlesPerRod) anyMove = true;
            }
    }
    if (!anyMove) return fail("rods", "no handle can move: every other rod is full");

    // The recorded solution, on the stacks alone (touching ropes are the physics' business).
    if (!s.Solution.empty()) {
        // Replays the moves on lists of rope numbers, bottom first, so back() is the handle on
        // top, the one a move takes.
        std::vector<std::vector<int>> stacks(s.Rods.size());
        for (size_t i = 0; i < s.Rods.size(); ++i)
            for (int v : slotsUsed[i])
                if (v != 0) stacks[i].push_back(v);
        size_t matched = 0;
        for (size_t m = 0; m < s.Solution.size(); ++m) {
            const std::string w = "solution[" + std::to_string(m) + "]";
            int from = -1, to = -1;
            char tail = 0;
            // The trailing %c catches leftovers: "0>2" fills two values and passes, "0>2x" fills
            // three and is refused, as is "0-2" with one. from and to must also differ, so src and
            // dst below are never the same list.
            if (std::sscanf(s.Solution[m].c_str(), "%d>%d%c", &from, &to, &tail) != 2 || from < 0 || to < 0 ||
                from >= static_cast<int>(s.Rods.size()) || to >= static_cast<int>(s.Rods.size()) || from == to)
                return fail(w, "expected \"from>to\" with two different rods of the stage");
            auto& src = stacks[static_cast<size_t>(from)];
            auto& dst = stacks[static_cast<size_t>(to)];
            if (src.empty()) return fail(w, "rod " + std::to_string(from) + " holds no handle then");
            if (dst.size() >= static_cast<size_t>(MaxHandlesPerRod))
                return fail(w, "rod " + std::to_string(to) + " is full then");
            dst.push_back(src.back());
            src.pop_back();
            // A pair is matched only when it is alone on the rod: moving rope 7 onto {7} gives {7,
            // 7}, which is cleared and leaves the rod free, while {3, 7, 7} stays put.
            if (dst.size() == 2 && dst[0] == dst[1]) {
                dst.clear();
                ++matched;
            }
        }
        // Each rope has two ends and both leave the stacks when matched, so it can count once at
        // most; the totals agree only if every rope was paired and the rods are empty.
        if (matched != s.Ropes.size()) return fail("solution", "does not pair every rope");
    }
    return {};
}

namespace {
std::map<std::string, std::string>& MemoryStages() {
    static std::map<std::string, std::string> stages;
    return stages;
}
}  // namespace

// Empty text removes the entry, so Load goes back to the file. The text is stored as given; bad
// JSON shows up only when the stage is loaded.
void StageTemplate::SetMemoryStage(const std::string& resourcePath, std::string fileText) {
    if (fileText.empty())
        MemoryStages().erase(resourcePath);
    else
        MemoryStages()[resourcePath] = std::move(fileText);
}

// On false, out may still be filled: Parse writes it before Validate has its say. Use it only when
// the result is true.
bool StageTemplate::Load(const std::string& resourcePath, StageDesc& out, std::string& error) {
    if (auto it = MemoryStages().find(resourcePath); it != MemoryStages().end()) {
        json root;
        try {
            root = json::parse(it->second);
        } catch (const json::parse_error& e) {
            error = resourcePath + ": not valid JSON: " + e.what();
            return false;
        }
        if (!Parse(root, resourcePath, out, error)) return false;
        error = Validate(out);
        return error.empty();
    }
    // Resolved so that the messages can name the real file, and so that a missing file and one
    // that cannot be read are reported differently; the text itself is read through the resource
    // path.
    auto file = Engine::Resources::Resolve(resourcePath);
    if (!file) {
        error = resourcePath + ": stage file not found under " + Engine::Resources::Root().string();
        return false;
    }
    auto text = Engine::Resources::LoadText(resourcePath);
    if (!text) {
        error = file->string() + ": could not be read";
        return false;
    }
    json root;
    try {
        root = json::parse(*text);
    } catch (const json::parse_error& e) {
        error = file->string() + ": not valid JSON: " + e.what();
        return false;
    }
    if (!Parse(root, file->string(), out, error)) return false;
    error = Validate(out);
    return error.empty();
}

namespace {
json V3(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }
json V4(glm::vec4 v) { return json::array({v.x, v.y, v.z, v.w}); }

glm::vec4 RopeRgba(RopeColor c) {
    switch (c) {
        case RopeColor::Red: return {0.733f, 0.333f, 0.4f, 1.0f};     // #BB5566
        case RopeColor::Blue: return {0.0f, 0.267f, 0.533f, 1.0f};    // #004488
        case RopeColor::Yellow: return {0.867f, 0.667f, 0.2f, 1.0f};  // #DDAA33
    }
    return glm::vec4(1.0f);
}

json Effect(const std::string& name, const std::string& style, glm::vec4 color, glm::vec3 pos = {}) {
    return {{"name", name},
            {"position", V3(pos)},
            {"components",
             json::array({{{"type", "ParticleEffect"}, {"fields", {{"Style", style}, {"Color", V4(color)}}}}})}};
}
}  // namespace

// Object names and path strings are built side by side here and must stay in step: the fields
// refer to objects by path, such as Rods/Rod_0/Slot_1, counted from the stage's root. Pass a
// description that Validate has accepted, as EndPosition throws on a bad end.
json StageTemplate::ToTemplate(const StageDesc& s, const std::string& resourcePath) {
    json rods = json::array();
    json rodPaths = json::array();
    // The box starts inside out, so the first rod sets both corners. The vec2 holds x and z: lo.y
    // below is the smallest z, on the far side.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (size_t i = 0; i < s.Rods.size(); ++i) {
        const StageRodDesc& r = s.Rods[i];
        lo = glm::min(lo, glm::vec2(r.Position.x, r.Position.z));
        hi = glm::max(hi, glm::vec2(r.Position.x, r.Position.z));
        const std::string name = "Rod_" + std::to_string(i);
        const std::string path = "Rods/" + name;
        rodPaths.push_back(path);
        json children = json::array();
        json slotPaths = json::array();
        for (size_t k = 0; k < r.Slots.size(); ++k) {
            children.push_back({{"name", "Slot_" + std::to_string(k)}, {"position", V3({0, r.Slots[k], 0})}});
            slotPaths.push_back(path + "/Slot_" + std::to_string(k));
        }
        children.push_back({{"name", "Top"}, {"position", V3({0, r.Top, 0})}});
        children.push_back({{"name", "TopBack"}, {"position", V3(r.TopBack)}});
        children.push_back(
            {{"name", "Body"},
             {"layer", PuzzleLayers::RodBody},
             {"components",
              json::array(
                  {{{"type", "CapsuleCollider"},
                    {"fields",
                     {{"Radius", r.BodyRadius}, {"Height", r.Height}, {"Center", V3({0, r.Height * 0.5f, 0})}}}}})}});
        children.push_back(Effect("MatchFx_Red", "burst", RopeRgba(RopeColor::Red), {0, r.Top, 0}));
        children.push_back(Effect("MatchFx_Blue", "burst", RopeRgba(RopeColor::Blue), {0, r.Top, 0}));
        children.push_back(Effect("MatchFx_Yellow", "burst", RopeRgba(RopeColor::Yellow), {0, r.Top, 0}));
        children.push_back(Effect("HitFx", "dust", glm::vec4(1.0f)));
        children.push_back(Effect("Confetti", "confetti", glm::vec4(1.0f), {0, r.Top + 0.3f, 0}));
        // Reaches 0.3 above Top but is at least as tall as it is wide: with Top 1.2 and PickRadius
        // 1 the larger of 1.5 and 2 is 2, and the centre goes to 1 so the foot stays at the rod's
        // base.
        const float pickHeight = std::max(r.Top + 0.3f, 2.0f * r.PickRadius);
        json rod = {
            {"name", name},
            {"layer", PuzzleLayers::Rod},
            {"position", V3(r.Position)},
            {"components",
             json::array(
                 {{{"type", "MeshRenderer"}, {"fields", {{"Mesh", "rod"}, {"SharedMaterial", "RodNormal"}}}},
                  {{"type", "CapsuleCollider"},
                   {"fields",
                    {{"Radius", r.PickRadius}, {"Height", pickHeight}, {"Center", V3({0, pickHeight * 0.5f, 0})}}}},
                  {{"type", "Rod"},
                   {"fields",
                    {{"Paths", slotPaths},
                     {"TopPos", path + "/Top"},
                     {"TopBackPos", path + "/TopBack"},
                     {"MeshRenderer", path},
                     {"NormalMat", "RodNormal"},
                     {"LightMat", "RodLight"},
                     {"MatchFx",
                      json::array({path + "/MatchFx_Red", path + "/MatchFx_Blue", path + "/MatchFx_Yellow"})},
                     {"HitFx", path + "/HitFx"},
                     {"ConfettiEffect", path + "/Confetti"}}}}})},
            {"children", children}};
        rods.push_back(rod);
    }

    json ropes = json::array();
    json ropePaths = json::array();
    for (const StageRopeDesc& r : s.Ropes) {
        // Named by the rope's Index, not its place in the list; Validate has made the indices
        // unique, so no two ropes share a path.
        const std::string name = "Rope_" + std::to_string(r.Index);
        const std::string path = "Ropes/" + name;
        ropePaths.push_back(path);
        json handles = json::array();
        json children = json::array();
        const char* endNames[2] = {"Handle_A", "Handle_B"};
        // End 0 becomes Handle_A and end 1 Handle_B, and the actor below starts at A. The order
        // has to hold, because Validate expects a recorded state to have its first particle at end
        // 0.
        for (int e = 0; e < 2; ++e) {
            handles.push_back(path + "/" + endNames[e]);
            children.push_back(
                {{"name", endNames[e]},
                 {"position", V3(s.EndPosition(r.Ends[e]))},
                 {"components",
                  json::array({{{"type", "MeshRenderer"},
                                {"fields",
                                 {{"Mesh", "handle"}, {"SharedMaterial", "Handle"}, {"Color", V4(RopeRgba(r.Color))}}}},
                               {{"type", "RopeHandle"}, {"fields", {{"Rope", path}}}}})}});
        }
        json pathPoints = json::array();
        for (auto p : r.Path) pathPoints.push_back(V3(p));
        children.push_back({{"name", "Sim"},
                            {"components", json::array({{{"type", "RopeActor"},
                                                         {"fields",
                                                          {{"Resolution", r.Resolution},
                                                           {"Radius", r.Radius},
                                                           {"Length", r.Length},
                                                           {"Path", pathPoints},
                                                           {"Lift", r.Lift},
                                                           {"Bow", r.Bow},
                                                           {"StartHandle", path + "/Handle_A"},
                                                           {"EndHandle", path + "/Handle_B"},
                                                           {"Color", V4(RopeRgba(r.Color))}}}},
                                                        {{"type", "RopeCursor"}}})}});
        ropes.push_back(
            {{"name", name},
             {"components",
              json::array({{{"type", "Rope"},
                            {"fields",
                             {{"Handles", handles}, {"RopeIndex", r.Index}, {"RopeColor", RopeColorName(r.Color)}}}}})},
             {"children", children}});
    }

    // Boundaries: four flat slabs around the board, in the plane a lifted handle is dragged in;
    // a pointer over one is out of bounds. The game's camera framer lays them along the table
    // drawn once the ropes' lengths are known.
    const float m = s.BoardMargin, big = 60.0f;
    const glm::vec2 c = (lo + hi) * 0.5f;
    float planeY = 0.0f;
    // The mean height of the rods' tops: tops at 2 and 3 give a plane at 2.5. The guard below
    // avoids dividing by 0 when there are no rods.
    for (const StageRodDesc& r : s.Rods) planeY += r.Position.y + r.Top;
    if (!s.Rods.empty()) planeY /= static_cast<float>(s.Rods.size());
    auto slab = [](const char* n, glm::vec3 pos, glm::vec3 size) {
        return json{{"name", n},
                    {"layer", PuzzleLayers::Boundary},
                    {"position", V3(pos)},
                    {"components", json::array({{{"type", "BoxCollider"}, {"fields", {{"Size", V3(size)}}}}})}};
    };
    const float t = 0.02f;
    // Each slab is pushed out by half its width so its inner edge lies on the margin line. With
    // lo.x at -2 and a margin of 1 the left slab is centred at -33 and spans -63 to -3. The long
    // sides are 4 * big, 240 units, so the slabs overlap at the corners and leave no gap.
    json bounds = json::array({slab("Left", {lo.x - m - big * 0.5f, planeY, c.y}, {big, t, 4 * big}),
                               slab("Right", {hi.x + m + big * 0.5f, planeY, c.y}, {big, t, 4 * big}),
                               slab("Far", {c.x, planeY, lo.y - m - big * 0.5f}, {4 * big, t, big}),
                               slab("Near", {c.x, planeY, hi.y + m + big * 0.5f}, {4 * big, t, big})});

    // The groups are named Rods and Ropes to match the start of the paths made above; renaming one
    // breaks the references into it. FewestMoves is the length of the recorded solution, 0 if the
    // file has none.
    return {{"name", s.Name.empty() ? std::string("Stage") : s.Name},
            {"components", json::array({{{"type", "Stage"},
                                         {"fields",
                                          {{"Rods", rodPaths},
                                           {"Ropes", ropePaths},
                                           {"ResourcePath", resourcePath},
                                           {"FewestMoves", int(s.Solution.size())}}}}})},
            {"children", json::array({{{"name", "Rods"}, {"children", rods}},
                                      {{"name", "Ropes"}, {"children", ropes}},
                                      {{"name", "Boundaries"}, {"children", bounds}}})}};
}

Engine::InstantiateResult StageTemplate::Instantiate(Engine::World& world, const StageDesc& stage,
                                                     const std::string& resourcePath, Engine::ObjectRef parent) {
    Engine::TemplateData data;
    data.ResourcePath = resourcePath;
    data.File = stage.File.empty() ? resourcePath : stage.File;
    data.Root = ToTemplate(stage, resourcePath);
    auto built = Engine::Templates::Instantiate(world, data, parent);
    // The recorded shapes can only be loaded into ropes that exist, hence after the build. The
    // result is not passed on: a rope whose state is refused is logged and the stage still counts
    // as built.
    if (built) ApplyBakedState(world, stage, built.Root);
    return built;
}

// False if root is gone, has no Stage, or a recorded state was refused; a refusal does not stop
// the other ropes. Ropes without a state are passed over and do not count as failures.
bool StageTemplate::ApplyBakedState(Engine::World& world, const StageDesc& stage, Engine::ObjectRef root) {
    (void)world;
    Engine::GameObject* rootObj = root.Get();
    if (!rootObj) return false;
    auto st = rootObj->GetComponent<::Stage>();
    if (!st) return false;
    bool ok = true;
    for (const StageRopeDesc& desc : stage.Ropes) {
        if (!desc.Baked) continue;
        Engine::Ref<Rope> rope;
        // Matched by rope number rather than list position, so the live list may be in another
        // order or hold empty references.
        for (const auto& r : st->Ropes)
            if (r && r->RopeIndex == desc.Index) rope = r;
        if (!rope) continue;
        // A copy, because the missing lists are filled in next while the description stays as the
        // file gave it.
        RopeSolverData data = *desc.Baked;
        // The record keeps what the file left out at the values the laid rope has.
        const size_t n = data.Positions.size();
        if (data.PrincipalRadii.empty()) data.PrincipalRadii.assign(n, glm::vec3(desc.Radius));
        if (data.Colors.empty()) data.Colors.assign(n, RopeRgba(desc.Color));
        if (!rope->LoadDataToNewBlueprint(data)) {
            Engine::Log::Error(stage.File + ": rope " + std::to_string(desc.Index) +
                               ": the baked state does not fit the rope; it starts from its laid path");
            ok = false;
        }
    }
    return ok;
}

// Tries the wanted stage and then moves outwards until one both loads and builds. Errors is filled
// on the way and returned even on success, so a caller can tell that a substitute is playing and
// why.
StageTemplate::Built StageTemplate::InstantiateNearest(Engine::World& world, int templateIndex,
                                                       Engine::ObjectRef parent) {
    Built out;
    const int want = std::clamp(templateIndex, 0, TemplateCount - 1);
    for (int dist = 0; dist < TemplateCount; ++dist) {
        for (int sign : {-1, 1}) {
            // At distance 0 both signs give the same stage, so one is skipped. Asked for 5, the
            // search begins 5, 4, 6, 3 as far as the range allows; asked for 0, the negative side
            // falls outside it and the order is 0, 1, 2.
            if (dist == 0 && sign > 0) continue;
            const int idx = want + sign * dist;
            if (idx < 0 || idx >= TemplateCount) continue;
            const std::string path = ResourcePathOf(idx);
            StageDesc desc;
            std::string error;
            if (Load(path, desc, error)) {
                auto built = Instantiate(world, desc, path, parent);
                if (built) {
                    if (!out.Errors.empty())
                        Engine::Log::Error("Stage " + ResourcePathOf(want) + " cannot be played; playing " + path +
                                           " instead");
                    out.Root = built.Root;
                    out.ResourcePath = path;
                    return out;
                }
                // A stage that loads but cannot be instantiated is treated like one that failed to
                // load, and the search goes on.
                error = built.Error;
            }
            // Only the stage asked for and the ones that exist but are broken are worth a line
            // each; the missing ones past the shipped range are summed up once.
            if (dist == 0 || Engine::Resources::Resolve(path)) {
                Engine::Log::Error(error);
                out.Errors.push_back(error);
            }
        }
    }
    // Makes sure a failed search returns at least one message. Root has not been assigned on this
    // path.
    if (out.Errors.empty()) out.Errors.push_back("no stage found");
    Engine::Log::Error("No playable stage under " + Engine::Resources::Root().string() + "/Stages; level " +
                       ResourcePathOf(want) + " has nothing to play");
    return out;
}

}  // namespace Knotwork
