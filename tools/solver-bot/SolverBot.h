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
#include "tools/leveltools/StageMeasures.h"

namespace Content {

enum class ProofStatus { ReplayWon, ReplayWonDiverged, ReplayFailed, ModelUnsolvable, Unknown };

const char* ProofStatusName(ProofStatus status);
bool IsShippable(ProofStatus status);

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
};

struct BotOptions {
    std::string ResourcesRoot;          // the resources folder the game loads
    LevelTools::MeasureOptions Measure;
    std::uint32_t Seed = 1;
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
                                            const std::vector<App::AutoplayMove>& moves);

private:
    BotOptions m_options;
    ReplayFunction m_replay;
};

}  // namespace Content
