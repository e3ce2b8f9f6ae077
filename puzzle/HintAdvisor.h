#pragma once
// Hints: the next move of a shortest winning solution from the stage as it stands now.
//
// While the player's moves follow the stage's recorded solution (proven in the game when the
// stage was made), the hint is its next move. Otherwise the stage's plan (the level tools' stage
// model, kept in the stage file, or read off a hand-made stage's rods and ropes) is played forward
// through the moves the player has made (the move history), so the model knows which rod each
// folded rope came from and which pairs wait; when that replay does not end on the stacks on
// screen (a move the model would not offer), the stacks on screen are taken as they are. A*
// with the model's admissible bound then gives a shortest solution; its first move is the hint.
// The model counts an uncertain contact as touching, so a hinted plan does not rely on kinder
// physics than the stage proofs did; a state from which the model finds no win gets no hint
// rather than a guess.
//
// A hint shows for ShowSeconds (an arrow from rod to rod, fading) or until a handle moves.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Engine.h"

namespace Knotwork {

class Stage;

class HintAdvisor : public Engine::Component {
public:
    static inline Engine::Ref<HintAdvisor> Instance;
    static constexpr double ShowSeconds = 2.0;
    // Search budget: far above what the heaviest shipped stage needs from its start.
    static constexpr std::size_t MaxExpansions = 2000000;

    struct Hint {
        int From = -1;  // rod indices in the stage's rod list
        int To = -1;
        int MovesLeft = 0;  // length of the shortest solution it starts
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
    Engine::Ref<Knotwork::Stage> m_stage;
    std::optional<Hint> m_shown;
    double m_shownAt = 0.0;
    bool m_sawLift = false;
    int m_count = 0;
};

}  // namespace Knotwork
