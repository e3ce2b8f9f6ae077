/*
 * Settles a stage's ropes in a headless physics world, judges the resting state and writes it into
 * the stage's JSON. Bake takes the expected crossings from the flat plan, steps a BakeWorld with
 * solver sleep off until the particles hold still, and collects one state per rope together with
 * any problems. It then gives those states to RunCalm, which builds a fresh world with sleep on
 * and measures how far they move. Contacts reach both runs through LastContacts, which a solver
 * callback rewrites. Positions pass through StorableFloat before they are hashed, so StateHash can
 * repeat the number from a loaded file.
 */
#include "tools/baker/Baker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "platform/Engine.h"
#include "platform/NumberText.h"
#include "platform/RopePhysics.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/Stage.h"
#include "tools/baker/StageModel.h"
#include "tools/leveltools/Readability.h"

namespace Content {

using nlohmann::json;

namespace {

constexpr double Frame = 1.0 / 60.0;
constexpr float TouchDistance = 0.01f;  // as the game's contact tracker counts a touch

// A headless world with the game's rope solver and one stage in it.
struct BakeWorld {
    std::unique_ptr<Engine::World> W;
    Engine::Ref<Engine::RopeSolver> Solver;
    Engine::Ref<::Stage> Stage;
    std::set<RopePair> LastContacts;
    std::string Error;

    // `sleep` false: the settle runs on past the point where the game's solver would freeze a
    // quiet rope, so the stored state is the rope's rest and not merely close to it.
    BakeWorld(const Knotwork::StageDesc& desc, bool sleep) {
        W = std::make_unique<Engine::World>();
        RegisterPuzzleComponents();
        Engine::TemplateData physics;
        physics.ResourcePath = "baker/Physics";
        physics.File = "baker/Physics";
        physics.Root = {{"name", "Physics"},
                        {"components", json::array({{{"type", "RopeSolver"}, {"fields", {{"Sleep", sleep}}}}})}};
        auto phys = Engine::Templates::Instantiate(*W, physics, {});
        if (!phys) {
            Error = "the rope solver could not be made: " + phys.Error;
            return;
        }
        Solver = phys.Root->GetComponent<Engine::RopeSolver>();
        // The callback keeps `this`, so a BakeWorld must stay at the address where it was built.
        // It is subscribed before the first step, so contacts reported during that step are
        // recorded too.
        Solver->SubscribeParticleContacts([this](const Engine::RopeContactReport& r) { OnContacts(r); });
        auto root = W->CreateObject("StageRoot");
        auto built = Knotwork::StageTemplate::Instantiate(*W, desc, "Stages/" + desc.Name, root);
        if (!built) {
            Error = built.Error;
            return;
        }
        if (Engine::GameObject* o = built.Root.Get()) Stage = o->GetComponent<::Stage>();
        if (!Stage) Error = "the stage has no Stage component";
        // Bake and RunCalm read rope positions straight after construction, so their starting
        // point is the state one step in, and neither counts this step.
        W->Step(Frame);
    }

    // Finds the rope's number through the parent of the actor's object. 0 means that no rope was
    // found, and OnContacts drops such a contact.
    static int IndexOf(const Engine::Ref<Engine::RopeActor>& a) {
        if (!a) return 0;
        Engine::GameObject& o = a->Object();
        for (const Engine::ObjectRef& p : {o.GetTransform().Parent()})
            if (Engine::GameObject* po = p.Get())
                if (auto rope = po->GetComponent<Knotwork::Rope>()) return rope->RopeIndex;
        return 0;
    }

    void OnContacts(const Engine::RopeContactReport& r) {
        LastContacts.clear();
        for (const auto& c : r.Contacts) {
            if (c.Distance >= TouchDistance) continue;
            const int a = IndexOf(r.ParticleActors[static_cast<size_t>(c.ParticleA)]);
            const int b = IndexOf(r.ParticleActors[static_cast<size_t>(c.ParticleB)]);
            // A rope touching itself is skipped. The lower number goes first, so contacts 3 with 1
            // and 1 with 3 become the single entry 1-3.
            if (a && b && a != b) LastContacts.insert({std::min(a, b), std::max(a, b)});
        }
    }

