#include "tools/solver-bot/SolverBot.h"

#include <chrono>
#include <filesystem>
#include <random>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "platform/Resources.h"
#include "puzzle/StageTemplate.h"
#include "tools/baker/StageModel.h"
#include "tools/leveltools/StageRules.h"

namespace Content {

namespace {

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The model's stacks after each move, as RopeIndex lists per rod.
std::vector<std::vector<std::vector<int>>> PredictStacks(const LevelTools::Stage& plan,
                                                         const LevelTools::ModelParams& params,
                                                         const std::vector<LevelTools::Move>& moves) {
    std::vector<std::vector<std::vector<int>>> out;
    LevelTools::StageRules rules(plan, params);
    LevelTools::BoardState state = rules.Start();
    for (auto m : moves) {
        if (!rules.IsLegal(state, m)) break;
        rules.Apply(state, m);
        std::vector<std::vector<int>> stacks(plan.Rods.size());
        for (size_t rod = 0; rod < plan.Rods.size(); ++rod)
            for (int k = 0; k < state.Count[rod]; ++k)
                stacks[rod].push_back(plan.Ropes[static_cast<size_t>(state.Slot[rod][static_cast<size_t>(k)] - 1)].Id);
        out.push_back(stacks);
    }
    return out;
}

}  // namespace

const char* ProofStatusName(ProofStatus s) {
    switch (s) {
        case ProofStatus::ReplayWon: return "replay-won";
        case ProofStatus::ReplayWonDiverged: return "replay-won-diverged";
        case ProofStatus::ReplayFailed: return "replay-failed";
        case ProofStatus::ModelUnsolvable: return "model-unsolvable";
        case ProofStatus::Unknown: return "unknown";
    }
    return "unknown";
}

bool IsShippable(ProofStatus s) { return s == ProofStatus::ReplayWon || s == ProofStatus::ReplayWonDiverged; }

SolverBot::SolverBot(BotOptions options, ReplayFunction replay)
    : m_options(std::move(options)), m_replay(std::move(replay)) {
    if (!m_replay) {
        const std::string root = m_options.ResourcesRoot;
        const std::uint32_t seed = m_options.Seed;
        m_replay = [root, seed](int level, const std::vector<App::AutoplayMove>& moves) {
            return ReplayInGame(root, seed, level, moves);
        };
    }
}

App::AutoplayReport SolverBot::ReplayInGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                            const std::vector<App::AutoplayMove>& moves) {
    namespace fs = std::filesystem;
    App::AutoplayReport failed;
    std::error_code ec;
    // A fresh profile each time: a stored level or setting must not change the replay.
    fs::path data = fs::temp_directory_path(ec) / ("knotwork-solverbot-" + std::to_string(level) + "-" +
                                                   std::to_string(std::random_device{}()));
    fs::create_directories(data, ec);
    App::Options opts;
    opts.Headless = true;
    opts.DataDir = data.string();
    opts.ResourcesDir = resourcesRoot;
    opts.Level = level;
    opts.Seed = seed;
    App::AutoplayReport report;
    {
        App::BootstrapResult boot = App::Bootstrap(opts, "knotwork-solverbot");
        if (!boot.Ok()) {
            failed.Problem = "the game could not start: " + boot.Error;
            fs::remove_all(data, ec);
            return failed;
        }
        App::GameSession session(opts, boot.Where);
        if (auto err = session.Start()) {
            failed.Problem = "the game could not start: " + err->Message;
            fs::remove_all(data, ec);
            return failed;
        }
        session.RunFrames(30);
        report = App::Autoplay::Play(session, moves);
    }
    fs::remove_all(data, ec);
    return report;
}

