/*
 * Turns the solver's contact reports into a list of touching rope actors and answers tangle
 * queries from that list. Each report replaces the list, so CheckColliding reflects the latest
 * report and not a history. Enabling subscribes, Update retries or renews the subscription, and
 * disabling ends it.
 */
#include "puzzle/RopeCollisionManager.h"

#include <algorithm>

#include "puzzle/Rope.h"

void RopeCollisionManager::LoadFields(Engine::Fields& f) {
    f.ReadRef("Solver", Solver);
    f.Read("mCloseDistance", mCloseDistance);
}

void RopeCollisionManager::Subscribe() {
    // An id of 0 means not subscribed; without this guard a second call would have every report
    // handled twice.
    if (m_subscription != 0) return;
    Engine::Ref<Engine::RopeSolver> s = Solver ? Solver : Engine::RopeSolver::Find(GetWorld());
    if (!s) return;
    // The callback holds a reference and not a bare pointer, so a report that arrives after this
    // component is gone is ignored.
    const Engine::Ref<RopeCollisionManager> self = RefTo<RopeCollisionManager>();
    m_subscription = s->SubscribeParticleContacts([self](const Engine::RopeContactReport& r) {
        if (RopeCollisionManager* m = self.Get()) m->OnParticleContacts(r);
    });
    m_subscribedTo = s;
}

void RopeCollisionManager::OnEnable() { Subscribe(); }

// A solver that comes into the scene after this component is picked up on the next frame.
void RopeCollisionManager::Update() {
    // When the solver is gone its id is dropped, so the next line can subscribe to another in the
    // same frame.
    if (m_subscription != 0 && !m_subscribedTo) m_subscription = 0;
    if (m_subscription == 0) Subscribe();
}

void RopeCollisionManager::OnDisable() {
    if (Engine::RopeSolver* s = m_subscribedTo.Get()) s->UnsubscribeParticleContacts(m_subscription);
    m_subscription = 0;
    m_subscribedTo = {};
}

void RopeCollisionManager::InitializeCollisionData() { CollidingRope.clear(); }

void RopeCollisionManager::OnParticleContacts(const Engine::RopeContactReport& report) {
    CollidingRope.clear();
    const auto& table = report.ParticleActors;
    const int64_t n = static_cast<int64_t>(table.size());
    auto add = [this](const Engine::Ref<Engine::RopeActor>& a) {
        if (std::find(CollidingRope.begin(), CollidingRope.end(), a) == CollidingRope.end()) CollidingRope.push_back(a);
    };
    for (const RopeSim::ParticleContact& c : report.Contacts) {
        // A NaN distance fails this test too.
        if (!(c.Distance < mCloseDistance)) continue;
        if (c.ParticleA < 0 || c.ParticleA >= n || c.ParticleB < 0 || c.ParticleB >= n) continue;
        const auto& a = table[static_cast<size_t>(c.ParticleA)];
        const auto& b = table[static_cast<size_t>(c.ParticleB)];
        // A free slot owns no rope: nothing to mark.
        if (a.Id().WorldSerial == 0 || b.Id().WorldSerial == 0) continue;
        // A rope touching itself is not a tangle with another one.
        if (a == b) continue;
        add(a);
        add(b);
    }
}

bool RopeCollisionManager::CheckColliding(Engine::Ref<Knotwork::Rope> rope) const {
    const Knotwork::Rope* r = rope.Get();
    if (!r) return false;
    const Engine::ObjectRef ropeObject = r->ObjectHandle();
    for (const auto& actor : CollidingRope) {
        // An actor destroyed since the report resolves to null and is skipped.
        const Engine::RopeActor* a = actor.Get();
        if (a && a->GetTransform().Parent() == ropeObject) return true;
    }
    return false;
}
