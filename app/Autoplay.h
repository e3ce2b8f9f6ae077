#pragma once
// The solver bot's hands: plays a list of moves "s>t" through the running game the way a player
// taps - tap rod s, wait until its handle is up, tap rod t, wait until everything is quiet (no
// handle moving, no match animating, a match's 0.6 s settle done, the ropes at rest; 3 s at
// most) - and tells, move by move and at the end, whether the controller reached the success
// result. Nothing here decides that a stage can be won except a game that was won.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace App {

class GameSession;

struct AutoplayMove {
    int From = -1;
    int To = -1;
    std::string Text() const { return std::to_string(From) + ">" + std::to_string(To); }
};

// How the hands play a move. The default is the bot's own pace: the drop tap as soon as the handle
// is up, the next move once everything is quiet. A player is slower and less regular, so a proof
// also plays at fixed paces: taps some time apart, and drags that rest over the target before
// the finger lifts. A tap the game ignores (a handle still moving, a match animating) is tapped
// again a little later, as a player would.
//
// A fixed pace plays every move alike, and a solution can win at each fixed pace by luck while a
// player, who is never that regular, loses it: which pair has gone before the next move lands
// depends on the very time that move took. A mixed pace (`Mixed` != 0) draws each move's times
// afresh from the players' ranges, seeded by `Mixed` and the move's index, so it plays the same
// way every time and yet no two moves alike.
struct AutoplayPace {
    bool Drag = false;
    double LiftToDrop = -1.0;    // tap: seconds from the lift tap to the drop tap; < 0: once the handle is up
                                 // drag: seconds from the press to the start of the drag
    double Hold = 0.0;           // drag: seconds the finger rests over the target before it lifts
    double BetweenMoves = -1.0;  // seconds from the drop to the next lift; < 0: once everything is quiet
    double Travel = -1.0;        // drag: seconds the finger travels from rod to rod; < 0: DragSeconds
    std::uint32_t Mixed = 0;     // != 0: each move's times drawn from the ranges below, with this seed

    // The players' ranges a mixed pace draws from.
    static constexpr double LiftToDropMin = 0.15, LiftToDropMax = 1.0;  // taps
    static constexpr double BetweenMin = 1.0, BetweenMax = 3.0;
    static constexpr double HoldMin = 0.5, HoldMax = 2.0;      // drags
    static constexpr double TravelMin = 0.3, TravelMax = 1.5;  // drags, quick to slow
    static constexpr double PressMin = 0.05, PressMax = 0.3;   // drags: press to the start of the travel

    bool Quiet() const { return !Drag && Mixed == 0 && LiftToDrop < 0.0 && BetweenMoves < 0.0; }
    // The fixed pace move `index` is played at: the pace itself unless it is mixed.
    AutoplayPace ForMove(size_t index) const;
    std::string Name() const;  // "quiet", "tap 0.15/1", "drag 0.5/2", "mixed taps 1", "mixed drags 2"
    // The paces every shipped stage is proven at: taps 0.15-1 s between lift and drop with 1-3 s
    // between moves, and drags held 0.5-2 s over the target, at fixed paces and at mixed ones.
    static constexpr std::uint32_t MixedProofPaces = 3;  // of each kind, taps and drags
    static std::vector<AutoplayPace> ProofPaces() { return ProofPaces(MixedProofPaces); }
    // The same with `mixed` mixed paces of each kind (seeds 1..mixed): a search for a solution
    // may ask for more than the proof plays, so what it ships holds with room to spare.
    static std::vector<AutoplayPace> ProofPaces(std::uint32_t mixed);
};

struct AutoplayMoveReport {
    AutoplayMove Move;
    bool Lifted = false;  // the handle of rod From rose
    bool Landed = false;  // it came down on rod To
    int LiftedRope = 0;   // RopeIndex of the lifted handle, 0 if none
    int Frames = 0;       // frames the move took, waits included
    int Matched = 0;      // ropes matched after the move
    int Ropes = 0;
    std::vector<std::vector<int>> Stacks;  // per rod, RopeIndex bottom first
    std::vector<int> WaitingRods;          // rods whose pair waits for its rope to be free
    std::vector<int> Colliding;            // unmatched ropes touching another
    bool TimedOut = false;                 // not quiet within the cap
    bool Stretched = false;                // the rope reached its full length while the handle was up
    // The longest rope element after any frame of the move, over its rest, less 1 (what the
    // player sees of a rope pulled longer than it is), and the RopeIndex of that rope.
    float MaxStretch = 0.0f;
    int MaxStretchRope = 0;
};

