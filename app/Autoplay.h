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

struct AutoplayMoveReport {
    AutoplayMove Move;
    bool Lifted = false;           // the handle of rod From rose
    bool Landed = false;           // it came down on rod To
    int LiftedRope = 0;            // RopeIndex of the lifted handle, 0 if none
    int Frames = 0;                // frames the move took, waits included
    int Matched = 0;               // ropes matched after the move
    int Ropes = 0;
    std::vector<std::vector<int>> Stacks;  // per rod, RopeIndex bottom first
    std::vector<int> WaitingRods;  // rods whose pair waits for its rope to be free
    std::vector<int> Colliding;    // unmatched ropes touching another
    bool TimedOut = false;         // not quiet within the cap
};

struct AutoplayReport {
    bool Won = false;        // the controller entered its result through success
    bool WonEarly = false;   // won before the last move was played
    std::string Stage;       // resource path of the stage played
    int Level = 0;
    int Frames = 0;
    std::uint64_t TraceHash = 0;  // over the per-move state, FNV-1a; equal runs give equal hashes
    std::vector<AutoplayMoveReport> Moves;
    std::string Problem;     // why it was not won, when it was not
};

class Autoplay {
public:
    static constexpr double LiftCapSeconds = 1.0;
    static constexpr double QuietCapSeconds = 3.0;
    static constexpr double SettleSeconds = 0.6;
    static constexpr double ResultCapSeconds = 4.0;

    // "3>2" style moves; false with the first bad entry named in `error`.
    static bool ParseMoves(const std::vector<std::string>& texts, std::vector<AutoplayMove>& out, std::string& error);

    // Plays the moves on a started session whose level is on screen. `onMove` (may be empty) hears
    // each move's report as it completes.
    static AutoplayReport Play(GameSession& session, const std::vector<AutoplayMove>& moves,
                               const std::function<void(const AutoplayMoveReport&)>& onMove = {});

    // The moves recorded with the stage now on screen; false with the reason when it has none.
    static bool StoredSolution(GameSession& session, std::vector<AutoplayMove>& out, std::string& error);

    // One line per move and a closing verdict line, as the binary prints them.
    static std::string DescribeMove(const AutoplayMoveReport& move, int index, int count);
    static std::string DescribeResult(const AutoplayReport& report);
    static nlohmann::json ToJson(const AutoplayReport& report);

    // `knotwork --headless --autoplay`: plays the stored solution of the level's stage, prints the
    // reports (and writes trace lines when `trace` is set) on standard output, or on standard
    // error when the trace takes standard output; 0 only when the level was won.
    static int Run(GameSession& session, const std::function<void(const nlohmann::json&)>& trace,
                   bool traceOnStdout);
};

}  // namespace App
