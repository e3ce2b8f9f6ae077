/*
 * Finds pairs of waiting ropes that touch and keeps one pulsing ring for each pair. The solver's
 * contact reports reach OnContacts, which rebuilds m_touching; Update times how long each rod has
 * waited and joins both facts into holds. Holds are built anew on every update, while marks carry
 * over, so logging and pulsing depend on what was shown before. OnContacts and Update both order a
 * pair by actor id, and the lookup between them relies on it.
 */
#include "puzzle/DeadlockWatch.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"

namespace {

// Where two rope actors lie nearest each other: the midpoint of their closest render points.
glm::vec3 NearestPoint(const Engine::RopeActor& a, const Engine::RopeActor& b) {
    std::vector<RopeSim::TubeFrame> fa, fb;
    a.BuildRenderData(1, fa);
    b.BuildRenderData(1, fb);
    float best = FLT_MAX;
    // The answer when either rope yields no render points: the loops then never run and the first
    // actor's own position stands.
    glm::vec3 at = a.GetTransform().Position();
    for (const auto& p : fa)
        for (const auto& q : fb) {
            const glm::vec3 d = p.Position - q.Position;
            // Squared lengths order the same way as lengths, so no root is needed for any of the
            // point pairs.
            const float d2 = glm::dot(d, d);
            if (d2 < best) {
                best = d2;
                at = (p.Position + q.Position) * 0.5f;
            }
        }
    return at;
}

}  // namespace

void DeadlockWatch::OnEnable() { Subscribe(); }

void DeadlockWatch::OnDisable() {
    if (Engine::RopeSolver* s = m_solver.Get()) s->UnsubscribeParticleContacts(m_subscription);
    m_subscription = 0;
    m_solver = {};
    m_touching.clear();
    m_holds.clear();
    ClearMarks();
}

void DeadlockWatch::Subscribe() {
    // Update calls this each time, so a solver that appears late, or replaces one that is gone, is
    // picked up; while the current one lives, nothing is subscribed twice.
    if (m_subscription != 0 && m_solver) return;
    m_subscription = 0;
    Engine::Ref<Engine::RopeSolver> s = Engine::RopeSolver::Find(GetWorld());
    if (!s) return;
    const Engine::Ref<DeadlockWatch> self = RefTo<DeadlockWatch>();
    // The callback holds a reference that is looked up on each call, so a report arriving after
    // this component is gone does nothing.
    m_subscription = s->SubscribeParticleContacts([self](const Engine::RopeContactReport& r) {
        if (DeadlockWatch* w = self.Get()) w->OnContacts(r);
    });
    m_solver = s;
}

void DeadlockWatch::OnContacts(const Engine::RopeContactReport& report) {
    // The same closeness the match rule counts as touching.
    GamePlay* gp = GamePlay::Instance.Get();
    const ::RopeCollisionManager* cm = gp ? gp->RopeCollisionManager.Get() : nullptr;
    const float close = cm ? cm->mCloseDistance : 0.01f;
    m_touching.clear();
    const auto& table = report.ParticleActors;
    for (const RopeSim::ParticleContact& c : report.Contacts) {
        // Written as a negation so that a NaN distance is skipped as well.
        if (!(c.Distance < close)) continue;
        if (c.ParticleA < 0 || c.ParticleB < 0 || static_cast<size_t>(c.ParticleA) >= table.size() ||
            static_cast<size_t>(c.ParticleB) >= table.size())
            continue;
        Engine::SlotId a = table[static_cast<size_t>(c.ParticleA)].Id();
        Engine::SlotId b = table[static_cast<size_t>(c.ParticleB)].Id();
        // A rope touching itself is no pair, and an id with world serial 0 is not used.
        if (a.WorldSerial == 0 || b.WorldSerial == 0 || a == b) continue;
        // With ids ordered, contacts (7, 3) and (3, 7) become the same entry, and many touching
        // particles still give one pair.
        if (b < a) std::swap(a, b);
        if (std::find(m_touching.begin(), m_touching.end(), std::pair{a, b}) == m_touching.end())
            m_touching.push_back({a, b});
    }
}

void DeadlockWatch::ClearMarks() {
    for (auto& m : m_marks)
        if (m.Object) GetWorld().Destroy(m.Object);
    m_marks.clear();
}

