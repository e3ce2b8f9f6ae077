/*
 * Copies the stage into plain data, then replays moves on a private solver while keeping a
 * matching record of the stacks. Capture fills a seed, Begin clones its solver, and PlaySteps
 * moves one handle at a time by shifting its pin target before each solver step. StepOnce is the
 * one place where the solver advances: it then rereads the contacts and lets MatchFreePairs change
 * both solver and board, so a match can fall in the middle of a move. Begin must run before the
 * first move, and each later move builds on the ropes and stacks the previous one left.
 */
#include "puzzle/HintTrial.h"

#include <algorithm>
#include <cmath>

#include "platform/Tweening.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Path.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"

using LevelTools::BoardState;

HintTrial::HintTrial() = default;
HintTrial::~HintTrial() = default;

// On false the seed may be half filled, even without a solver, so it must not be passed to Begin.
bool HintTrial::Capture(const Stage& stage, const LevelTools::Stage& plan, Seed& seed, std::string& why) {
    const GamePlay* gp = GamePlay::Instance.Get();
    auto solver = Engine::RopeSolver::Find(stage.GetWorld());
    if (!solver || !solver->Sim()) {
        why = "the stage has no rope solver";
        return false;
    }
    seed.Sim = std::make_unique<RopeSim::Solver>(*solver->Sim());
    // The copy must not carry the game's error callback: it would reach the game's log (perhaps
    // from another thread) as if the game's own ropes had faulted. Each trial sets its own.
    seed.Sim->SetErrorCallback([](std::string_view) {});
    if (gp && gp->RopeCollisionManager) seed.CloseDistance = gp->RopeCollisionManager->mCloseDistance;

    seed.Rods.clear();
    for (const auto& ref : stage.Rods) {
        const Knotwork::Rod* rod = ref.Get();
        if (!rod) {
            why = "a rod of the stage is gone";
            return false;
        }
        RodPlace p;
        p.Base = rod->GetTransform().Position();
        p.TopY = rod->TopPos.Get() ? rod->TopPos.Get()->GetTransform().Position().y : p.Base.y;
        p.Approach = rod->TopBackPos.Get() ? rod->TopBackPos.Get()->GetTransform().Position() : p.Base;
        for (const auto& path : rod->Paths)
            p.Slots.push_back(path.Target.Get() ? path.Target.Get()->GetTransform().Position() : p.Base);
        // PlaySteps clamps the slot index to size - 1, which would wrap around on an empty list,
        // so each rod gets at least one slot.
        if (p.Slots.empty()) p.Slots.push_back(p.Base);
        seed.Rods.push_back(p);
    }

    const size_t ropes = plan.Ropes.size();
    seed.Actors.assign(ropes, RopeSim::ActorId{});
    seed.Hands.assign(ropes, {});
    for (const auto& ref : stage.Ropes) {
        const Knotwork::Rope* rope = ref.Get();
        // A matched or missing rope keeps the empty actor id assigned above, and the trial's loops
        // skip it by that.
        if (!rope || rope->IsMatched) continue;
        const int index = plan.RopeIndex(rope->RopeIndex);
        auto actor = rope->SimulatedRope();
        if (index < 0 || !actor || !actor->IsLoaded()) {
            why = "rope " + std::to_string(rope->RopeIndex) + " is not in the rope solver";
            return false;
        }
        // Actor and pin ids come from the live solver but are used on its copies, so copying a
        // solver has to preserve them.
        seed.Actors[static_cast<size_t>(index)] = actor->ActorId();
        const Engine::GameObject* ends[2] = {actor->StartHandle.Get(), actor->EndHandle.Get()};
        for (int e = 0; e < 2; ++e) {
            Hand& hand = seed.Hands[static_cast<size_t>(index)][static_cast<size_t>(e)];
            hand.Pin = actor->EndPin(e == 0 ? RopeSim::RopeEnd::Start : RopeSim::RopeEnd::End);
            hand.At = ends[e] ? ends[e]->GetTransform().Position() : glm::vec3(0.0f);
        }
    }
    // Which end each stacked handle is.
    seed.EndAt = {};
    for (size_t r = 0; r < stage.Rods.size() && r < LevelTools::Stage::MaxRods; ++r) {
        const auto& handles = stage.Rods[r]->Handles();
        for (size_t k = 0; k < handles.size() && k < LevelTools::Stage::MaxStack; ++k) {
            const RopeHandle* h = handles[k].Get();
            const Knotwork::Rope* rope = h ? h->Rope.Get() : nullptr;
            auto actor = rope ? rope->SimulatedRope() : Engine::Ref<Engine::RopeActor>{};
            seed.EndAt[r][k] = actor && h && actor->EndHandle.Get() == &h->Object() ? 1 : 0;
        }
    }
    return true;
}

