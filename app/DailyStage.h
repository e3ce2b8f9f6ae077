#pragma once
// The daily stage: one stage a day, made from the date alone and proven in the real game before
// it is shown, so that everyone who plays a date plays the same stage and it can be won.
//
// Making a date's stage: candidate k (0, 1, ...) is a plan from the level tools' generator with a
// recipe and seed that come from the date's day number and k only (no clock, no locale, no time
// zone), laid out as a stage file, settled by the baker (the same rope solver the game runs)
// and carrying the model's shortest solution. The first candidate whose solution wins in a fresh
// headless game at every pace of ProofPaces(), with no faulted rope, and that the greedy player
// wins at least once in GreedyChecks runs, is the date's stage. A
// quiet replay that wins before its last move cuts the solution there, so the solution shipped is
// the one the game was seen to win.
//
// Nothing in the making looks at the time: the candidates are tried in order, MaxCandidates of
// them, however long that takes, so a slow phone, a busy machine and the browser build all come
// to the same candidate. The work is cut into pieces (reading the store, making one candidate,
// one proof game) that DailyMaker does one at a time, so the game can show that it is preparing
// and draw a frame between pieces instead of freezing while a date is made.
//
// The data folder keeps each proven stage (daily/YYYY-MM-DD.json, written atomically, the newest
// few kept). A stored stage of the date is played as it is; when every candidate fails, the
// newest stored stage of an earlier date (normally the previous day's) stands in, and the outcome
// says so. A stored file that cannot be read is set aside as .bad and reported.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "app/DailyDate.h"
#include "tools/leveltools/ModelParams.h"
#include "tools/leveltools/Stage.h"

namespace App {

class DailyStage {
public:
    // Where the game holds the daily stage while it is played (StageTemplate::SetMemoryStage).
    static constexpr const char* ResourcePath = "Daily/Stage";
    static constexpr const char* StoreFormat = "knotwork-daily/1";
    // Candidates tried for a date before it falls back; the same on every machine, and the only
    // bound on the making (a proven one takes about half a second on a desktop core; one the
    // hasty player turns away, a few milliseconds).
    static constexpr int MaxCandidates = 24;
    // Stored stages kept in the data folder (the newest dates).
    static constexpr int StoredDays = 3;
    // A solution shorter than this is no puzzle for the middle of the game: five-move dailies were
    // won by every greedy run, easier than any stage of levels 21-30 (README, "daily stage").
    static constexpr int MinMoves = 6;
    // How hard a plan plays, told cheaply before it is laid out: the model's hasty player
    // (HastyWinRate) over HastyRuns runs of at most HastyBudget times the shortest solution. Through
    // the game the greedy player wins levels 21-30 in 45-85 % of runs; over 57 dailies measured
    // both ways, those the hasty player won in more than 95 % of runs were won by 88-100 % of greedy
    // runs, those below 55 % by 5-50 %, so only plans inside that window are dailies (a narrower
    // top, 90 %, left one date in four with no stage among its candidates).
    static constexpr int HastyRuns = 200;
    static constexpr int HastyBudget = 3;
    static constexpr double HastyMin = 0.55;
    static constexpr double HastyMax = 0.95;
    // What the model cannot see: ropes that lie across each other in the physics, so that pairs
    // wait for ever and no greedy run through the game wins. A proven candidate is played by the
    // greedy player (seeds 1, 2, ..., a budget of three times its solution, the bot's pace) until
    // a run wins, at most this many runs; one that no run wins is no daily. A stage the greedy
    // player wins half the time passes in seven of eight, and costs a run or two.
    static constexpr int GreedyChecks = 3;

    // The paces a daily is proven at: the bot's own, quick and slow taps, and a drag held over
    // its target (a subset of AutoplayPace::ProofPaces(), so the proof fits its time).
    static std::vector<AutoplayPace> ProofPaces();

    // The model's rules the dailies are made under.
    static LevelTools::ModelParams Rules();
    // How often a hasty player wins a plan in the model, 0 to 1: `runs` runs, each move one that
    // sends a rope home at once if there is one, else any legal move, picked at random (seeds
    // from `seed`), at most `budget` moves. The model's stand-in for the greedy player through the
    // game, which takes seconds a run; it cannot see ropes that lie across each other in the
    // physics, which is why the recipes leave out the layouts that breed those.
    static double HastyWinRate(const LevelTools::Stage& plan, const LevelTools::ModelParams& params, int budget,
                               int runs, std::uint64_t seed);

    // Candidate `k` of a date: the baked stage file, or nothing with the reason.
    static std::optional<nlohmann::json> MakeCandidate(const DailyDate& date, int k, std::string& problem);

    // Plays a stage file's solution in a fresh headless game (a profile in memory, a scratch
    // folder for its logs) at `pace`. The caller must have no game session running.
    static AutoplayReport PlayInGame(const std::string& stageFile, const DailyDate& date, const AutoplayPace& pace);
    // One greedy run (Autoplay::GreedyChooser, seed `seed`, at most `budget` moves) in the same
    // kind of game.
    static AutoplayReport PlayGreedy(const std::string& stageFile, const DailyDate& date, std::uint64_t seed,
                                     int budget);