struct AutoplayReport {
    bool Won = false;       // the controller entered its result through success
    bool WonEarly = false;  // won before the last move was played
    std::string Stage;      // resource path of the stage played
    int Level = 0;
    int Frames = 0;
    std::uint64_t TraceHash = 0;  // over the per-move state, FNV-1a; equal runs give equal hashes
    std::vector<AutoplayMoveReport> Moves;
    std::string Problem;   // why it was not won, when it was not
    int FaultedRopes = 0;  // ropes the solver froze as faulted (non-finite) during the run
    std::string Pace;      // AutoplayPace::Name() of the run
    float MaxStretch = 0.0f;  // the moves' MaxStretch at its largest
    int MaxStretchMove = 0;   // 1-based move it happened in, 0 if no element was ever longer than rest
    int MaxStretchRope = 0;   // and the RopeIndex of the rope
};

class Autoplay {
public:
    static constexpr double LiftCapSeconds = 1.0;
    static constexpr double QuietCapSeconds = 3.0;
    static constexpr double SettleSeconds = 0.6;
    static constexpr double ResultCapSeconds = 4.0;
    static constexpr double RetapSeconds = 0.2;     // an ignored tap is tried again this much later
    static constexpr double RetapCapSeconds = 4.0;  // and given up after this long
    static constexpr double DragSeconds = 0.4;      // the finger's travel from rod to rod

    // "3>2" style moves; false with the first bad entry named in `error`.
    static bool ParseMoves(const std::vector<std::string>& texts, std::vector<AutoplayMove>& out, std::string& error);

    // Plays the moves on a started session whose level is on screen. `onMove` (may be empty) hears
    // each move's report as it completes.
    static AutoplayReport Play(GameSession& session, const std::vector<AutoplayMove>& moves,
                               const std::function<void(const AutoplayMoveReport&)>& onMove = {},
                               const AutoplayPace& pace = {});

    // The same with each move chosen as it comes: `next(i)` gives move i, or nothing to stop. It
    // is asked once the board is quiet (at the bot's own pace) or the pace's time has passed, and
    // may look at the game. Asked once more after a win to tell a win before the last move.
    using MoveChooser = std::function<std::optional<AutoplayMove>(size_t index)>;
    // With `stopOnMiss` false a move whose handle does not come down where it was carried (a
    // drag that stretched its rope and went home) does not end the run: the chooser goes on.
    static AutoplayReport PlayChosen(GameSession& session, const MoveChooser& next,
                                     const std::function<void(const AutoplayMoveReport&)>& onMove = {},
                                     const AutoplayPace& pace = {}, bool stopOnMiss = true);

    // The greedy random player's choice, for PlayChosen: a move that completes a rope lying free of
    // every other rope if there is one, else any legal move, each picked at random from `seed`; at
    // most `budget` moves, each within reach (the rope's other end within its rest length less
    // `reachMargin` of the target). `careful` never pairs a rope that lies on another (the pair
    // would only wait) and never takes back its last move while it has another.
    static MoveChooser GreedyChooser(std::uint64_t seed, int budget, bool careful, float reachMargin);

    // The moves recorded with the stage now on screen; false with the reason when it has none.
    static bool StoredSolution(GameSession& session, std::vector<AutoplayMove>& out, std::string& error);

    // One line per move and a closing verdict line, as the binary prints them.
    static std::string DescribeMove(const AutoplayMoveReport& move, int index, int count);
    static std::string DescribeResult(const AutoplayReport& report);
    static nlohmann::json ToJson(const AutoplayReport& report);

    // `knotwork --headless --autoplay`: plays the stored solution of the level's stage, prints the
    // reports (and writes trace lines when `trace` is set) on standard output, or on standard
    // error when the trace takes standard output; 0 only when the level was won.
    static int Run(GameSession& session, const std::function<void(const nlohmann::json&)>& trace, bool traceOnStdout);
};

}  // namespace App