StageProof SolverBot::Prove(int number) {
    StageProof p;
    p.Stage = number;
    const std::string path = Knotwork::StageTemplate::ResourcePathOf(number - 1);
    p.File = path;
    if (!m_options.ResourcesRoot.empty()) Engine::Resources::SetRoot(m_options.ResourcesRoot);
    Knotwork::StageDesc desc;
    std::string error;
    if (!Knotwork::StageTemplate::Load(path, desc, error)) {
        p.Status = ProofStatus::Unknown;
        p.Problem = error;
        return p;
    }
    LevelTools::Stage plan;
    if (!StageModel::ToModel(desc, plan, error)) {
        p.Problem = error;
        return p;
    }
    auto t0 = std::chrono::steady_clock::now();
    p.Figures = LevelTools::StageMeasures::Measure(plan, m_options.Measure);
    p.SolveSeconds = Since(t0);
    if (p.Figures.Exhaustive) {
        p.WrongFirstMoveKnown = true;
        p.WrongFirstMoveHurts = p.Figures.FirstOptimal < p.Figures.FirstMoves;
    }
    std::vector<LevelTools::Move> moves;
    if (p.Figures.Status == LevelTools::ModelStatus::ModelSolvable) {
        moves = p.Figures.Solution;
        p.SolutionSource = "model";
    } else if (p.Figures.Status == LevelTools::ModelStatus::ModelUnsolvable && desc.Solution.empty()) {
        p.Status = ProofStatus::ModelUnsolvable;
        p.Problem = "the model finds no win";
        return p;
    } else if (!desc.Solution.empty() && StageModel::ParseMoves(desc.Solution, moves, error)) {
        p.SolutionSource = "stored";
    } else {
        p.Status = ProofStatus::Unknown;
        p.Problem = "no solution to replay";
        return p;
    }
    p.Solution = StageModel::MoveTexts(moves);
    std::vector<App::AutoplayMove> play;
    for (auto m : moves) play.push_back({m.From, m.To});
    t0 = std::chrono::steady_clock::now();
    p.Replay = m_replay(number, play);
    // The model can be wrong about the physics (a fold that still touches); a solution recorded
    // with the stage, proven before, gets its own replay, and a win by it is a diverged win.
    bool fellBack = false;
    if (!p.Replay.Won && p.SolutionSource == "model" && !desc.Solution.empty() &&
        desc.Solution != StageModel::MoveTexts(moves)) {
        std::vector<LevelTools::Move> stored;
        if (StageModel::ParseMoves(desc.Solution, stored, error)) {
            std::vector<App::AutoplayMove> again;
            for (auto m : stored) again.push_back({m.From, m.To});
            App::AutoplayReport second = m_replay(number, again);
            if (second.Won) {
                p.Problem = "the model's solution was not won (" + p.Replay.Problem + "); the stored one was";
                p.Replay = second;
                p.Solution = desc.Solution;
                p.SolutionSource = "stored";
                fellBack = true;
            }
        }
    }
    p.ReplaySeconds = Since(t0);
    if (!p.Replay.Won) {
        p.Status = ProofStatus::ReplayFailed;
        p.Problem = p.Replay.Problem.empty() ? "the level was not won" : p.Replay.Problem;
        return p;
    }
    bool diverged = fellBack || p.Replay.WonEarly || p.Replay.Moves.size() != moves.size();
    const auto predicted = PredictStacks(plan, m_options.Measure.Params, moves);
    for (size_t i = 0; !diverged && i < p.Replay.Moves.size() && i < predicted.size(); ++i)
        if (p.Replay.Moves[i].Stacks != predicted[i]) diverged = true;
    p.Status = diverged ? ProofStatus::ReplayWonDiverged : ProofStatus::ReplayWon;
    return p;
}

nlohmann::json SolverBot::ToJson(const StageProof& p) {
    const auto& m = p.Figures;
    return {{"stage", p.Stage},
            {"file", p.File},
            {"status", ProofStatusName(p.Status)},
            {"moves", m.D},
            {"solution", p.Solution},
            {"solutionSource", p.SolutionSource},
            {"rods", m.Rods},
            {"ropes", m.Ropes},
            {"crossings", m.Crossings},
            {"freeSlots", m.FreeSlots},
            {"extra", m.Extra},
            {"forcedWaits", m.ForcedWaits},
            {"backwardMoves", m.BackwardMoves},
            {"depthNeeded", m.DepthNeeded},
            {"greedy", m.GreedyRuns ? static_cast<double>(m.GreedyWins) / m.GreedyRuns : 0.0},
            {"robust", m.Robust},
            {"score", m.Score},
            {"exhaustive", m.Exhaustive},
            {"states", m.States},
            {"wrongFirstMoveHurts", p.WrongFirstMoveKnown ? nlohmann::json(p.WrongFirstMoveHurts) : nlohmann::json("unknown")},
            {"replayFrames", p.Replay.Frames},
            {"problem", p.Problem},
            {"solveSeconds", p.SolveSeconds},
            {"replaySeconds", p.ReplaySeconds}};
}

std::string SolverBot::Describe(const StageProof& p) {
    const auto& m = p.Figures;
    char buf[512];
    std::snprintf(buf, sizeof buf, "stage %02d: %-19s moves %d, ropes %d, crossings %d, wrong first move %s%s%s",
                  p.Stage, ProofStatusName(p.Status), m.D, m.Ropes, m.Crossings,
                  p.WrongFirstMoveKnown ? (p.WrongFirstMoveHurts ? "can cost moves" : "costs nothing") : "unknown",
                  p.Problem.empty() ? "" : " - ", p.Problem.c_str());
    return buf;
}

}  // namespace Content
