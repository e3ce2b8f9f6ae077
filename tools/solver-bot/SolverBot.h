#pragma once
// The solver bot: per stage, the model's shortest solution, then a proof by playing it through
// the real game headlessly. Only a won replay makes a stage shippable; the model alone never
// does.
//
// Status, per stage:
//   replay-won           the game was won by the model's solution, every move as the model said
//   replay-won-diverged  the game was won, but the game's stacks differed from the model's on the
//                        way (an extra match, a win before the last move)
//   replay-failed        the game was not won
//   model-unsolvable     the model explored every state and found no win (not replayed)
//   unknown              no solution to replay (the search gave up and the stage records none)
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "puzzle/StageTemplate.h"
#include "tools/leveltools/StageMeasures.h"

namespace Content {

enum class ProofStatus { ReplayWon, ReplayWonDiverged, ReplayFailed, ModelUnsolvable, Unknown };

const char* ProofStatusName(ProofStatus status);
bool IsShippable(ProofStatus status);

// One run of the greedy random player through the game: a move that completes a rope lying free
// of every other rope if there is one, else any legal move, each picked at random; at most
// `Budget` moves, each within reach (SolverBot::ReachMargin).
struct GreedyRun {
    std::uint64_t Seed = 0;
    bool Won = false;
    bool Stretched = false;  // some move reached the rope's full length (a drag would drop it)
    int FaultedRopes = 0;
    std::vector<std::string> Moves;
    std::string Problem;
};

struct GreedyFigures {
    int Runs = 0;
    int Wins = 0;
    int FaultedRopes = 0;
    int ShortestWin = 0;                                 // fewest moves of a won run, 0 if none
    std::vector<std::vector<std::string>> ShortestRuns;  // the distinct shortest won runs, shortest first (a few)
    double WinRate() const { return Runs ? static_cast<double>(Wins) / Runs : 0.0; }
};

// The outcome of a solution played at every proof pace.
struct PaceProof {
    bool AllWon = false;
    int FaultedRopes = 0;
    int Stretched = 0;                  // moves that stretched a rope, over all paces
    std::vector<std::string> Lost;      // "pace: problem" per pace not won
    std::vector<std::string> WonEarly;  // paces won before the last move
    // The longest rope element after any frame over its rest, less 1, at its largest over the
    // paces, and where: "pace, move N, rope R" (empty when no element was ever longer than rest).
    float MaxStretch = 0.0f;
    std::string MaxStretchAt;
};

struct StageProof {
    int Stage = 0;
    std::string File;
    ProofStatus Status = ProofStatus::Unknown;
    LevelTools::Measures Figures;
    std::vector<std::string> Solution;  // the moves replayed
    std::string SolutionSource;         // "model" or "stored"
    bool WrongFirstMoveHurts = false;   // some legal first move lengthens the shortest win
    bool WrongFirstMoveKnown = false;   // the model explored enough to tell
    App::AutoplayReport Replay;
    std::string Problem;
    double SolveSeconds = 0.0;
    double ReplaySeconds = 0.0;
    // The proof in the game (BotOptions::InGame): the solution shipped is the shortest candidate
    // (the model's, a prefix the game won early, the greedy player's shortest win) that wins at
    // every proof pace without stretching a rope.
    bool ModelAgrees = false;  // the game's stacks followed the model's move by move
    PaceProof Paces;
    std::vector<std::string> LiftStretches;  // StretchedByLift
    GreedyFigures Greedy;                    // measured with a budget of 3x the shipped solution
    GreedyFigures Careful;                   // the careful population, searching for solutions
    std::vector<std::string> Tried;          // candidates tried and why each was not shipped
    std::vector<std::string> Shortened;      // "27 -> 12": won runs cut down (ShortenWin)
    double GameSeconds = 0.0;
};

struct BotOptions {
    std::string ResourcesRoot;  // the resources folder the game loads
    LevelTools::MeasureOptions Measure;
    std::uint32_t Seed = 1;
    bool InGame = false;  // prove at every pace and measure the greedy player (see StageProof)
    int GreedyRuns = 40;
    int CarefulRuns = 40;
    bool FaultsFail = true;   // a faulted rope fails a proof (only exploration turns this off)
    bool StoredOnly = false;  // prove only the solution the stage carries (a re-bake)
    // Won runs are cut down before their proof (SolverBot::ShortenWin): a random player's win
    // wanders, and every extra move is one more chance for a slower pace to lie a rope elsewhere.
    bool Shorten = true;
    int ShortenReplays = 40;     // game replays one cut may use
    bool ShortenStored = false;  // with StoredOnly: the stored solution is cut down too, and the
                                 // shortest of the two that wins at every pace ships
    // Mixed paces of each kind a candidate must win at (AutoplayPace::ProofPaces(n)). A search
    // asks for more than the shipped proof plays, so a solution it ships holds with a margin.
    std::uint32_t MixedPaces = App::AutoplayPace::MixedProofPaces;
};

// Plays `moves` on level `level` of the game and tells what happened; the default runs the
// game in-process. Tests replace it.
using ReplayFunction = std::function<App::AutoplayReport(int level, const std::vector<App::AutoplayMove>& moves)>;

class SolverBot {
public:
    explicit SolverBot(BotOptions options, ReplayFunction replay = {});