    bool AllAsleep() const {
        for (const auto& rope : Stage->Ropes) {
            auto sim = rope ? rope->SimulatedRope() : Engine::Ref<Engine::RopeActor>{};
            if (sim && sim->IsLoaded() && !Solver->Sim()->IsAsleep(sim->ActorId())) return false;
        }
        return true;
    }
};

// Shortest text that reads back (as a double, then a float) as the same float.
double StorableFloat(float v) {
    // Through the engine's number text: the browser's standard library has no float to_chars.
    const double d = std::strtod(Engine::ShortestText(v).c_str(), nullptr);
    // 0.1f widened to double is 0.10000000149011612, while the text "0.1" parses to 0.1 and still
    // casts back to 0.1f, so 0.1 is returned.
    return static_cast<float>(d) == v ? d : static_cast<double>(v);
}

// Feeds in the four bytes lowest first, taken by shifting and not from memory, so the machine's
// byte order does not matter. It sees bits, not values: 0.0 and -0.0 hash differently.
void Fnv(std::uint64_t& h, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
}

std::uint64_t HashStates(const std::vector<Knotwork::RopeSolverData>& states) {
    std::uint64_t h = 14695981039346656037ull;
    for (const auto& s : states)
        for (const auto& p : s.Positions) {
            Fnv(h, p.x);
            Fnv(h, p.y);
            Fnv(h, p.z);
        }
    return h;
}

std::string Pairs(const std::vector<RopePair>& v) {
    std::string s;
    for (auto [a, b] : v) s += (s.empty() ? "" : " ") + std::to_string(a) + "-" + std::to_string(b);
    return s.empty() ? "none" : s;
}

std::string Hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

std::string BakeResult::Describe() const {
    std::string s = Ok ? "baked" : "rejected";
    s += ": " + std::to_string(Steps) + " steps" + (Slept ? "" : " (not asleep)") + ", contacts " + Pairs(Contacts) +
         ", crossings " + Pairs(Declared) + ", calm drift " + std::to_string(CalmDrift) + ", hash " + Hex(Hash);
    for (const auto& p : Problems) s += "\n  " + p;
    return s;
}

// Nothing carries over from an earlier run except the states inside the description. If the build
// fails, the fields besides Error keep their defaults: drift 0 and no contacts.
Baker::CalmRun Baker::RunCalm(const Knotwork::StageDesc& desc, int steps) {
    CalmRun out;
    BakeWorld bw(desc, true);
    if (!bw.Error.empty()) {
        out.Error = bw.Error;
        return out;
    }
    // Drift is measured from here and not from step to step, so slow creep adds up: 1e-5 u a step
    // in one direction makes 1.2e-3 u over 120 steps.
    std::vector<std::vector<glm::vec3>> start;
    for (const auto& rope : bw.Stage->Ropes) start.push_back(rope->SimulatedRope()->Positions());
    out.ContactsBefore.assign(bw.LastContacts.begin(), bw.LastContacts.end());
    for (int i = 0; i < steps; ++i) bw.W->Step(Frame);
    out.ContactsAfter.assign(bw.LastContacts.begin(), bw.LastContacts.end());
    for (size_t r = 0; r < bw.Stage->Ropes.size(); ++r) {
        const auto& rope = bw.Stage->Ropes[r];
        const auto now = rope->SimulatedRope()->Positions();
        for (size_t k = 0; k < now.size() && k < start[r].size(); ++k)
            out.Drift = std::max(out.Drift, glm::length(now[k] - start[r][k]));
        out.Stretched = out.Stretched || rope->IsMovedToMaxLength();
    }
    return out;
}

BakeResult Baker::Bake(const Knotwork::StageDesc& input, const BakeOptions& options) {
    BakeResult out;
    Knotwork::StageDesc desc = input;
    // Old states go first, so that a second bake does not start from the result of the first.
    for (auto& r : desc.Ropes) r.Baked.reset();
    LevelTools::Stage plan;
    std::string error;
    if (!StageModel::ToModel(desc, plan, error)) {
        out.Problems.push_back(error);
        return out;
    }
    for (const auto& c : LevelTools::Readability::Crossings(plan)) {
        // Crossings name ropes by their place in the plan's list, contacts by RopeIndex. The ids
        // that ToModel copied from the description bring both to the same numbers.
        const int a = plan.Ropes[static_cast<size_t>(c.RopeA)].Id, b = plan.Ropes[static_cast<size_t>(c.RopeB)].Id;
        out.Declared.push_back({std::min(a, b), std::max(a, b)});
    }
    std::sort(out.Declared.begin(), out.Declared.end());

    BakeWorld bw(desc, false);
    if (!bw.Error.empty()) {
        out.Problems.push_back(bw.Error);
        return out;
    }
    auto allPositions = [&bw] {
        std::vector<glm::vec3> all;
        for (const auto& rope : bw.Stage->Ropes)
            for (glm::vec3 p : rope->SimulatedRope()->Positions()) all.push_back(p);
        return all;
    };
    std::vector<glm::vec3> before = allPositions();
    int quietFor = 0;
    // Motion is compared between neighbouring steps, and one step at or above RestMotion sets the
    // count back to 0. The default 1e-5 u a step is 6e-4 u a second. Running into MaxSteps leaves
    // Slept false but adds no problem by itself.
    for (out.Steps = 0; out.Steps < options.MaxSteps; ++out.Steps) {
        bw.W->Step(Frame);
        const std::vector<glm::vec3> now = allPositions();
        float moved = 0.0f;
        for (size_t k = 0; k < now.size() && k < before.size(); ++k)
            moved = std::max(moved, glm::length(now[k] - before[k]));
        before = now;
        quietFor = moved < options.RestMotion ? quietFor + 1 : 0;
        if (quietFor >= options.SleepSteps) {
            out.Slept = true;
            // The break skips the loop's own increment. If the first 30 steps are all quiet, Steps
            // is 29 here and must become 30.
            ++out.Steps;
            break;
        }
    }
    out.Contacts.assign(bw.LastContacts.begin(), bw.LastContacts.end());

    for (size_t i = 0; i < bw.Stage->Ropes.size(); ++i) {
        const auto& rope = bw.Stage->Ropes[i];
        auto sim = rope->SimulatedRope();
        const std::string who = "rope " + std::to_string(rope->RopeIndex);
        if (rope->IsMovedToMaxLength())
            out.Problems.push_back(who + " is stretched at rest (" + std::to_string(sim->CurrentLength()) + " over " +
                                   std::to_string(sim->RestLength()) + ")");
        Knotwork::RopeSolverData d;
        for (glm::vec3 p : sim->Positions())
            d.Positions.push_back({StorableFloat(p.x), StorableFloat(p.y), StorableFloat(p.z)});
        // The rest positions are running sums of the rest lengths, held in x: lengths 0.25 and
        // 0.25 give 0, 0.25 and 0.5, one entry more than there are lengths.
        const auto rest = RopeSim::BlueprintRestLengths(*sim->Blueprint());
        float along = 0.0f;
        d.RestPositions.push_back(glm::vec4(0.0f));
        for (float l : rest) {
            along += l;
            d.RestPositions.push_back({StorableFloat(along), 0.0f, 0.0f, 0.0f});
        }
        // Rope-local ends: which rods hold this rope.
        const Knotwork::StageRopeDesc* rd = nullptr;
        for (const auto& r : desc.Ropes)
            if (r.Index == rope->RopeIndex) rd = &r;
        for (size_t k = 0; k < d.Positions.size(); ++k) {
            const glm::vec3 p = d.Positions[k];
            if (p.y < -0.01f) out.Problems.push_back(who + " lies under the ground");
            for (size_t rod = 0; rd && rod < desc.Rods.size(); ++rod) {
                if (static_cast<int>(rod) == rd->Ends[0].Rod || static_cast<int>(rod) == rd->Ends[1].Rod) continue;
                const auto& rodDesc = desc.Rods[rod];
                // A particle lies on a rod when, seen from above, it is nearer than the body
                // radius plus the rope's radius and is also below the rod's height. Passing over
                // the top is allowed.
                const float dxz = glm::length(glm::vec2(p.x - rodDesc.Position.x, p.z - rodDesc.Position.z));
                if (dxz < rodDesc.BodyRadius + rd->Radius && p.y < rodDesc.Height) {
                    out.Problems.push_back(who + " lies on rod " + std::to_string(rod));
                    break;
                }
            }
        }
        out.States.push_back(std::move(d));
    }
    // The solver creeps for a long time below a millimetre a second; what counts is the calm
    // start checked below.
    if (options.CheckContacts) {
        std::vector<RopePair> missing, extra;
        std::set_difference(out.Declared.begin(), out.Declared.end(), out.Contacts.begin(), out.Contacts.end(),
                            std::back_inserter(missing));
        // Ropes leaving one rod lie against each other by its foot; that touch is expected, not a
        // crossing (and goes with the rope that leaves).
        std::set<RopePair> allowed(out.Declared.begin(), out.Declared.end());
        // If ropes 1 and 2 both end on rod 3, the pair 1-2 is allowed but not required: it goes
        // into `allowed`, not into Declared, so its absence is no problem.
        for (size_t i = 0; i < desc.Ropes.size(); ++i)
            for (size_t j = i + 1; j < desc.Ropes.size(); ++j) {
                const auto& a = desc.Ropes[i];
                const auto& b = desc.Ropes[j];
                bool share = false;
                for (const auto& ea : a.Ends)
                    for (const auto& eb : b.Ends) share = share || ea.Rod == eb.Rod;
                if (share) allowed.insert({std::min(a.Index, b.Index), std::max(a.Index, b.Index)});
            }
        for (const auto& c : out.Contacts)
            if (!allowed.count(c)) extra.push_back(c);
        if (!missing.empty()) out.Problems.push_back("crossing ropes not touching at rest: " + Pairs(missing));
        if (!extra.empty())
            out.Problems.push_back("ropes touching at rest that cross nowhere in the plan: " + Pairs(extra));
    }
    out.Hash = HashStates(out.States);

    // Calm start: the stored state, loaded as the game loads it.
    Knotwork::StageDesc baked = desc;
    // States are matched to ropes by place in the list, so the built stage must keep its ropes in
    // the description's order.
    for (size_t i = 0; i < baked.Ropes.size() && i < out.States.size(); ++i) baked.Ropes[i].Baked = out.States[i];
    CalmRun calm = RunCalm(baked, options.CalmSteps);
    out.CalmDrift = calm.Drift;
    if (!calm.Error.empty()) out.Problems.push_back("the baked stage does not build: " + calm.Error);
    if (calm.Drift > options.CalmDrift)
        out.Problems.push_back("not calm: a particle drifts " + std::to_string(calm.Drift) + " u in " +
                               std::to_string(options.CalmSteps) + " steps");
    if (calm.Stretched) out.Problems.push_back("not calm: a rope ends stretched");
    // Both lists come out of a std::set, so they are sorted and can be compared directly. This
    // check runs even with CheckContacts off.
    if (calm.ContactsAfter != out.Contacts)
        out.Problems.push_back("not calm: contacts change from " + Pairs(out.Contacts) + " to " +
                               Pairs(calm.ContactsAfter));
    // The checks above report only through Problems, so the verdict has to come last. The early
    // returns leave Ok false.
    out.Ok = out.Problems.empty();
    return out;
}

// Ropes without a stored state are passed over, so a partly baked stage hashes only the ropes that
// have one.
std::uint64_t Baker::StateHash(const Knotwork::StageDesc& stage) {
    std::vector<Knotwork::RopeSolverData> states;
    for (const auto& r : stage.Ropes)
        if (r.Baked) states.push_back(*r.Baked);
    return HashStates(states);
}

// Works on a copy and matches states to the JSON ropes by place. Ok is not consulted, so the
// caller decides whether a rejected bake gets stored.
json Baker::Store(const json& stageFile, const BakeResult& bake) {
    json out = stageFile;
    auto& ropes = out["ropes"];
    for (size_t i = 0; i < ropes.size() && i < bake.States.size(); ++i) {
        const auto& s = bake.States[i];
        json pos = json::array(), rest = json::array();
        for (auto p : s.Positions) pos.push_back({StorableFloat(p.x), StorableFloat(p.y), StorableFloat(p.z)});
        for (auto p : s.RestPositions) rest.push_back({StorableFloat(p.x), 0, 0, 0});
        ropes[i]["state"] = {{"Positions", pos}, {"RestPositions", rest}};
    }
    json contacts = json::array();
    for (auto [a, b] : bake.Contacts) contacts.push_back({a, b});
    out["bake"] = {{"baker", Version},
                   {"steps", bake.Steps},
                   {"stepSeconds", "1/60"},
                   {"hash", Hex(bake.Hash)},
                   {"contacts", contacts}};
    return out;
}

}  // namespace Content