// Clones the seed's solver, so several trials can start from one seed. The particle map must be
// built before the contacts are read through it.
void HintTrial::Begin(const Seed& seed, const BoardState& board) {
    m_sim = std::make_unique<RopeSim::Solver>(*seed.Sim);
    // Whatever the copy reports (a faulted rope, a refused pin) makes the look-ahead worthless.
    m_sim->SetErrorCallback([this](std::string_view) { m_faulted = true; });
    // Later code divides by the step length, so a zero or negative setting falls back to 1/60 s.
    m_dt = m_sim->Settings().TimeStep > 0.0f ? m_sim->Settings().TimeStep : 1.0 / 60.0;
    m_closeDistance = seed.CloseDistance;
    m_board = board;
    m_rods = seed.Rods;
    m_actors = seed.Actors;
    m_hands = seed.Hands;
    m_endAt = seed.EndAt;
    m_touching.assign(m_actors.size(), {});
    m_steps = 0;
    m_faulted = false;
    MapParticles();
    RefreshContacts();
}

// Particles of no remaining rope stay at -1. The map has to be rebuilt after a rope is removed, or
// its old entries would still name that rope.
void HintTrial::MapParticles() {
    const auto owners = m_sim->ParticleActors();
    m_ropeOfParticle.assign(owners.size(), -1);
    for (size_t p = 0; p < owners.size(); ++p)
        for (size_t r = 0; r < m_actors.size(); ++r)
            if (m_actors[r] && owners[p] == m_actors[r]) m_ropeOfParticle[p] = static_cast<int>(r);
}

void HintTrial::RefreshContacts() {
    for (auto& t : m_touching) t.clear();
    const int n = static_cast<int>(m_ropeOfParticle.size());
    for (const RopeSim::ParticleContact& c : m_sim->ParticleContacts()) {
        // Written as a negated less-than so that a NaN distance is skipped too.
        if (!(c.Distance < m_closeDistance)) continue;
        if (c.ParticleA < 0 || c.ParticleA >= n || c.ParticleB < 0 || c.ParticleB >= n) continue;
        const int a = m_ropeOfParticle[static_cast<size_t>(c.ParticleA)];
        const int b = m_ropeOfParticle[static_cast<size_t>(c.ParticleB)];
        // A rope lying on itself does not count as touching, so it cannot hold up its own match.
        if (a < 0 || b < 0 || a == b) continue;
        auto add = [this](int to, int other) {
            auto& list = m_touching[static_cast<size_t>(to)];
            if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
        };
        add(a, b);
        add(b, a);
    }
}

// Sorted so that the answer does not depend on the order in which the solver reports contacts; an
// index out of range gives an empty list.
std::vector<int> HintTrial::TouchingOf(int rope) const {
    if (rope < 0 || rope >= static_cast<int>(m_touching.size())) return {};
    auto list = m_touching[static_cast<size_t>(rope)];
    std::sort(list.begin(), list.end());
    return list;
}

void HintTrial::MatchFreePairs() {
    // The game's rule: a waiting pair goes on the first frame its rope touches no other rope.
    // The game reels a matched rope in over half a second; here it leaves at once, which frees
    // the ropes it lay on no sooner than the game would in any way that changes an outcome.
    bool removed = false;
    for (int x = 0; x < static_cast<int>(m_rods.size()); ++x) {
        if (!m_board.IsWaiting(x)) continue;
        const int rope = m_board.Slot[x][0] - 1;
        // The touching lists are not refreshed within this pass, so a pair that lay only on a rope
        // removed just now goes after the next step at the earliest. Slots hold the plan index
        // plus one: a stored 5 is rope 4, and 0 is an empty slot.
        if (rope < 0 || !m_touching[static_cast<size_t>(rope)].empty()) continue;
        if (m_actors[static_cast<size_t>(rope)]) m_sim->RemoveRope(m_actors[static_cast<size_t>(rope)]);
        m_actors[static_cast<size_t>(rope)] = {};
        m_board.Count[x] = 0;
        m_board.Slot[x] = {0, 0, 0};
        m_board.Waiting = static_cast<std::uint16_t>(m_board.Waiting & ~(1u << x));
        m_board.Fold[rope] = BoardState::NoRod;
        removed = true;
    }
    if (removed) {
        m_matchedThisStep = true;
        MapParticles();
    }
}

// Pin targets are set before the step, and contacts are read after it, because the match rule must
// judge the positions this step produced.
void HintTrial::StepOnce() {
    for (size_t r = 0; r < m_hands.size(); ++r) {
        if (!m_actors[r]) continue;
        for (const Hand& h : m_hands[r])
            if (h.Pin) m_sim->SetPinTarget(h.Pin, h.At);
    }
    m_sim->Step();
    ++m_steps;
    for (const auto& a : m_actors)
        if (a && m_sim->IsFaulted(a)) m_faulted = true;
    RefreshContacts();
    MatchFreePairs();
}

// Starts from where the handle is now, so a motion must be made after the previous one has ended.
// At 1/60 s a 0.2 s motion takes 12 frames; the small subtraction keeps rounding noise from adding
// a 13th.
HintTrial::Motion HintTrial::Tween(int rope, int end, glm::vec3 to, double seconds) {
    Motion m;
    m.Of = &m_hands[static_cast<size_t>(rope)][static_cast<size_t>(end)];
    m.From = m.Of->At;
    m.To = to;
    m.Seconds = seconds;
    m.Frames = std::max(1, static_cast<int>(std::ceil(seconds / m_dt - 1e-9)));
    return m;
}

