#pragma once
// Hints: the next move of a shortest winning solution from the stage as it stands now.
//
// While the player's moves follow the stage's recorded solution (proven in the game when the
// stage was made), the hint is its next move. Otherwise the stage's plan (the level tools' stage
// model, kept in the stage file, or read off a hand-made stage's rods and ropes) is played forward
// through the moves the player has made (the move history), so the model knows which rod each
// folded rope came from and which pairs wait; when that replay does not end on the stacks on
// screen (a move the model would not offer), the stacks on screen are taken as they are. A*
// with the model's admissible bound then plans a shortest solution.
//
// Off the recorded line the model alone is not trusted: ropes the player moved may lie where
// the plan view does not expect them, and a match it counts on may never come (two pairs lying
// on each other wait for good). So each planned line is first played on a copy of the rope
// physics (HintTrial); a pair the ropes keep waiting where the model let it go has what held it
// pinned in the model as touching, and the line is planned again. Only a line that wins in the
// physics gives the hint (its first move); a state from which none is found gets no hint rather
// than a guess.
//
// A hint shows for ShowSeconds (an arrow from rod to rod, fading) or until a handle moves.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Engine.h"

class Stage;

class HintAdvisor : public Engine::Component {
public:
    static inline Engine::Ref<HintAdvisor> Instance;
    static constexpr double ShowSeconds = 2.0;
    // Search budget: far above what the heaviest shipped stage needs from its start.
    static constexpr std::size_t MaxExpansions = 2000000;
    // Plans checked in the rope physics before giving up (each one knows more of what the
    // physics refused), and re-plans within one check after the ropes did better than planned.
    static constexpr int MaxPlans = 24;
    static constexpr int MaxReplans = 4;

    struct Hint {
        int From = -1;  // rod indices in the stage's rod list
        int To = -1;
        int MovesLeft = 0;  // length of the line it starts (the recorded one, or the one that won in the physics)
        std::string Text() const { return std::to_string(From) + ">" + std::to_string(To); }
    };

    // The hint for the stage on screen now; nothing, with the reason in `why`, when there is none.
    std::optional<Hint> Find(std::string& why) const;
    // Finds a hint and shows it; the reason when nothing is shown.
    std::string ShowHint();

    // The hint on show, if any, and its opacity (1 when shown, 0 at ShowSeconds).
    const std::optional<Hint>& Shown() const { return m_shown; }
    float ShownAlpha() const;
    int HintsThisLevel() const { return m_count; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Ref<::Stage> m_stage;
    std::optional<Hint> m_shown;
    double m_shownAt = 0.0;
    bool m_sawLift = false;
    int m_count = 0;
};
