#pragma once
// A look-ahead in the rope physics for the hints. The plan-view model that plans a hint can be
// wrong about where a rope lies once the player has moved it off the stage's recorded line (a
// rope pulled across a rod, a fold that came to rest elsewhere), and then a match it counts on
// never comes. So a planned line is first played here: on a private copy of the rope solver,
// each move the way the game plays it (the handle rises 0.1 s, flies 0.2 s to the target rod's
// approach point and drops 0.2 s into its slot, eased as the game's tweens are), the ropes left
// to settle, and the game's match rule applied after every step (a pair on a rod waits until its
// rope touches no other rope closer than the contact tracker's distance, then goes). Nothing of
// the game sees it: no handle, rod, routine, sound or event, and the live solver is untouched.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/RopePhysics.h"
#include "puzzle/SlicedWork.h"
#include "tools/leveltools/BoardState.h"
#include "tools/leveltools/Stage.h"

class Stage;

class HintTrial {
public:
    static constexpr double LiftSeconds = 0.1;
    static constexpr double FlightSeconds = 0.2;
    static constexpr double DropSeconds = 0.2;
    static constexpr double SettleCapSeconds = 3.0;  // as long as the solver bot waits for quiet
    static constexpr double SettleMinSeconds = 0.2;

    struct RodPlace {
        glm::vec3 Base{0.0f};
        float TopY = 0.0f;
        glm::vec3 Approach{0.0f};
        std::vector<glm::vec3> Slots;  // bottom first
    };
    struct Hand {
        RopeSim::PinId Pin;
        glm::vec3 At{0.0f};
    };
    using EndTable = std::array<std::array<std::uint8_t, LevelTools::Stage::MaxStack>, LevelTools::Stage::MaxRods>;
    // Everything a look-ahead needs of the stage on screen, copied from it in one go on the game's
    // thread: the solver (its own copy, reporting to nobody), rod places, rope ends and their pins.
    // A seed holds no reference to anything of the game, so trials may start from it on any thread
    // (one thread at a time).
    struct Seed {
        std::unique_ptr<RopeSim::Solver> Sim;
        std::vector<RodPlace> Rods;
        std::vector<RopeSim::ActorId> Actors;
        std::vector<std::array<Hand, 2>> Hands;
        EndTable EndAt{};
        float CloseDistance = 0.01f;
    };

    HintTrial();
    ~HintTrial();
    HintTrial(const HintTrial&) = delete;
    HintTrial& operator=(const HintTrial&) = delete;

    // Copies the stage on screen into `seed`. False, with the reason, when it cannot (no solver, a
    // rope that is not loaded).
    static bool Capture(const Stage& stage, const LevelTools::Stage& plan, Seed& seed, std::string& why);
    // Starts from a seed, whose stacks are `board` in the plan's coding; touches nothing else.
    void Begin(const Seed& seed, const LevelTools::BoardState& board);

    // Plays one move (the top handle of From onto To) and lets the ropes settle.
    void Play(LevelTools::Move move);
    // The same, pausing after every solver step (Play runs it to its end). The trial must outlive it
    // and play nothing else meanwhile.
    SlicedWork PlaySteps(LevelTools::Move move);

    // The stacks, waiting pairs and fold sources as the physics left them.
    const LevelTools::BoardState& Board() const { return m_board; }
    bool Solved() const { return m_board.Solved(); }
    // A rope the solver froze as faulted (non-finite): the look-ahead proves nothing then.
    bool Faulted() const { return m_faulted; }
    // The ropes (plan indices) that rope `rope` touched in the last step.
    std::vector<int> TouchingOf(int rope) const;
    // Solver steps run so far.
    int Steps() const { return m_steps; }

private:
    // A handle's eased motion to a point, one solver step a frame.
    struct Motion {
        Hand* Of = nullptr;
        glm::vec3 From{0.0f}, To{0.0f};
        double Seconds = 0.0;
        int Frames = 0;
        int Frame = 1;
    };
    Motion Tween(int rope, int end, glm::vec3 to, double seconds);
    // The motion's next frame and its step; false (the handle put at its end) once it is over.
    bool Advance(Motion& motion);
    void StepOnce();
    void MapParticles();
    void RefreshContacts();
    void MatchFreePairs();
    bool Quiet() const;

    std::unique_ptr<RopeSim::Solver> m_sim;
    std::vector<RodPlace> m_rods;
    std::vector<RopeSim::ActorId> m_actors;  // per plan rope; empty id once matched
    std::vector<std::array<Hand, 2>> m_hands;
    // Which end of its rope each stacked handle is (0 start, 1 end), beside m_board's slots.
    EndTable m_endAt{};
    std::vector<int> m_ropeOfParticle;         // solver particle -> plan rope, -1 for none
    std::vector<std::vector<int>> m_touching;  // per plan rope, the ropes touching it in the last step
    LevelTools::BoardState m_board;
    float m_closeDistance = 0.01f;
    double m_dt = 1.0 / 60.0;
    int m_steps = 0;
    bool m_faulted = false;
    bool m_matchedThisStep = false;
};
