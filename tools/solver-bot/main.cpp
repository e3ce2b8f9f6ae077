// knotwork-solverbot: per stage, the model's shortest solution and its proof through the real
// game, headless and in-process. One line per stage, or JSON lines with --json.
//   knotwork-solverbot [--resources DIR] [--stages A-B | N] [--json] [--max-states N] [--in-game [--greedy-runs N]]
// --in-game proves the stage the way it ships: the shortest won candidate that wins at every
// proof pace without stretching a rope, and the greedy random player's win rate over N seeds.
// --mixed-paces N asks a candidate (or, with --stored-paces, a stored solution) to win at N mixed
// paces of each kind; the whole-content proof plays AutoplayPace::MixedProofPaces.
// --stage-file FILE measures one stage file from outside the shipped stages (a stage file, or a
// daily stage as the data folder stores it): it is played as stage 20 of a scratch copy of the
// resources, the slot tools/solver-bot/build-stages.py measures band stages in.
// --stored-paces plays each stage's stored solution at every proof pace, nothing else, and tells
// per stage the paces lost, the faulted ropes and how far the longest rope element was pulled
// past its rest (and where).
// Exit status: 0 when every stage asked for is replay-won or replay-won-diverged, 1 otherwise,
// 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "puzzle/StageTemplate.h"
#include "tools/solver-bot/SolverBot.h"