// Frames count from 1, so a 12-frame motion steps twelve times and the 13th call only puts the
// handle on its target. After a fault the motion ends at once without stepping.
bool HintTrial::Advance(Motion& m) {
    if (m.Frame > m.Frames || m_faulted) {
        m.Of->At = m.To;
        return false;
    }
    const float t = static_cast<float>(std::min(1.0, m.Frame * m_dt / m.Seconds));
    m.Of->At = m.From + (m.To - m.From) * Engine::Evaluate(Engine::Ease::OutQuad, t);
    StepOnce();
    ++m.Frame;
    return true;
}

bool HintTrial::Quiet() const {
    for (const auto& a : m_actors)
        if (a && !m_sim->IsAsleep(a)) return false;
    return true;
}

void HintTrial::Play(LevelTools::Move move) { PlaySteps(move).Finish(); }

// Rod numbers must not be negative, and the target needs a free slot. The board changes while the
// handle is up, before the flight.
SlicedWork HintTrial::PlaySteps(LevelTools::Move move) {
    using Pause = SlicedWork::Pause;
    const int s = move.From, t = move.To;
    if (m_faulted || s >= static_cast<int>(m_rods.size()) || t >= static_cast<int>(m_rods.size()) ||
        m_board.Count[s] == 0)
        co_return;
    const int k = m_board.Count[s] - 1;
    const int rope = m_board.Slot[s][k] - 1;
    const int end = m_endAt[s][k];
    // Lifting ends the wait of its rod.
    m_board.Waiting = static_cast<std::uint16_t>(m_board.Waiting & ~(1u << s));
    const RodPlace& from = m_rods[static_cast<size_t>(s)];
    // The waiting bit has to be cleared before this first step, since each step runs the match
    // rule and could remove the rope being lifted.
    for (Motion lift = Tween(rope, end, {from.Base.x, from.TopY, from.Base.z}, LiftSeconds); Advance(lift);)
        co_yield Pause{};
    StepOnce();  // the drop tap comes once the handle is up
    co_yield Pause{};
    m_board.Count[s] = static_cast<std::uint8_t>(k);
    m_board.Slot[s][k] = 0;
    // A third handle on a waiting pair ends that wait for good.
    m_board.Waiting = static_cast<std::uint16_t>(m_board.Waiting & ~(1u << t));
    // Read after the source lost its top handle, so a move onto its own rod returns to the same
    // slot: count 2 drops to 1, and slot 1 is filled again.
    const int slot = m_board.Count[t];
    m_board.Slot[t][slot] = static_cast<std::uint8_t>(rope + 1);
    m_endAt[t][slot] = static_cast<std::uint8_t>(end);
    m_board.Count[t] = static_cast<std::uint8_t>(slot + 1);
    const RodPlace& to = m_rods[static_cast<size_t>(t)];
    if (s != t)
        for (Motion flight = Tween(rope, end, to.Approach, FlightSeconds); Advance(flight);) co_yield Pause{};
    for (Motion drop =
             Tween(rope, end, to.Slots[std::min(static_cast<size_t>(slot), to.Slots.size() - 1)], DropSeconds);
         Advance(drop);)
        co_yield Pause{};
    int e0 = -1, e1 = -1;
    m_board.Ends(rope, e0, e1);
    // With both ends on one rod, the fold source is the rod this end came from: a move from 1 to
    // 3, where the other end lies, records 1. Putting a handle back keeps the earlier source.
    if (e0 == e1) {
        if (s != t) m_board.Fold[rope] = static_cast<std::uint8_t>(s);
    } else {
        m_board.Fold[rope] = BoardState::NoRod;
    }
    // Set only after the drop, so the new pair can first match in the settling steps below.
    if (m_board.Count[t] == 2 && m_board.Slot[t][0] == m_board.Slot[t][1])
        m_board.Waiting = static_cast<std::uint16_t>(m_board.Waiting | (1u << t));
    // Settle: until every rope sleeps and no match came in the last moments, or the cap.
    const int minSteps = static_cast<int>(SettleMinSeconds / m_dt);
    // At a 0.01 s step these are 20 and 300 steps. A match at f = 30 restarts the count, so
    // settling then lasts at least until f = 50 unless the board is solved or a rope faults.
    const int capSteps = static_cast<int>(SettleCapSeconds / m_dt);
    int sinceMatch = 0;
    for (int f = 0; f < capSteps && !m_faulted && !m_board.Solved(); ++f) {
        m_matchedThisStep = false;
        StepOnce();
        sinceMatch = m_matchedThisStep ? 0 : sinceMatch + 1;
        if (f >= minSteps && sinceMatch >= minSteps && Quiet()) break;
        co_yield Pause{};
    }
}