    // Proves a candidate at every pace; empty when proven (the solution may be cut, see above),
    // else why not.
    using ProveFunction = std::function<std::string(nlohmann::json& file, const DailyDate& date)>;
    static std::string Prove(nlohmann::json& file, const DailyDate& date);
    // The proof's game at one pace: empty when won cleanly, else why not. A quiet pace that wins
    // early cuts the file's solution to the moves the game won with.
    static std::string ProveAt(nlohmann::json& file, const DailyDate& date, const AutoplayPace& pace);

    // Seconds from any fixed moment; only the figures reported read it, never the making.
    using Clock = std::function<double()>;
    static double SteadySeconds();

    struct Made {
        std::optional<nlohmann::json> File;  // the proven stage file
        int Candidate = -1;
        std::vector<std::string> Problems;  // per candidate that failed, "candidate k: why"
        double Seconds = 0.0;
    };
    // Tries the date's candidates in order until one is proven or `candidates` are spent, as
    // DailyMaker does. `prove` replaces the proof and the greedy check (tests inject failures).
    static Made Make(const DailyDate& date, const ProveFunction& prove = {}, int candidates = MaxCandidates,
                     const Clock& clock = {});

    struct PrepareOptions {
        ProveFunction Prove;  // replaces the paced games and the greedy check
        int Candidates = MaxCandidates;
        DailyStage::Clock Clock;  // empty: SteadySeconds
    };
    struct Outcome {
        std::string Error;     // non-empty: nothing to play
        std::string FileText;  // the stage file to play
        DailyDate StageDate;   // the date whose stage it is (an earlier one on a fall-back)
        bool FromStore = false;
        bool Fallback = false;
        std::string Note;  // one line for the log: what was played and why
        double Seconds = 0.0;
        bool Ok() const { return Error.empty(); }
    };
    // The stage to play for `date`: stored, else made and stored, else an earlier stored one.
    // `dataDir` empty: nothing is read or stored.
    static Outcome Prepare(const DailyDate& date, const std::filesystem::path& dataDir);
    static Outcome Prepare(const DailyDate& date, const std::filesystem::path& dataDir, const PrepareOptions& options);

    // The store.
    static std::filesystem::path StoredPath(const std::filesystem::path& dataDir, const DailyDate& date);
    // The stored stage file of a date, or nothing (absent, or unreadable: then `problem` says why
    // and the file has been set aside).
    static std::optional<std::string> LoadStored(const std::filesystem::path& dataDir, const DailyDate& date,
                                                 std::string& problem);
    // Writes a date's stage atomically (a temporary file renamed over); empty, or why it failed.
    static std::string Store(const std::filesystem::path& dataDir, const DailyDate& date, const nlohmann::json& file);
};

// A date's stage made a piece at a time, for a game that must keep drawing frames meanwhile:
// Step() does the next piece (reading the store, making one candidate, one proof game, the
// fall-back) and says whether the outcome is in. Stepped to the end it gives exactly what
// DailyStage::Prepare gives, however many frames or seconds lay between the pieces.
class DailyMaker {
public:
    DailyMaker(const DailyDate& date, std::filesystem::path dataDir, DailyStage::PrepareOptions options = {});

    // One piece of work; true once the outcome is in (further calls do nothing).
    bool Step();
    bool Done() const { return m_phase == Phase::Done; }
    const DailyStage::Outcome& Result() const { return m_out; }

    const DailyDate& Date() const { return m_date; }
    // Where the making is, for the player: the candidate being made or proven (0 while the store
    // is read), the proof games it has played and the games a proof takes.
    int Candidate() const { return m_candidate; }
    int Candidates() const { return m_options.Candidates; }
    int ProofGame() const { return m_pace; }
    int ProofGames() const;  // the paced games (the greedy check comes after)
    // What the next piece does: "candidate 2 of 10, proof game 3 of 4", "reading the stored
    // stage", ...
    std::string ProgressText() const;
    // Pieces done so far.
    int Pieces() const { return m_pieces; }
    // Per candidate that failed, "candidate k: why".
    const std::vector<std::string>& Problems() const { return m_problems; }

private:
    enum class Phase { Store, Candidate, Proof, Greedy, Fallback, Done };
    void Fail(const std::string& problem);
    void Finish(const nlohmann::json& file);
    void FallBack();
    double Now() const;

    DailyDate m_date;
    std::filesystem::path m_dataDir;
    DailyStage::PrepareOptions m_options;
    std::vector<AutoplayPace> m_paces;
    Phase m_phase = Phase::Store;
    int m_candidate = 0;
    int m_pace = 0;
    int m_greedy = 0;  // greedy runs played on the candidate
    int m_pieces = 0;
    std::optional<nlohmann::json> m_file;  // the candidate being proven
    std::vector<std::string> m_problems;
    double m_start = 0.0;
    DailyStage::Outcome m_out;
};

}  // namespace App
