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
// pinned in the model as touching, and the line is planned again: from the start for the first
// FreshPlans plans (a shortest line the physics agrees with), after that on from where the ropes
// are (on stages where the physics keeps refusing, restarts alone would never get to the end).
// Only a line that wins in the physics gives the hint (its first move); a state from which none
// is found gets no hint rather than a guess. A player who plays the hints is shown the rest of
// the line the last one came from, once it has won again in the physics from the stage as it is.
//
// A hint shows for ShowSeconds (an arrow from rod to rod, fading) or until a handle moves.
//
// Off the recorded line a hint can take seconds on a big stage. In a person's game
// (SetInBackground) the press takes a copy of everything the search needs (the plan, the model's
// state, the rope solver, rod places and rope ends) and the search plans and checks from that copy
// alone while the game runs on: on a worker thread in the window, in slices within the frames where
// there are no threads (the browser page: each frame gives it a share of its time), and the Hint
// button dims until it is done. Either way the answer is the synchronous one. It shows only if the
// stage is as it was at the press: a lifted handle, a move, an undo, a reset, another level or
// leaving the level drops it. One request at a time. Scripts, tests and the autoplay ask
// synchronously (ShowHint, Find), so their traces do not depend on a thread's pace.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Engine.h"

class Stage;

class HintAdvisor : public Engine::Component {
public:
    static inline Engine::Ref<HintAdvisor> Instance;
    static constexpr double ShowSeconds = 2.0;
    // Search budget, all plans of one hint together: far above what the heaviest shipped stage's
    // model needs from its start (about 40,000), and short of searching a model the pins have
    // left without a way out (a minute and more on the heaviest stages).
    static constexpr std::size_t MaxExpansions = 600000;
    // Plans checked in the rope physics before giving up (each one knows more of what the
    // physics refused), and re-plans within one check from where the ropes are (after they did
    // better than planned, or refused a match once the fresh plans are used up).
    static constexpr int MaxPlans = 24;
    static constexpr int MaxReplans = 8;
    // Plans re-made from the start after a refused match, before the rest is planned on from
    // where the ropes are.
    static constexpr int FreshPlans = 4;
    // The search pauses for a slice after this many A* expansions, and after every solver step of
    // its look-ahead (each well under a millisecond on the heaviest stage; a slice in which the
    // search's tables grow takes a few).
    static constexpr std::size_t ExpansionsPerSlice = 32;

    // A frame's share of a search worked out in slices: this much of the wall clock, or (when
    // Slices is above 0) that many slices whatever they take, so that a test sees the same frames
    // every run.
    struct SliceBudget {
        double Milliseconds = 8.0;
        int Slices = 0;
    };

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
    // The Hint button: ShowHint, or in the background mode a request that shows its hint when it
    // is ready. The reason when nothing is shown or started.
    std::string RequestHint();

    // The window's own play on (a person's game) or off (a script, a test).
    void SetInBackground(bool on) { m_inBackground = on; }
    bool InBackground() const { return m_inBackground; }
    // In the background, the search in slices within the frames, each frame giving it `budget`, in
    // place of a worker thread (nothing: a worker). A build without threads always slices, by
    // default at SliceBudget{}. A request already under way keeps the way it started.
    void SetSliced(std::optional<SliceBudget> budget) { m_sliced = budget; }
    std::optional<SliceBudget> Sliced() const;
    // A request is being worked out (the button shows it).
    bool Working() const { return m_pending != nullptr; }
    // Drops the line the last searched hint came from, so that the next hint is searched afresh
    // (a benchmark's repeated presses on one stage).
    void ForgetLine() { m_line.clear(); }
    // Why the last background request showed nothing (empty when it showed a hint, or none ended).
    const std::string& LastMiss() const { return m_lastMiss; }

    struct Search;  // a press's copy of the stage and the worker's answer

    // The hint on show, if any, and its opacity (1 when shown, 0 at ShowSeconds).
    const std::optional<Hint>& Shown() const { return m_shown; }
    float ShownAlpha() const;
    int HintsThisLevel() const { return m_count; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // What the game looked like at a press, to tell whether an answer still fits.
    struct Moment {
        Engine::Ref<::Stage> Stage;
        int Level = 0;
        int Resets = 0;
        std::vector<std::pair<int, int>> Moves;
        bool operator==(const Moment&) const = default;
    };
    Moment Now() const;
    // The main thread's part: the hint at once (on the recorded line), or a search to run, or
    // neither with the reason in `why`.
    std::optional<Hint> Prepare(std::string& why, std::unique_ptr<Search>& search) const;
    void Show(const Hint& hint);
    // Keeps the line a hint from the search came from (as it won in the physics), at the moment
    // it was found, so that the next hint can follow it.
    void Remember(const Search& done) const;
    void PollPending();
    void DropPending();

    Engine::Ref<::Stage> m_stage;
    std::optional<Hint> m_shown;
    double m_shownAt = 0.0;
    bool m_sawLift = false;
    int m_count = 0;
    bool m_inBackground = false;
    std::optional<SliceBudget> m_sliced;
    std::shared_ptr<Search> m_pending;
    bool m_pendingSliced = false;
    std::thread m_worker;
    Moment m_pendingAt;
    std::string m_lastMiss;
    // The last searched hint's line and when it was found (a cache of Find's, hence mutable).
    mutable std::vector<std::pair<int, int>> m_line;
    mutable Moment m_lineAt;
};
