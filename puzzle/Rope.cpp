/*
 * Connects a rope of the puzzle to the simulated rope below it and moves saved solver states
 * between JSON and that simulation. RopeSolverData::FromJson reads and checks a state; Rope then
 * either builds a new blueprint from it or overwrites the present one, and SetupBluprint hands
 * over a finished blueprint a frame later. The lists in a state run in parallel, one entry per
 * particle, with Positions setting the count. A state that fails a check is refused before the
 * rope is changed.
 */
#include "puzzle/Rope.h"

#include <cmath>
#include <limits>
#include <string>

namespace Knotwork {

// The match is exact, including case: "red" gives nullopt.
std::optional<RopeColor> ParseRopeColor(const std::string& name) {
    if (name == "Red") return RopeColor::Red;
    if (name == "Blue") return RopeColor::Blue;
    if (name == "Yellow") return RopeColor::Yellow;
    return std::nullopt;
}

// The names must stay the ones ParseRopeColor accepts, because LoadFields turns the current colour
// into text and parses it back.
const char* RopeColorName(RopeColor color) {
    switch (color) {
        case RopeColor::Red: return "Red";
        case RopeColor::Blue: return "Blue";
        case RopeColor::Yellow: return "Yellow";
    }
    return "?";
}

void Rope::LoadFields(Engine::Fields& f) {
    if (const auto* j = f.Raw("Handles")) {
        bool ok = j->is_array();
        if (ok)
            for (auto& e : *j) ok = ok && e.is_string();
        if (!ok) {
            f.Error("Handles", "expected a list of object paths");
        } else {
            // Gets its full size now because the queued callbacks fill it by index.
            Handles.assign(j->size(), {});
            for (size_t i = 0; i < j->size(); ++i) {
                // Resolved while the copy is being built, before any lifecycle step.
                f.Pending().push_back({"Handles", (*j)[i].get<std::string>(), [this, i](Engine::GameObject& go) {
                                           Handles[i] = go.Self();
                                           return true;
                                       }});
            }
        }
    }
    f.Read("RopeIndex", RopeIndex);
    // Starting from the current colour lets a template without the field parse back to that same
    // colour instead of raising an error.
    std::string color = RopeColorName(RopeColor);
    f.Read("RopeColor", color);
    if (auto c = ParseRopeColor(color))
        RopeColor = *c;
    else
        f.Error("RopeColor", "expected \"Red\", \"Blue\" or \"Yellow\"");
    f.Read("IsMatched", IsMatched);
}

// Looks at direct children only and returns the first one with an actor. Nothing is cached, so
// callers get the present state and must handle an empty result.
Engine::Ref<Engine::RopeActor> Rope::SimulatedRope() const {
    for (const Engine::ObjectRef& child : GetTransform().Children())
        if (Engine::GameObject* c = child.Get())
            if (auto a = c->GetComponent<Engine::RopeActor>()) return a;
    return {};
}

void Rope::Start() {
    auto sim = SimulatedRope();
    // Rope 0 gets group 1, rope 1 group 2, so ropes with different indices are in different
    // groups.
    if (sim) sim->SetCollisionGroup(RopeIndex + 1);
    Engine::Log::Info("----------------");
    Engine::Log::Info(std::to_string(RopeIndex));
    Engine::Log::Info("p count: " + std::to_string(sim ? sim->ActiveParticleCount() : 0));
}

bool Rope::IsMovedToMaxLength() const {
    auto sim = SimulatedRope();
    if (!sim) return false;
    // Strictly longer: a rope lying exactly at its rest length does not count as stretched.
    return sim->CurrentLength() > sim->RestLength();
}

void Rope::Setup(const RopeSolverData&, Engine::Ref<Engine::RopeSolver>) {}

namespace {
// Copies everything except Phases, which both callers keep from the rope. A list that is empty in
// the saved state empties the blueprint's list too.
void CopyArrays(const RopeSolverData& d, RopeSim::RopeBlueprint& bp) {
    bp.Positions = d.Positions;
    bp.RestPositions = d.RestPositions;
    bp.Orientations = d.Orientations;
    bp.RestOrientations = d.RestOrientations;
    bp.Velocities = d.Velocities;
    bp.AngularVelocities = d.AngularVelocities;
    bp.InvMasses = d.InvMasses;
    bp.InvRotationalMasses = d.InvRotationalMasses;
    bp.PrincipalRadii = d.PrincipalRadii;
    bp.Colors = d.Colors;
    // Element rest lengths come from the saved rest positions (or the positions).
    bp.RestLengths.clear();
}
}  // namespace

// Builds a separate blueprint and makes the rope use it. The returned pointer is that same object,
// so later changes through it reach the rope's blueprint. Each failure is logged and gives null,
// with the old blueprint still in place.
std::shared_ptr<RopeSim::RopeBlueprint> Rope::LoadDataToNewBlueprint(const RopeSolverData& solverData) {
    auto sim = SimulatedRope();
    const std::string who = "Rope " + std::to_string(RopeIndex) + " (" + Object().Name() + ")";
    if (std::string e = solverData.CheckLengths(); !e.empty()) {
        Engine::Log::Error(who + ": saved state not loaded: " + e);
        return nullptr;
    }
    if (!sim || !sim->Blueprint()) {
        Engine::Log::Error(who + ": saved state not loaded: the rope has no simulated rope");
        return nullptr;
    }
    auto bp = std::make_shared<RopeSim::RopeBlueprint>();
    CopyArrays(solverData, *bp);
    // The phases stay the rope's own: the saved ones are left aside.
    bp->Phases = sim->Blueprint()->Phases;
    // The phases taken from the rope must pair up with the saved particles one to one. A state of
    // 40 particles for a rope of 42 is refused.
    if (bp->Phases.size() != bp->Positions.size()) {
        Engine::Log::Error(who + ": saved state has " + std::to_string(bp->Positions.size()) + " particles, the rope " +
                           std::to_string(bp->Phases.size()) + "; not loaded");
        return nullptr;
    }
    sim->SetBlueprint(bp);
    return bp;
}

// Writes into the blueprint the rope already has and does not call SetBlueprint. Whoever else
// holds that blueprint sees the new values as well.
bool Rope::LoadDataToBlueprint(const RopeSolverData& solverData) {
    auto sim = SimulatedRope();
    const std::string who = "Rope " + std::to_string(RopeIndex) + " (" + Object().Name() + ")";
    if (std::string e = solverData.CheckLengths(); !e.empty()) {
        Engine::Log::Error(who + ": saved state not written: " + e);
        return false;
    }
    if (!sim || !sim->Blueprint()) {
        Engine::Log::Error(who + ": saved state not written: the rope has no simulated rope");
        return false;
    }
    RopeSim::RopeBlueprint& bp = *sim->Blueprint();
    // Tested before CopyArrays, so a refused state leaves no half-written blueprint.
    if (bp.Phases.size() != solverData.Positions.size()) {
        Engine::Log::Error(who + ": saved state has " + std::to_string(solverData.Positions.size()) +
                           " particles, the rope " + std::to_string(bp.Phases.size()) + "; not written");
        return false;
    }
    CopyArrays(solverData, bp);
    return true;
}

Engine::Routine Rope::SetupBluprint(std::shared_ptr<RopeSim::RopeBlueprint> blueprint,
                                    Engine::Ref<Engine::RopeSolver>) {
    // Our blueprints need no generation pass; the frame keeps the hand-over off the caller's step.
    co_await Engine::NextFrame();
    if (!blueprint) co_return;
    // The simulated rope is looked up after the wait, as it may have gone in the meantime. The
    // blueprint is a by-value parameter, so the coroutine keeps it alive until here.
    if (auto sim = SimulatedRope()) sim->SetBlueprint(std::move(blueprint));
}

// ---------------------------------------------------------------- saved state

std::string RopeSolverData::CheckLengths() const {
    const size_t n = Positions.size();
    auto check = [n](size_t size, const char* name) -> std::string {
        // An empty list means the state does not carry that value. With 3 positions, 2 colours
        // give "Colors has 2 entries for 3 particles"; with no positions, a list that has entries
        // fails.
        if (size != 0 && size != n)
            return std::string(name) + " has " + std::to_string(size) + " entries for " + std::to_string(n) +
                   " particles";
        return {};
    };
    // The first failing list in this order supplies the message.
    for (auto e : {check(RestPositions.size(), "RestPositions"), check(Orientations.size(), "Orientations"),
                   check(RestOrientations.size(), "RestOrientations"), check(Velocities.size(), "Velocities"),
                   check(AngularVelocities.size(), "AngularVelocities"), check(InvMasses.size(), "InvMasses"),
                   check(InvRotationalMasses.size(), "InvRotationalMasses"), check(Phases.size(), "Phases"),
                   check(PrincipalRadii.size(), "PrincipalRadii"), check(Colors.size(), "Colors")})
        if (!e.empty()) return e;
    return {};
}

namespace {
// Wants an array of exactly N numbers. On failure v may be partly filled, so the caller must not
// use it.
template <int N>
bool ReadVec(const nlohmann::json& j, float (&v)[N]) {
    if (!j.is_array() || j.size() != N) return false;
    for (int i = 0; i < N; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) return false;
        const double d = j[static_cast<size_t>(i)].get<double>();
        // Infinity minus infinity is NaN, and NaN compares unequal to 0, so both cases fail this
        // test.
        if (!(d - d == 0.0)) return false;  // NaN or infinite
        // Checked before narrowing: a double beyond a float's range would become infinite.
        if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
        v[i] = static_cast<float>(d);
    }
    return true;
}

// A missing key counts as success and leaves out unchanged, which makes each list optional. The
// make callback turns the N floats into the element type. On failure out can hold the entries read
// so far, which is why FromJson passes lists of a local object.
template <int N, class T, class Make>
bool ReadList(const nlohmann::json& j, const char* name, std::vector<T>& out, std::string& error, Make make) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (!it->is_array()) {
        error = std::string(name) + ": expected a list";
        return false;
    }
    out.clear();
    for (size_t i = 0; i < it->size(); ++i) {
        float v[N] = {};
        if (!ReadVec<N>((*it)[i], v)) {
            error =
                std::string(name) + "[" + std::to_string(i) + "]: expected " + std::to_string(N) + " finite numbers";
            return false;
        }
        out.push_back(make(v));
    }
    return true;
}