namespace {

namespace fs = std::filesystem;

// The slot a stage file from outside is played in (a band stage's, as build-stages.py measures).
constexpr int OutsideSlot = 20;

// A resource root whose stage `slot` is `stage`, everything else linked to `shipped`; removed when
// this goes.
struct ScratchResources {
    fs::path Root;
    std::string Make(const fs::path& shipped, int slot, const nlohmann::json& stage) {
        std::error_code ec;
        std::string dir = (fs::temp_directory_path(ec) / "kw-solverbot-XXXXXX").string();
        if (!::mkdtemp(dir.data())) return "no scratch folder for the resources";
        Root = dir;
        for (const auto& e : fs::directory_iterator(shipped, ec))
            if (e.path().filename() != "Stages")
                fs::create_directory_symlink(fs::absolute(e.path()), Root / e.path().filename(), ec);
        fs::create_directory(Root / "Stages", ec);
        for (const auto& e : fs::directory_iterator(shipped / "Stages", ec))
            fs::create_symlink(fs::absolute(e.path()), Root / "Stages" / e.path().filename(), ec);
        char name[32];
        std::snprintf(name, sizeof name, "Stage_%03d.json", slot);
        fs::remove(Root / "Stages" / name, ec);
        std::ofstream out(Root / "Stages" / name);
        out << stage.dump(1) << "\n";
        return out ? std::string() : std::string("cannot write ") + (Root / "Stages" / name).string();
    }
    ~ScratchResources() {
        std::error_code ec;
        if (!Root.empty()) fs::remove_all(Root, ec);
    }
};

// The stage a file holds: the file itself, or the "stage" of a stored daily stage.
std::string ReadStageFile(const std::string& path, nlohmann::json& stage) {
    std::ifstream in(path);
    if (!in) return path + ": cannot be read";
    std::stringstream text;
    text << in.rdbuf();
    try {
        stage = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        return path + ": not valid JSON (" + e.what() + ")";
    }
    if (stage.is_object() && stage.contains("stage") && stage["stage"].is_object())
        stage = nlohmann::json(stage["stage"]);
    if (!stage.is_object() || !stage.contains("rods")) return path + ": holds no stage (no rods)";
    return {};
}

// The stored solution of every stage in [first, last] at every proof pace; 0 when all won.
int StoredPaces(const std::string& root, int first, int last, bool json, std::uint32_t mixed) {
    Engine::Resources::SetRoot(root);
    int bad = 0;
    float worst = 0.0f;
    for (int n = first; n <= last; ++n) {
        Knotwork::StageDesc desc;
        std::string error;
        std::vector<App::AutoplayMove> moves;
        if (!Knotwork::StageTemplate::Load(Knotwork::StageTemplate::ResourcePathOf(n - 1), desc, error) ||
            !App::Autoplay::ParseMoves(desc.Solution, moves, error)) {
            std::printf("stage %02d: %s\n", n, error.c_str());
            ++bad;
            continue;
        }
        const Content::PaceProof p = Content::SolverBot::ProveAtPaces(root, n, moves, true, false, mixed);
        if (!p.AllWon) ++bad;
        worst = std::max(worst, p.MaxStretch);
        if (json) {
            std::printf("%s\n", nlohmann::json({{"stage", n},
                                                {"won", p.AllWon},
                                                {"lost", p.Lost},
                                                {"faultedRopes", p.FaultedRopes},
                                                {"maxStretch", p.MaxStretch},
                                                {"maxStretchAt", p.MaxStretchAt}})
                                    .dump()
                                    .c_str());
        } else {
            std::printf("stage %02d: %s, %d faulted, max stretch %.2f %%%s%s%s\n", n,
                        p.AllWon ? "won at every pace" : "LOST", p.FaultedRopes, 100.0 * p.MaxStretch,
                        p.MaxStretchAt.empty() ? "" : " (", p.MaxStretchAt.c_str(), p.MaxStretchAt.empty() ? "" : ")");
            for (const auto& l : p.Lost) std::printf("    lost %s\n", l.c_str());
        }
        std::fflush(stdout);
    }
    if (!json) std::printf("max stretch over stages %d-%d: %.2f %%\n", first, last, 100.0 * worst);
    return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Content::BotOptions options;
    options.ResourcesRoot = KW_SHIPPED_RESOURCES;
    options.Measure.MaxStates = 2'000'000;
    options.Measure.MaxExpansions = 2'000'000;
    int first = 1, last = 50;
    bool json = false;
    bool storedPaces = false;
    std::string stageFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fprintf(stderr,
                         "usage: knotwork-solverbot [--resources DIR] [--stages A-B | N] [--json] [--max-states N] "
                         "[--in-game [--greedy-runs N]] [--stored-only] [--no-shorten] [--shorten-replays N] "
                         "[--shorten-stored] [--stage-file FILE] [--stored-paces] [--mixed-paces N]\n");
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
        } else if (a == "--stored-paces") {
            storedPaces = true;
        } else if (a == "--stored-only") {
            options.StoredOnly = true;
        } else if (a == "--careful-runs" && hasValue) {
            options.CarefulRuns = std::stoi(argv[++i]);
        } else if (a == "--shorten-stored") {
            options.ShortenStored = true;
        } else if (a == "--no-shorten") {
            options.Shorten = false;
        } else if (a == "--mixed-paces" && hasValue) {
            const int n = std::atoi(argv[++i]);
            if (n < 0 || n > 64) {
                std::fprintf(stderr, "knotwork-solverbot: --mixed-paces takes 0-64\n");
                return 2;
            }
            options.MixedPaces = static_cast<std::uint32_t>(n);
        } else if (a == "--shorten-replays" && hasValue) {
            options.ShortenReplays = std::stoi(argv[++i]);
        } else if (a == "--kappa" && hasValue) {
            options.Measure.Params.Kappa = std::stod(argv[++i]);
        } else if (a == "--calibrated") {
            const LevelTools::ModelParams c = LevelTools::ModelParams::Calibrated();
            options.Measure.Params.Kappa = c.Kappa;
            options.Measure.Params.FoldShare = c.FoldShare;
        } else if (a == "--faults-ok") {
            options.FaultsFail = false;
        } else if (a == "--stage-file" && hasValue) {
            stageFile = argv[++i];
        } else if (a == "--json") {
            json = true;
        } else {
            std::fprintf(stderr, "knotwork-solverbot: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    ScratchResources scratch;
    if (!stageFile.empty()) {
        nlohmann::json stage;
        std::string error = ReadStageFile(stageFile, stage);
        if (error.empty()) error = scratch.Make(options.ResourcesRoot, OutsideSlot, stage);
        if (!error.empty()) {
            std::fprintf(stderr, "knotwork-solverbot: --stage-file %s\n", error.c_str());
            return 2;
        }
        options.ResourcesRoot = scratch.Root.string();
        first = last = OutsideSlot;
    }
    Engine::Log::SetEchoToStderr(false);
    if (storedPaces) return StoredPaces(options.ResourcesRoot, first, last, json, options.MixedPaces);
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
