/*
 * Decides whether a puzzle stage can be won in the running game, and by which moves. Prove loads
 * the stage, has the LevelTools model propose a solution, replays it through m_replay and compares
 * the resulting stacks with the model's. With InGame set, ProveInGame then replaces that verdict,
 * using lift checks, greedy runs, shortened wins and replays at several paces. The built-in
 * replays go through WithGame, which starts a new headless game with its own data directory each
 * time. Prove has to fill m_desc and m_startStacks first, because ProveInGame reads both. ToJson
 * and Describe turn the finished StageProof into output.
 */
#include "tools/solver-bot/SolverBot.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "platform/Resources.h"
#include "puzzle/DeadlockWatch.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageTemplate.h"
#include "tools/baker/StageModel.h"
#include "tools/leveltools/Rng.h"
#include "tools/leveltools/StageRules.h"

namespace Content {

namespace {

// Reads the steady clock, so a change of the system time during a long proof cannot distort the
// measured seconds.
double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The model's stacks after each move, as RopeIndex lists per rod.
std::vector<std::vector<std::vector<int>>> PredictStacks(const LevelTools::Stage& plan,
                                                         const LevelTools::ModelParams& params,
                                                         const std::vector<LevelTools::Move>& moves) {
    // Entry i is the whole board after move i; the start position is not included. The list ends
    // at the first move the rules call illegal, so it can be shorter than `moves`, and callers
    // must check its size before indexing.
    std::vector<std::vector<std::vector<int>>> out;
    LevelTools::StageRules rules(plan, params);
    LevelTools::BoardState state = rules.Start();
    for (auto m : moves) {
        if (!rules.IsLegal(state, m)) break;
        rules.Apply(state, m);
        std::vector<std::vector<int>> stacks(plan.Rods.size());
        // Slot holds rope numbers that count from 1, hence the - 1 when looking up plan.Ropes: a
        // slot value of 3 reads plan.Ropes[2].Id. Storing the Id makes the lists comparable with
        // the stacks a replay reports.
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
    // Reached only by a value outside the enum. Without a default case in the switch, a compiler
    // can still warn when a new status is added but not named here.
    return "unknown";
}

// A diverged win still counts, because the game itself was won and only the model's prediction of
// the way there was off.
bool IsShippable(ProofStatus s) { return s == ProofStatus::ReplayWon || s == ProofStatus::ReplayWonDiverged; }

SolverBot::SolverBot(BotOptions options, ReplayFunction replay)
    : m_options(std::move(options)), m_replay(std::move(replay)) {
    // An empty `replay` selects the real game. The lambda holds copies of the root and the seed
    // instead of `this`, so it stays valid if the bot object is moved or copied. A caller that
    // passes its own function replaces the replays made in Prove, but not those in ProveInGame,
    // which calls the game directly.
    if (!m_replay) {
        const std::string root = m_options.ResourcesRoot;
        const std::uint32_t seed = m_options.Seed;
        m_replay = [root, seed](int level, const std::vector<App::AutoplayMove>& moves) {
            return ReplayInGame(root, seed, level, moves);
        };
    }
}

App::AutoplayReport SolverBot::ReplayInGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                            const std::vector<App::AutoplayMove>& moves,
                                            const App::AutoplayPace& pace) {
    return PlayInGame(
        resourcesRoot, seed, level,
        [&](size_t i) -> std::optional<App::AutoplayMove> {
            // Running past the end of the list gives nullopt, which tells the player that there
            // are no moves left.
            if (i < moves.size()) return moves[i];
            return std::nullopt;
        },
        pace);
}

// Returns an empty string once `body` has run, otherwise the reason why the game did not start, in
// which case `body` was never called. Whatever `body` finds out has to leave through its captures.
std::string SolverBot::WithGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                const std::function<void(App::GameSession&)>& body) {
    namespace fs = std::filesystem;
    // Filesystem errors are collected here instead of thrown. The same object serves the removal
    // at the end, so a directory that cannot be deleted does not turn a finished replay into a
    // failure.
    std::error_code ec;
    // A fresh profile each time: a stored level or setting must not change the replay.
    fs::path data = fs::temp_directory_path(ec) /
                    ("knotwork-solverbot-" + std::to_string(level) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(data, ec);
    App::Options opts;
    opts.Headless = true;
    opts.DataDir = data.string();
    opts.ResourcesDir = resourcesRoot;
    opts.Level = level;
    opts.Seed = seed;
    std::string problem;
    {
        // The inner scope ends the session, and after it the bootstrap result, before the data
        // directory is removed below. Removing it earlier would take the directory away from a
        // game that is still running.
        App::BootstrapResult boot = App::Bootstrap(opts, "knotwork-solverbot");
        if (!boot.Ok()) {
            problem = "the game could not start: " + boot.Error;
        } else {
            App::GameSession session(opts, boot.Where);
            if (auto err = session.Start()) {
                problem = "the game could not start: " + err->Message;
            } else {
                // Thirty frames pass before `body` sees the session, so each caller begins from
                // the same settled point instead of the very first frame.
                session.RunFrames(30);
                body(session);
            }
        }
    }
    fs::remove_all(data, ec);
    return problem;
}

App::AutoplayReport SolverBot::PlayInGame(const std::string& resourcesRoot, std::uint32_t seed, int level,
                                          const App::Autoplay::MoveChooser& next, const App::AutoplayPace& pace,
                                          bool stopOnMiss) {
    // If the game does not start, the report keeps its default values and only Problem is filled
    // in below, so callers need no separate error path.
    App::AutoplayReport report;
    const std::string problem = WithGame(resourcesRoot, seed, level, [&](App::GameSession& session) {
        report = App::Autoplay::PlayChosen(session, next, {}, pace, stopOnMiss);
    });
    if (!problem.empty()) report.Problem = problem;
    return report;
}

// Plays the same moves once per proof pace, each in a new game with seed 1, and sums the faults
// and stretches. With stopAtFirstLoss the paces after the loss are not played, so the totals then
// cover only the paces up to and including it.
PaceProof SolverBot::ProveAtPaces(const std::string& resourcesRoot, int level,
                                  const std::vector<App::AutoplayMove>& moves, bool faultsFail, bool stopAtFirstLoss,
                                  std::uint32_t mixed) {
    PaceProof out;
    out.AllWon = true;
    for (const App::AutoplayPace& pace : App::AutoplayPace::ProofPaces(mixed)) {
        const App::AutoplayReport r = ReplayInGame(resourcesRoot, 1, level, moves, pace);
        out.FaultedRopes += r.FaultedRopes;
        for (const auto& m : r.Moves) out.Stretched += m.Stretched ? 1 : 0;
        // MaxStretchMove counts from 1 and 0 stands for no move, so the test also protects the
        // index below: move 4 reads r.Moves[3]. Being strictly greater, it keeps the first pace
        // that reached the largest stretch.
        if (r.MaxStretch > out.MaxStretch && r.MaxStretchMove > 0) {
            out.MaxStretch = r.MaxStretch;
            const auto& m = r.Moves[static_cast<size_t>(r.MaxStretchMove - 1)];
            out.MaxStretchAt = pace.Name() + ", move " + std::to_string(r.MaxStretchMove) + " (" + m.Move.Text() +
                               "), rope " + std::to_string(r.MaxStretchRope);
        }
        // With faultsFail set, a win that left faulted ropes counts as a loss at this pace.
        // WonEarly is noted only for paces that passed.
        if (!r.Won || (faultsFail && r.FaultedRopes > 0)) {
            out.AllWon = false;
            out.Lost.push_back(pace.Name() + ": " + (r.Problem.empty() ? "not won" : r.Problem));
            if (stopAtFirstLoss) break;
        } else if (r.WonEarly) {
            out.WonEarly.push_back(pace.Name());
        }
    }
    return out;
}

// Presses each rod that has a handle, one per game, and reports the rods where the lift took
// nothing or pulled the rope to its full length. An empty result means no lift was objected to; a
// start-up problem is returned as an entry too, so it also makes the list non-empty.
std::vector<std::string> SolverBot::StretchedByLift(const std::string& resourcesRoot, int level) {
    std::vector<std::string> out;
    // The true rod count is known only inside a running game. Starting at 1 lets the first pass
    // happen, and that pass raises the limit: on a stage with 6 rods the loop then goes on to i =
    // 5.
    int rods = 1;
    for (int i = 0; i < rods; ++i) {
        const std::string problem = WithGame(resourcesRoot, 1, level, [&](App::GameSession& session) {
            auto gp = GamePlay::Instance;
            if (!gp || !gp->Stage) return;
            rods = static_cast<int>(gp->Stage->Rods.size());
            const auto& rod = gp->Stage->Rods[static_cast<size_t>(i)];
            if (!rod || !rod->HasHandle()) return;
            App::ScriptCommand press;
            press.Op = App::ScriptOp::PressRod;
            press.A = i;
            session.Execute(press);
            // The press needs frames to take effect; only after these 12 are the current handle
            // and its rope read.
            session.RunFrames(12);
            auto handle = GamePlay::Instance ? GamePlay::Instance->CurrentRopeHandle : Engine::Ref<RopeHandle>{};
            if (!handle || !handle->Rope)
                out.push_back("rod " + std::to_string(i) + ": nothing lifted");
            else if (handle->Rope->IsMovedToMaxLength())
                out.push_back("rod " + std::to_string(i) + ": rope " + std::to_string(handle->Rope->RopeIndex));
        });
        if (!problem.empty()) {
            out.push_back(problem);
            break;
        }
    }
    return out;
}

GreedyRun SolverBot::PlayGreedy(const std::string& resourcesRoot, int level, std::uint64_t seed, int budget,
                                bool careful, const App::AutoplayPace& pace) {
    GreedyRun run;
    run.Seed = seed;
    // The game seed is fixed at 1 and `seed` goes to the chooser, so two runs differ by the
    // choices made and not by the game's own seed. The final `false` is stopOnMiss: a move that
    // does not land leaves the run going.
    const App::AutoplayReport r = PlayInGame(
        resourcesRoot, 1, level, App::Autoplay::GreedyChooser(seed, budget, careful, ReachMargin), pace, false);
    run.Won = r.Won;
    run.FaultedRopes = r.FaultedRopes;
    run.Problem = r.Problem;
    // Only the moves that landed make the solution: one that went home changed nothing.
    for (const auto& m : r.Moves) {
        if (m.Landed) run.Moves.push_back(m.Move.Text());
        // Stretching is gathered from moves that did not land as well, unlike the solution, so one
        // stretched attempt marks the whole run.
        run.Stretched = run.Stretched || m.Stretched;
    }
    return run;
}

namespace {

// Stacks and waiting rods, as the player sees the board after a move.
using BoardKey = std::pair<std::vector<std::vector<int>>, std::vector<int>>;

// The moves a won replay made, cut where the game was won.
std::vector<std::string> PlayedMoves(const App::AutoplayReport& r) {
    std::vector<std::string> out;
    for (const auto& m : r.Moves)
        if (m.Landed) out.push_back(m.Move.Text());
    return out;
}

// Edits of a won run, most moves saved first: every stretch between two moves after which the
// board looked the same, a handle carried on at once (a>b then b>c) carried straight (a>c), and
// each single move left out.
std::vector<std::vector<std::string>> CutsOf(const std::vector<std::string>& moves,
                                             const std::vector<BoardKey>& boards) {
    // Each entry pairs the number of moves saved with the edited list. `boards` must hold exactly
    // one entry more than `moves`, otherwise the iterator arithmetic below leaves the vector.
    std::vector<std::pair<size_t, std::vector<std::string>>> cuts;
    // boards[0] is the start, boards[k] the board after move k.
    for (size_t i = 0; i < boards.size(); ++i)
        for (size_t j = boards.size(); j-- > i + 1;)
            if (boards[i] == boards[j]) {
                std::vector<std::string> c(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(i));
                c.insert(c.end(), moves.begin() + static_cast<std::ptrdiff_t>(j), moves.end());
                cuts.push_back({j - i, std::move(c)});
                break;
            }
    for (size_t k = 0; k + 1 < moves.size(); ++k) {
        int a = -1, b = -1, b2 = -1, c = -1;
        // The pair must meet on the same rod: "1>3" then "3>2" becomes "1>2". When c equals a, the
        // joined move would go from a rod to itself, so that pair is left to the board comparison
        // above.
        if (std::sscanf(moves[k].c_str(), "%d>%d", &a, &b) != 2 ||
            std::sscanf(moves[k + 1].c_str(), "%d>%d", &b2, &c) != 2 || b != b2 || c == a)
            continue;
        std::vector<std::string> cut = moves;
        cut[k] = std::to_string(a) + ">" + std::to_string(c);
        cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        cuts.push_back({1, std::move(cut)});
    }
    for (size_t k = 0; k < moves.size(); ++k) {
        std::vector<std::string> cut = moves;
        cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(k));
        cuts.push_back({1, std::move(cut)});
    }
    // The sort is stable, so among cuts that save one move, the repeated boards come first, then
    // the joined moves, then the single omissions. Different edits can give the same list, which
    // is why duplicates are dropped afterwards.
    std::stable_sort(cuts.begin(), cuts.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<std::vector<std::string>> out;
    for (auto& c : cuts)
        if (std::find(out.begin(), out.end(), c.second) == out.end()) out.push_back(std::move(c.second));
    return out;
}

}  // namespace

// Hill climbing on a won run: try the cuts of the current best, take the first one that wins with
// fewer moves, then build new cuts from that. Each accepted step is strictly shorter, so the
// search ends even without the replay cap. The result is never longer than `won`.
std::vector<std::string> SolverBot::ShortenWin(const std::string& resourcesRoot, int level,
                                               const std::vector<std::string>& won,
                                               const std::vector<std::vector<int>>& startStacks,
                                               const std::function<bool(const std::vector<std::string>&)>& accepts,
                                               int maxReplays) {
    int replays = 0;
    // Whether the moves win at `pace` with no faulted rope (the report in `r`).
    auto replay = [&](const std::vector<std::string>& texts, const App::AutoplayPace& pace, App::AutoplayReport& r) {
        std::vector<App::AutoplayMove> moves;
        std::string error;
        if (!App::Autoplay::ParseMoves(texts, moves, error)) return false;
        // Only lists that parse cost a replay. The cap is compared before a cut is tried and not
        // between its normal and its quick replay, so the count can finish slightly above
        // maxReplays.
        ++replays;
        r = ReplayInGame(resourcesRoot, 1, level, moves, pace);
        return r.Won && r.FaultedRopes == 0;
    };
    auto play = [&](const std::vector<std::string>& texts, App::AutoplayReport& r) { return replay(texts, {}, r); };
    // A win at the bot's pace that also holds at the quickest proof pace: there every pair must
    // have gone within a second, before the next move lands on it or pairs a rope across it, and
    // that is where most wins of a wandering player are lost.
    const App::AutoplayPace quick = App::AutoplayPace::ProofPaces().front();
    auto holdsQuick = [&](const std::vector<std::string>& texts) {
        App::AutoplayReport q;
        return replay(texts, quick, q) && !q.WonEarly;
    };
    App::AutoplayReport r;
    // A win that cannot be repeated without faults gives no ground to cut from, so it goes back
    // unchanged; the caller sees no gain in length and adds nothing.
    if (!play(won, r)) return won;
    std::vector<std::string> best = PlayedMoves(r);
    bool bestHolds = holdsQuick(best);
    // The board before the first move: the stacks as the stage lays them, nothing waiting.
    const BoardKey start{startStacks, {}};
    std::set<std::vector<std::string>> tried;
    bool improved = true;
    while (improved && replays < maxReplays) {
        improved = false;
        // `r` is always the replay that produced `best`, and both use landed moves only. That
        // keeps boards one entry longer than best, as CutsOf requires.
        std::vector<BoardKey> boards{start};
        for (const auto& m : r.Moves)
            if (m.Landed) boards.push_back({m.Stacks, m.WaitingRods});
        for (auto& cut : CutsOf(best, boards)) {
            if (replays >= maxReplays) break;
            // The cheap tests come first, since a replay runs a whole game. `tried` lasts across
            // rounds, so a list that turns up again from a newer best is not played twice.
            if (cut.empty() || !tried.insert(cut).second || !accepts(cut)) continue;
            App::AutoplayReport again;
            if (!play(cut, again)) continue;
            std::vector<std::string> played = PlayedMoves(again);
            // The played list can be shorter than the cut, because the game may be won before the
            // last move. Equal length is refused, which is what guarantees progress.
            if (played.size() >= best.size()) continue;
            // Once a cut holds at the quickest pace, only cuts that hold there too are kept.
            const bool holds = holdsQuick(played);
            if (bestHolds && !holds) continue;
            bestHolds = holds;
            best = std::move(played);
            // Must change together with `best`, since the next round takes its boards from `r`.
            // The break then drops the remaining cuts, which were made from the old best.
            r = std::move(again);
            improved = true;
            break;
        }
    }
    return best;
}

// Plays `runs` greedy games with seeds 1 to `runs` and keeps the win count and the shortest
// distinct wins. Faulted ropes are added up for lost games too.
GreedyFigures SolverBot::MeasureGreedy(const std::string& resourcesRoot, int level, int runs, int budget, bool careful,
                                       bool quickHands) {
    GreedyFigures f;
    const App::AutoplayPace quick = App::AutoplayPace::ProofPaces().front();
    for (int seed = 1; seed <= runs; ++seed) {
        // With quickHands the even seeds play at the quickest proof pace: of 5 runs, seeds 2 and 4
        // are quick and 1, 3 and 5 use the default pace.
        const App::AutoplayPace pace = quickHands && seed % 2 == 0 ? quick : App::AutoplayPace{};
        const GreedyRun r = PlayGreedy(resourcesRoot, level, static_cast<std::uint64_t>(seed), budget, careful, pace);
        ++f.Runs;
        f.FaultedRopes += r.FaultedRopes;
        if (!r.Won) continue;
        ++f.Wins;
        const int n = static_cast<int>(r.Moves.size());
        // 0 means no win so far, so the first win always sets the figure.
        if (f.ShortestWin == 0 || n < f.ShortestWin) f.ShortestWin = n;
        if (std::find(f.ShortestRuns.begin(), f.ShortestRuns.end(), r.Moves) == f.ShortestRuns.end())
            f.ShortestRuns.push_back(r.Moves);
        // Sorting before the cut to ten makes the longest wins drop out. Between wins of equal
        // length, the one from the lower seed stays in front.
        std::stable_sort(f.ShortestRuns.begin(), f.ShortestRuns.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
        if (f.ShortestRuns.size() > 10) f.ShortestRuns.resize(10);
    }
    return f;
}

// Tries the model's solution first and the stored one when the model offers none or its own is not
// won. Failures are returned in the proof's Status and Problem, and the seconds are recorded for
// the steps that were reached.
StageProof SolverBot::Prove(int number) {
    StageProof p;
    p.Stage = number;
    // Stage numbers count from 1 and resource paths from 0, so stage 1 asks for index 0.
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
    // Kept as a member for ProveInGame, which puts candidate solutions into a copy of it to run
    // the loader's validation.
    m_desc = desc;
    LevelTools::Stage plan;
    if (!StageModel::ToModel(desc, plan, error)) {
        p.Problem = error;
        return p;
    }
    m_startStacks = plan.Stacks;
    auto t0 = std::chrono::steady_clock::now();
    p.Figures = LevelTools::StageMeasures::Measure(plan, m_options.Measure);
    p.SolveSeconds = Since(t0);
    // Only an exhaustive search has seen enough to judge the first moves. With FirstMoves 5 and
    // FirstOptimal 3, a wrong start can hurt; with 5 and 5 it cannot.
    if (p.Figures.Exhaustive) {
        p.WrongFirstMoveKnown = true;
        p.WrongFirstMoveHurts = p.Figures.FirstOptimal < p.Figures.FirstMoves;
    }
    std::vector<LevelTools::Move> moves;
    if (p.Figures.Status == LevelTools::ModelStatus::ModelSolvable) {
        moves = p.Figures.Solution;
        p.SolutionSource = "model";
    } else if (p.Figures.Status == LevelTools::ModelStatus::ModelUnsolvable && desc.Solution.empty()) {
        // This verdict lasts only when InGame is off, since ProveInGame sets Status and Problem on
        // each of its ways out.
        p.Status = ProofStatus::ModelUnsolvable;
        p.Problem = "the model finds no win";
        // The model is only a proposal: the game may still be won.
        if (m_options.InGame) ProveInGame(p, desc.Solution);
        return p;
    } else if (!desc.Solution.empty() && StageModel::ParseMoves(desc.Solution, moves, error)) {
        p.SolutionSource = "stored";
    } else {
        p.Status = ProofStatus::Unknown;
        p.Problem = "no solution to replay";
        if (m_options.InGame) ProveInGame(p, desc.Solution);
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
    // The second replay is worth its time only if the stored moves differ from those that just
    // failed. The first replay's problem is kept in the text, because p.Replay is overwritten.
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
        if (m_options.InGame) ProveInGame(p, desc.Solution);
        return p;
    }
    // After a fallback `moves` still holds the model's solution, so comparing stacks would set the
    // wrong lists side by side; fellBack settles the matter before that. A win that came early or
    // took another number of moves is diverged without looking at the boards.
    bool diverged = fellBack || p.Replay.WonEarly || p.Replay.Moves.size() != moves.size();
    const auto predicted = PredictStacks(plan, m_options.Measure.Params, moves);
    // Compares board by board as far as both lists reach, since PredictStacks may have stopped
    // early, and ends at the first difference.
    for (size_t i = 0; !diverged && i < p.Replay.Moves.size() && i < predicted.size(); ++i)
        if (p.Replay.Moves[i].Stacks != predicted[i]) diverged = true;
    p.Status = diverged ? ProofStatus::ReplayWonDiverged : ProofStatus::ReplayWon;
    p.ModelAgrees = !diverged;
    if (m_options.InGame) ProveInGame(p, desc.Solution);
    return p;
}

// Searches for the shortest solution that wins at each proof pace and writes it into `p`.
// Candidates come from the won replay, greedy wins and their shortened forms; a second, careful
// search follows only if none of them holds.
void SolverBot::ProveInGame(StageProof& p, const std::vector<std::string>& stored) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string& root = m_options.ResourcesRoot;
    auto toMoves = [](const std::vector<std::string>& texts) {
        std::vector<App::AutoplayMove> out;
        std::string error;
        App::Autoplay::ParseMoves(texts, out, error);
        return out;
    };
    // Checked before the costly searches: one entry is enough to fail the stage, whatever moves
    // would win it.
    p.LiftStretches = StretchedByLift(root, p.Stage);
    if (!p.LiftStretches.empty()) {
        p.Status = ProofStatus::ReplayFailed;
        p.Problem = "a lift stretches its rope: " + p.LiftStretches.front();
        p.GameSeconds = Since(t0);
        return;
    }
    std::vector<std::vector<std::string>> candidates;
    auto add = [&](const std::vector<std::string>& c) {
        if (!c.empty() && std::find(candidates.begin(), candidates.end(), c) == candidates.end())
            candidates.push_back(c);
    };
    // The game's own wins only: a replay that was won, cut where the game was won. Whether a
    // move works only by stretching its rope the drags tell: a drag drops a stretched rope.
    if (p.Replay.Won) {
        std::vector<std::string> played;
        for (const auto& m : p.Replay.Moves) played.push_back(m.Move.Text());
        add(played);
    }
    // The move count that sets the greedy budgets. A won replay of 8 moves gives 3 * 8 = 24;
    // without a win, a proposed solution of 6 moves is raised to 10 and gives 30, so that a short
    // or empty proposal still leaves room to play.
    size_t basis = candidates.empty() ? std::max<size_t>(p.Solution.size(), 10) : candidates.front().size();
    p.Greedy = MeasureGreedy(root, p.Stage, m_options.GreedyRuns, static_cast<int>(3 * basis));
    for (const auto& run : p.Greedy.ShortestRuns) add(run);
    // The shortest wins cut down in the game, each kept beside the win it came from.
    auto loaderAccepts = [this](const std::vector<std::string>& moves) {
        Knotwork::StageDesc d = m_desc;
        d.Solution = moves;
        return Knotwork::StageTemplate::Validate(d).empty();
    };
    auto addCuts = [&](size_t from, size_t count) {
        if (!m_options.Shorten || (m_options.StoredOnly && !m_options.ShortenStored)) return;
        // Works on a copy, because add() may grow `candidates` during the loop and invalidate
        // iterators into it. `from` leaves out the entries that were cut before, and only the
        // `count` shortest of the rest are tried.
        std::vector<std::vector<std::string>> longer(candidates.begin() + static_cast<std::ptrdiff_t>(from),
                                                     candidates.end());
        std::stable_sort(longer.begin(), longer.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
        if (longer.size() > count) longer.resize(count);
        for (const auto& c : longer) {
            auto cut = ShortenWin(root, p.Stage, c, m_startStacks, loaderAccepts, m_options.ShortenReplays);
            if (cut.size() < c.size()) {
                p.Shortened.push_back(std::to_string(c.size()) + " -> " + std::to_string(cut.size()));
                add(cut);
            }
        }
    };
    if (m_options.StoredOnly) {
        // A re-bake proves the solution the stage ships with, nothing else (or, asked, that
        // solution cut down in the game as well).
        candidates.clear();
        add(stored);
    }
    addCuts(0, 2);
    // The loop below takes the first candidate that holds, so this order makes it the shortest of
    // those that do.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
    std::vector<std::string> shipped;
    // The loop has no end condition because the list may grow once while it runs; the exits are
    // the breaks inside.
    for (size_t ci = 0;; ++ci) {
        // Nothing left that holds (or nothing won at all): the careful population searches
        // further, for stages random play rarely wins, and its wins are tried in turn.
        if (ci == candidates.size()) {
            // Runs is non-zero after the first careful search, which keeps it to one. Stored-only
            // mode never searches further.
            if (m_options.StoredOnly || p.Careful.Runs != 0 || m_options.CarefulRuns <= 0) break;
            // Careful runs get a larger budget, at least 40 moves: a basis of 6 gives 40, a basis
            // of 12 gives 60. Their even seeds play with quick hands.
            p.Careful = MeasureGreedy(root, p.Stage, m_options.CarefulRuns,
                                      static_cast<int>(std::max<size_t>(5 * basis, 40)), true, true);
            const size_t before = candidates.size();
            for (const auto& run : p.Careful.ShortestRuns) add(run);
            addCuts(before, 2);
            // Sorts only from ci on. The candidates before it have already been refused, and
            // mixing them with new ones would try some again and skip others.
            std::stable_sort(candidates.begin() + static_cast<std::ptrdiff_t>(ci), candidates.end(),
                             [](const auto& a, const auto& b) { return a.size() < b.size(); });
            // add() ignores wins that are already listed, so the careful search can succeed and
            // still bring nothing new to try.
            if (ci == candidates.size()) break;
        }
        const auto c = candidates[ci];
        // The stage loader checks a stored solution on the stacks alone (a pair goes as it lands):
        // a win that lifts a waiting pair's end cannot ship.
        if (!loaderAccepts(c)) {
            p.Tried.push_back(std::to_string(c.size()) + " moves: the stage loader refuses it");
            continue;
        }
        // Stops at the first lost pace, since one loss rules the candidate out; Lost then has a
        // single entry, which becomes the reason in Tried.
        const PaceProof proof =
            ProveAtPaces(root, p.Stage, toMoves(c), m_options.FaultsFail, true, m_options.MixedPaces);
        if (proof.AllWon && (!m_options.FaultsFail || proof.FaultedRopes == 0)) {
            shipped = c;
            p.Paces = proof;
            break;
        }
        std::string why = proof.Lost.empty() ? "" : proof.Lost.front();
        if (proof.FaultedRopes)
            why += (why.empty() ? "" : "; ") + std::to_string(proof.FaultedRopes) + " faulted ropes";
        p.Tried.push_back(std::to_string(c.size()) + " moves: " + why);
        p.Paces.FaultedRopes += proof.FaultedRopes;
    }
    if (shipped.empty()) {
        p.Status = ProofStatus::ReplayFailed;
        p.Problem = p.Tried.empty() ? "the game was never won" : "no solution won at every pace: " + p.Tried.front();
        p.GameSeconds = Since(t0);
        return;
    }
    // The greedy budget follows the shipped solution.
    p.Paces.FaultedRopes += p.Careful.FaultedRopes;
    // The win rate should belong to the solution that ships: with a basis of 10 and 7 shipped
    // moves, the runs are repeated with a budget of 21 instead of 30. Faults from the first round
    // are kept, as they happened in the game all the same.
    if (shipped.size() != basis) {
        const int faults = p.Greedy.FaultedRopes;
        GreedyFigures again = MeasureGreedy(root, p.Stage, m_options.GreedyRuns, static_cast<int>(3 * shipped.size()));
        again.FaultedRopes += faults;
        // The shipped list is itself a win, so the shortest known win cannot be longer than it,
        // even when no greedy run won.
        if (again.ShortestWin == 0 || again.ShortestWin > static_cast<int>(shipped.size()))
            again.ShortestWin = static_cast<int>(shipped.size());
        p.Greedy = again;
    }
    // Has to come before p.Solution is overwritten, as it compares with the solution proposed
    // earlier. If both are equal, ModelAgrees and SolutionSource keep what Prove set.
    if (shipped != p.Solution) {
        p.ModelAgrees = false;
        p.SolutionSource = "game";
    }
    p.Solution = shipped;
    // One last game with the bot's own seed, where the pace proofs used seed 1, so that p.Replay
    // describes the shipped moves.
    p.Replay = ReplayInGame(root, m_options.Seed, p.Stage, toMoves(shipped));
    // A win here is stored as plain ReplayWon even if Prove had called it diverged; ModelAgrees is
    // what still tells the two apart.
    p.Status = p.Replay.Won ? ProofStatus::ReplayWon : ProofStatus::ReplayFailed;
    p.Problem = p.Replay.Won ? "" : p.Replay.Problem;
    p.GameSeconds = Since(t0);
}

// "moves" is the model's figure, while "shortestWin" is the length of the solution in the proof,
// so the two can differ. In the same way "greedy" is the model's rate and "winRate" the one
// measured in the game.
nlohmann::json SolverBot::ToJson(const StageProof& p) {
    const auto& m = p.Figures;
    // "wrongFirstMoveHurts" is a boolean when the search was exhaustive and the string "unknown"
    // otherwise, so readers must accept both types. The "greedy" rate is 0.0 when there were no
    // runs, which avoids a division by zero.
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
            {"wrongFirstMoveHurts",
             p.WrongFirstMoveKnown ? nlohmann::json(p.WrongFirstMoveHurts) : nlohmann::json("unknown")},
            {"replayFrames", p.Replay.Frames},
            {"modelAgrees", p.ModelAgrees},
            {"shortestWin", p.Solution.size()},
            {"winRate", p.Greedy.WinRate()},
            {"greedyRuns", p.Greedy.Runs},
            {"greedyWins", p.Greedy.Wins},
            {"greedyShortest", p.Greedy.ShortestWin},
            {"carefulRuns", p.Careful.Runs},
            {"carefulWins", p.Careful.Wins},
            {"faultedRopes", p.Paces.FaultedRopes + p.Greedy.FaultedRopes + p.Replay.FaultedRopes},
            {"pacesWon", p.Paces.AllWon},
            {"pacesLost", p.Paces.Lost},
            {"pacesMaxStretch", p.Paces.MaxStretch},
            {"pacesMaxStretchAt", p.Paces.MaxStretchAt},
            {"tried", p.Tried},
            {"shortened", p.Shortened},
            {"gameSeconds", p.GameSeconds},
            {"problem", p.Problem},
            {"solveSeconds", p.SolveSeconds},
            {"replaySeconds", p.ReplaySeconds}};
}

std::string SolverBot::Describe(const StageProof& p) {
    const auto& m = p.Figures;
    // snprintf cuts the line at 511 characters, so a long Problem loses its tail. The width of 19
    // fits "replay-won-diverged", the longest status name, and keeps the columns aligned.
    char buf[512];
    std::snprintf(buf, sizeof buf, "stage %02d: %-19s moves %d, ropes %d, crossings %d, wrong first move %s%s%s",
                  p.Stage, ProofStatusName(p.Status), m.D, m.Ropes, m.Crossings,
                  p.WrongFirstMoveKnown ? (p.WrongFirstMoveHurts ? "can cost moves" : "costs nothing") : "unknown",
                  p.Problem.empty() ? "" : " - ", p.Problem.c_str());
    return buf;
}

}  // namespace Content