    StageProof Prove(int stageNumber);

    static nlohmann::json ToJson(const StageProof& proof);
    static std::string Describe(const StageProof& proof);

    // The game itself, headless, on a fresh profile in a temporary data folder.
    static App::AutoplayReport ReplayInGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                            const std::vector<App::AutoplayMove>& moves,
                                            const App::AutoplayPace& pace = {});
    // The same game with each move chosen as it is played.
    static App::AutoplayReport PlayInGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                          const App::Autoplay::MoveChooser& next, const App::AutoplayPace& pace = {},
                                          bool stopOnMiss = true);
    // The players' reach: a move is theirs only if the rope's other end lies within its rest
    // length less this of the target (the lifted handle rides about a unit up), so their wins
    // are made of moves a drag can repeat; the drag paces of the proof check it.
    static constexpr float ReachMargin = 0.6f;

    // `moves` at every pace of AutoplayPace::ProofPaces(mixed).
    static PaceProof ProveAtPaces(const std::string& resourcesRoot, int level,
                                  const std::vector<App::AutoplayMove>& moves, bool faultsFail = true,
                                  bool stopAtFirstLoss = false,
                                  std::uint32_t mixed = App::AutoplayPace::MixedProofPaces);

    // Every handle the stage starts with on top of a rod, lifted by a press: the ropes that the
    // lift alone stretches (a drag of that end would drop at once), as "rod R: rope N".
    static std::vector<std::string> StretchedByLift(const std::string& resourcesRoot, int level);

    // The greedy random player, one run, and `runs` runs with seeds 1..runs.
    // `careful` is a second, smarter population: it never pairs a rope that lies on another (the
    // pair would only wait) and never takes back its last move while it has another; the bot uses
    // its wins as candidate solutions, not as the difficulty figure. `pace`: how its hands play
    // (the bot's own by default). With `quickHands` the runs of even seeds play at the quickest
    // proof pace (AutoplayPace::ProofPaces()'s first: every pair must go within the second before
    // the next move), so their wins hold where a slower board would have hidden a wait.
    static GreedyRun PlayGreedy(const std::string& resourcesRoot, int level, std::uint64_t seed, int budget,
                                bool careful = false, const App::AutoplayPace& pace = {});
    static GreedyFigures MeasureGreedy(const std::string& resourcesRoot, int level, int runs, int budget,
                                       bool careful = false, bool quickHands = false);

    // A won run cut down in the game: stretches of moves that bring the stacks back to where they
    // were, a handle carried twice in a row that one move carries straight, and single moves,
    // each cut kept only if the game (bot pace) still wins and `accepts` the moves (the stage
    // loader's check on the stacks); once a cut also wins at the quickest proof pace, only cuts
    // that do so too are kept. `startStacks`: RopeIndex per rod, bottom first, as the stage
    // starts. At most `maxReplays` replays; the shortest win kept.
    static std::vector<std::string> ShortenWin(const std::string& resourcesRoot, int level,
                                               const std::vector<std::string>& won,
                                               const std::vector<std::vector<int>>& startStacks,
                                               const std::function<bool(const std::vector<std::string>&)>& accepts,
                                               int maxReplays);

private:
    // A fresh game on a fresh profile, level on screen and settled, handed to `body`; what kept
    // the game from starting, or nothing.
    static std::string WithGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                const std::function<void(App::GameSession&)>& body);
    void ProveInGame(StageProof& p, const std::vector<std::string>& stored);
    Knotwork::StageDesc m_desc;  // the stage being proven, for the loader's check of a candidate
    std::vector<std::vector<int>> m_startStacks;  // its stacks as laid: RopeIndex per rod, bottom first
    BotOptions m_options;
    ReplayFunction m_replay;
};

}  // namespace Content
