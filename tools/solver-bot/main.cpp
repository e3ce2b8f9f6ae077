// knotwork-solverbot: per stage, the model's shortest solution and its proof through the real
// game, headless and in-process. One line per stage, or JSON lines with --json.
//   knotwork-solverbot [--resources DIR] [--stages A-B | N] [--json] [--max-states N] [--in-game [--greedy-runs N]]
// --in-game proves the stage the way it ships: the shortest won candidate that wins at every
// proof pace without stretching a rope, and the greedy random player's win rate over N seeds.
// Exit status: 0 when every stage asked for is replay-won or replay-won-diverged, 1 otherwise,
// 2 for a bad command line.
#include <cstdio>
#include <string>

#include "platform/Log.h"
#include "tools/solver-bot/SolverBot.h"

int main(int argc, char** argv) {
    Content::BotOptions options;
    options.ResourcesRoot = KW_SHIPPED_RESOURCES;
    options.Measure.MaxStates = 2'000'000;
    options.Measure.MaxExpansions = 2'000'000;
    int first = 1, last = 50;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fprintf(stderr,
                         "usage: knotwork-solverbot [--resources DIR] [--stages A-B | N] [--json] [--max-states N] "
                         "[--in-game [--greedy-runs N]]\n");
            return 0;
        } else if (a == "--resources" && hasValue) {
            options.ResourcesRoot = argv[++i];
        } else if (a == "--stages" && hasValue) {
            const std::string v = argv[++i];
            if (std::sscanf(v.c_str(), "%d-%d", &first, &last) == 2) {
            } else if (std::sscanf(v.c_str(), "%d", &first) == 1) {
                last = first;
            } else {
                std::fprintf(stderr, "knotwork-solverbot: --stages takes N or A-B\n");
                return 2;
            }
            if (first < 1 || last > 50 || first > last) {
                std::fprintf(stderr, "knotwork-solverbot: --stages must lie within 1-50\n");
                return 2;
            }
        } else if (a == "--max-states" && hasValue) {
            options.Measure.MaxStates = options.Measure.MaxExpansions = std::stoull(argv[++i]);
        } else if (a == "--in-game") {
            options.InGame = true;
        } else if (a == "--greedy-runs" && hasValue) {
            options.GreedyRuns = std::stoi(argv[++i]);
        } else if (a == "--stored-only") {
            options.StoredOnly = true;
        } else if (a == "--careful-runs" && hasValue) {
            options.CarefulRuns = std::stoi(argv[++i]);
        } else if (a == "--kappa" && hasValue) {
            options.Measure.Params.Kappa = std::stod(argv[++i]);
        } else if (a == "--calibrated") {
            const LevelTools::ModelParams c = LevelTools::ModelParams::Calibrated();
            options.Measure.Params.Kappa = c.Kappa;
            options.Measure.Params.FoldShare = c.FoldShare;
        } else if (a == "--faults-ok") {
            options.FaultsFail = false;
        } else if (a == "--json") {
            json = true;
        } else {
            std::fprintf(stderr, "knotwork-solverbot: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    Engine::Log::SetEchoToStderr(false);
    Content::SolverBot bot(options);
    int bad = 0;
    for (int n = first; n <= last; ++n) {
        const Content::StageProof p = bot.Prove(n);
        if (!Content::IsShippable(p.Status)) ++bad;
        if (json)
            std::printf("%s\n", Content::SolverBot::ToJson(p).dump().c_str());
        else
            std::printf("%s\n", Content::SolverBot::Describe(p).c_str());
        std::fflush(stdout);
    }
    return bad == 0 ? 0 : 1;
}
