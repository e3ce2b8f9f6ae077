#pragma once
// Whether a rope is still tangled with another rope: follows the rope solver's particle contact
// report (delivered after every step) and keeps the rope actors that, in the latest step, came
// closer than mCloseDistance to a particle of another rope actor.
#include <vector>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"

namespace Knotwork {
class Rope;
}

class RopeCollisionManager : public Engine::Component {
public:
    Engine::Ref<Engine::RopeSolver> Solver;  // empty: the scene's first solver
    float mCloseDistance = 0.01f;
    // Actors with a counted contact in the latest report, no duplicates, in order of first contact.
    std::vector<Engine::Ref<Engine::RopeActor>> CollidingRope;

    void InitializeCollisionData();
    // True when CollidingRope holds an actor whose object is a direct child of the rope's object.
    bool CheckColliding(Engine::Ref<Knotwork::Rope> rope) const;
    // One contact report: rebuilds CollidingRope from scratch.
    void OnParticleContacts(const Engine::RopeContactReport& report);
    bool IsSubscribed() const { return m_subscription != 0; }

    void LoadFields(Engine::Fields& f) override;

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    void Subscribe();
    Engine::Ref<Engine::RopeSolver> m_subscribedTo;
    Engine::RopeSolver::SubscriptionId m_subscription = 0;
};