// Expects each entry to be an array of one number, the form FromJson prepares.
bool ReadScalars(const nlohmann::json& j, const char* name, std::vector<float>& out, std::string& error) {
    return ReadList<1>(j, name, out, error, [](float(&v)[1]) { return v[0]; });
}
}  // namespace

bool RopeSolverData::FromJson(const nlohmann::json& j, RopeSolverData& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    // Filled in place of out, so the caller's object changes only when the whole state is valid.
    RopeSolverData d;
    auto v3 = [](float(&v)[3]) { return glm::vec3(v[0], v[1], v[2]); };
    auto v4 = [](float(&v)[4]) { return glm::vec4(v[0], v[1], v[2], v[3]); };
    // The file order is x, y, z, w, while the glm constructor takes w first: [0, 0, 0, 1] becomes
    // the identity.
    auto q = [](float(&v)[4]) { return glm::quat(v[3], v[0], v[1], v[2]); };
    // Scalars are given as plain numbers; wrap them for the shared reader.
    nlohmann::json wrapped = j;
    // Turns [1, 2] into [[1], [2]] in the copy. A value that is not a list is left alone for
    // ReadList to report.
    for (const char* s : {"InvMasses", "InvRotationalMasses"})
        if (auto it = wrapped.find(s); it != wrapped.end() && it->is_array())
            for (auto& e : *it) e = nlohmann::json::array({e});
    // The chain stops at the first bad list, so error describes that one.
    bool ok = ReadList<3>(j, "Positions", d.Positions, error, v3) &&
              ReadList<4>(j, "RestPositions", d.RestPositions, error, v4) &&
              ReadList<4>(j, "Orientations", d.Orientations, error, q) &&
              ReadList<4>(j, "RestOrientations", d.RestOrientations, error, q) &&
              ReadList<3>(j, "Velocities", d.Velocities, error, v3) &&
              ReadList<3>(j, "AngularVelocities", d.AngularVelocities, error, v3) &&
              ReadScalars(wrapped, "InvMasses", d.InvMasses, error) &&
              ReadScalars(wrapped, "InvRotationalMasses", d.InvRotationalMasses, error) &&
              ReadList<3>(j, "PrincipalRadii", d.PrincipalRadii, error, v3) &&
              ReadList<4>(j, "Colors", d.Colors, error, v4);
    if (!ok) return false;
    if (auto it = j.find("Phases"); it != j.end()) {
        if (!it->is_array()) {
            error = "Phases: expected a list of integers";
            return false;
        }
        for (auto& e : *it) {
            if (!e.is_number_integer()) {
                error = "Phases: expected a list of integers";
                return false;
            }
            d.Phases.push_back(e.get<int32_t>());
        }
    }
    // Comes after Phases has been read, so that its length is checked with the others.
    if (std::string e = d.CheckLengths(); !e.empty()) {
        error = e;
        return false;
    }
    out = std::move(d);
    return true;
}

}  // namespace Knotwork
