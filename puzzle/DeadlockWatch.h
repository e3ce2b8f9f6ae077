#pragma once
// Shows the player a pair of ropes that wait on each other. Two ropes paired on their rods but
// still lying across one another can both wait for good: each match waits for its rope to be
// free, and the other rope is what it touches. Once two such pairs have waited on each other for
// HoldSeconds, this marks the crossing that holds them with a pulsing ring that lies on both
// ropes, logs one line, and lists the hold for the trace. It changes no rule: lifting either end
// still ends the wait, and the mark goes with the wait.
#include <vector>

#include <glm/glm.hpp>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"

class DeadlockWatch : public Engine::Component {
public:
    static constexpr double HoldSeconds = 3.0;
    static constexpr double PulseSeconds = 1.0;  // the ring is shown again this often

    struct Hold {
        int RopeA = 0;  // RopeIndex, RopeA < RopeB
        int RopeB = 0;
        int RodA = -1;  // the rods the two pairs wait on (stage order)
        int RodB = -1;
        glm::vec3 At{0.0f};  // where the two ropes lie nearest each other
        double Since = 0.0;  // game time the later of the two waits began
    };

    // The holds shown now, oldest first.
    const std::vector<Hold>& Holds() const { return m_holds; }
    // Rope actor pairs in contact in the latest step (the closeness the match rule counts), each
    // pair once, lower id first.
    const std::vector<std::pair<Engine::SlotId, Engine::SlotId>>& TouchingPairs() const { return m_touching; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Mark {
        int RopeA = 0;
        int RopeB = 0;
        Engine::ObjectRef Object;
        double LastPulse = 0.0;
    };
    void Subscribe();
    void OnContacts(const Engine::RopeContactReport& report);
    void ClearMarks();

    std::vector<double> m_waitingSince;                                 // per rod, < 0 while not waiting
    std::vector<std::pair<Engine::SlotId, Engine::SlotId>> m_touching;  // rope actor pairs in contact, latest step
    std::vector<Hold> m_holds;
    std::vector<Mark> m_marks;
    Engine::Ref<Engine::RopeSolver> m_solver;
    Engine::RopeSolver::SubscriptionId m_subscription = 0;
};