void DeadlockWatch::Update() {
    Subscribe();
    GamePlay* gp = GamePlay::Instance.Get();
    const ::Stage* stage = gp ? gp->Stage.Get() : nullptr;
    // Outside play all wait times are dropped, so a wait seen when play resumes counts from zero.
    if (!stage || gp->GameState != ::GameState::Gaming) {
        m_waitingSince.clear();
        m_holds.clear();
        ClearMarks();
        return;
    }
    const double now = GetWorld().GameTime();
    // Only added entries get -1; rods already tracked keep their start times.
    m_waitingSince.resize(stage->Rods.size(), -1.0);
    struct Waiting {
        int Rod;
        int RopeIndex;
        Engine::Ref<Engine::RopeActor> Actor;
        double Since;
    };
    std::vector<Waiting> waiting;
    for (size_t i = 0; i < stage->Rods.size(); ++i) {
        const Knotwork::Rod* rod = stage->Rods[i].Get();
        if (!rod || !rod->IsWaitingForMatch()) {
            m_waitingSince[i] = -1.0;
            continue;
        }
        if (m_waitingSince[i] < 0.0) m_waitingSince[i] = now;
        const auto top = rod->Peek();
        const Knotwork::Rope* rope = top ? top->Rope.Get() : nullptr;
        // A rod whose top handle has no simulated rope keeps its clock running but cannot form a
        // hold, since there is no actor to look up among the contacts.
        auto actor = rope ? rope->SimulatedRope() : Engine::Ref<Engine::RopeActor>{};
        if (actor) waiting.push_back({static_cast<int>(i), rope->RopeIndex, actor, m_waitingSince[i]});
    }
    std::vector<Hold> holds;
    for (size_t x = 0; x < waiting.size(); ++x)
        for (size_t y = x + 1; y < waiting.size(); ++y) {
            const Waiting& a = waiting[x];
            const Waiting& b = waiting[y];
            // The later start counts, so both must have waited the full time: waits begun at 10.0
            // and 11.5 make a hold from 14.5 on.
            const double since = std::max(a.Since, b.Since);
            if (now - since < HoldSeconds) continue;
            Engine::SlotId ia = a.Actor.Id(), ib = b.Actor.Id();
            if (ib < ia) std::swap(ia, ib);
            if (std::find(m_touching.begin(), m_touching.end(), std::pair{ia, ib}) == m_touching.end()) continue;
            Hold h;
            // Holds are keyed by RopeIndex, not by the actor order used above. The rods are
            // swapped along with the ropes, so RodA stays the rod of RopeA.
            const bool aFirst = a.RopeIndex < b.RopeIndex;
            h.RopeA = aFirst ? a.RopeIndex : b.RopeIndex;
            h.RopeB = aFirst ? b.RopeIndex : a.RopeIndex;
            h.RodA = aFirst ? a.Rod : b.Rod;
            h.RodB = aFirst ? b.Rod : a.Rod;
            h.Since = since;
            h.At = NearestPoint(*a.Actor, *b.Actor);
            holds.push_back(h);
        }
    // Marks follow the holds: a new hold is logged once and gets its ring; a hold that ended
    // takes its ring away.
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        const bool kept = std::any_of(holds.begin(), holds.end(),
                                      [&](const Hold& h) { return h.RopeA == it->RopeA && h.RopeB == it->RopeB; });
        if (kept) {
            ++it;
            continue;
        }
        if (it->Object) GetWorld().Destroy(it->Object);
        it = m_marks.erase(it);
    }
    for (const Hold& h : holds) {
        auto mark = std::find_if(m_marks.begin(), m_marks.end(),
                                 [&](const Mark& m) { return m.RopeA == h.RopeA && m.RopeB == h.RopeB; });
        if (mark == m_marks.end()) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "Ropes %d and %d wait on each other: they cross at (%.2f, %.2f); lift one end to free them",
                          h.RopeA, h.RopeB, h.At.x, h.At.z);
            Engine::Log::Info(line);
            Mark m;
            m.RopeA = h.RopeA;
            m.RopeB = h.RopeB;
            m.Object = GetWorld().CreateObject("DeadlockMark");
            auto fx = GetWorld().AddComponent<Engine::ParticleEffect>(m.Object);
            fx->Style = "ring";
            fx->Color = {1.0f, 1.0f, 1.0f, 0.9f};
            fx->Duration = 0.8f;
            // Set one period back so that the pulse check below passes at once and a new ring
            // shows in this same update.
            m.LastPulse = now - PulseSeconds;
            m_marks.push_back(m);
            // push_back may move the vector's storage, so the iterator is taken afresh.
            mark = m_marks.end() - 1;
        }
        // If the ring's object is gone the mark still stays in the list, which keeps the line from
        // being logged again.
        if (Engine::GameObject* o = mark->Object.Get()) {
            // Set on each update, because the crossing shifts as the ropes move.
            o->GetTransform().SetPosition(h.At + glm::vec3(0.0f, 0.02f, 0.0f));
            if (now - mark->LastPulse >= PulseSeconds) {
                if (auto fx = o->GetComponent<Engine::ParticleEffect>()) fx->Play();
                mark->LastPulse = now;
            }
        }
    }
    // Moved last, since the mark loops above still read the local list.
    m_holds = std::move(holds);
}
