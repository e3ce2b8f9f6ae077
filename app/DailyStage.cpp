/*
 * Makes, proves, stores and finds the daily stage of a date. DailyMaker runs the work as a state
 * machine: Step first looks for a stored stage, then takes candidates in turn, each laid out by
 * MakeCandidate, played through its own solution and tried by the greedy player, and it falls back
 * to an earlier stored stage when none passes. Prepare and Make simply call Step until it returns
 * true. The proof games swap the process-wide preferences, screen size and log echo while they run
 * and put them back afterwards.
 */
#include "app/DailyStage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "app/GameSession.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "puzzle/StageTemplate.h"
#include "tools/baker/Baker.h"
#include "tools/baker/StageModel.h"
#include "tools/leveltools/Generator.h"
#include "tools/leveltools/Rng.h"
#include "tools/leveltools/StageRules.h"
#include "tools/leveltools/StageText.h"

namespace App {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The recipes, one a day in turn: five to eight ropes on six to nine rods with a few per cent of
// slack, as the middle game's stages have. At most one crossing: with more, the model's solutions
// mostly fail in the game (two paired ropes left lying on each other wait for ever), and a day
// would seldom find its stage among its candidates; the puzzle is in the stacks instead. Measured
// through the game by the greedy player, six ropes on nine rods were won by nearly every run, so
// the nine-rod layouts take seven or eight; five ropes on the eight rods of g4x2 and the six of
// u3x2 gave stages no greedy run won, six on u2x3 seldom found one inside the hasty player's
// window, and the six-rod triangle and four ropes on u3x2 nearly always won or found no stage, so
// none of those is used.
struct Recipe {
    const char* Layout;
    int Ropes;
    int MinCrossings, MaxCrossings;
    double SlackMin, SlackMax;
};
// The day number modulo the row count picks the row, so adding, removing or reordering rows
// changes which stage a date gets when it is made anew. Two of the layouts, st3x2 and u3x3, come
// twice in the eight days.
constexpr Recipe Recipes[] = {
    {"st3x3", 7, 0, 1, 1.20, 1.45}, {"st3x2", 5, 0, 1, 1.20, 1.45}, {"u3x3", 8, 0, 1, 1.20, 1.45},
    {"g3x3", 8, 0, 1, 1.20, 1.45},  {"g3x2", 5, 0, 1, 1.20, 1.45},  {"u2x3", 5, 0, 1, 1.20, 1.45},
    {"st3x2", 5, 0, 1, 1.20, 1.45}, {"u3x3", 8, 0, 1, 1.20, 1.45},
};
// Signed on purpose: sizeof is unsigned, and a negative day number taken modulo an unsigned count
// would be converted to a huge positive value first.
constexpr long long RecipeCount = static_cast<long long>(sizeof Recipes / sizeof Recipes[0]);

// The solver budget a candidate gets: the middle game's stages are found well within it, and a
// plan that needs more is no daily.
constexpr std::size_t SearchBudget = 5000;

// A scratch folder for one proof game's logs, gone when this is.
struct ScratchDir {
    fs::path Path;
    ScratchDir() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        // The process id keeps two running programs apart and the counter keeps two games of one
        // program apart. create_directory returns false for a name that exists already, so the
        // next number is tried; after 100 failures Path stays empty, which the caller must check.
        for (int i = 0; i < 100 && Path.empty(); ++i) {
            fs::path p = base / ("knotwork-daily-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
            if (fs::create_directory(p, ec)) Path = p;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        // Errors are swallowed, since a destructor must not throw and a leftover folder does no
        // harm to the result.
        if (!Path.empty()) fs::remove_all(Path, ec);
    }
    static int& Counter() {
        static int n = 0;
        return n;
    }
};

// A write may take only part of the text: if 4096 of 10000 bytes go out, the next round starts at
// byte 4096 with 5904 left. False means that an unknown part of the text may be in the file.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Only a valid date followed by .json counts. Files ending in .json.tmp or .json.bad have another
// extension, so half-written and rejected stages are neither pruned nor played. `date` is set only
// on success.
bool IsDateFile(const fs::path& p, DailyDate& date) {
    if (p.extension() != ".json") return false;
    std::string error;
    auto d = DailyDate::Parse(p.stem().string(), error);
    if (!d) return false;
    date = *d;
    return true;
}

}  // namespace

// The order matters: the proofs run from first to last and stop at the first failure, and a
// solution shortened at one pace is what the later paces play.
std::vector<AutoplayPace> DailyStage::ProofPaces() {
    std::vector<AutoplayPace> out;
    out.push_back(AutoplayPace{});  // the bot's own pace: the replay --autoplay plays
    // One pace with short waits and one with long waits, so a solution that works only at a
    // particular rhythm is caught.
    for (auto [lift, between] : {std::pair{0.15, 1.0}, {1.0, 3.0}}) {
        AutoplayPace p;
        p.LiftToDrop = lift;
        p.BetweenMoves = between;
        out.push_back(p);
    }
    AutoplayPace drag;
    drag.Drag = true;
    drag.LiftToDrop = 0.15;
    drag.Hold = 1.0;
    drag.BetweenMoves = 2.0;
    out.push_back(drag);
    return out;
}

LevelTools::ModelParams DailyStage::Rules() {
    LevelTools::ModelParams p;
    // A move only within the players' reach (the lifted handle rides about a unit up), so the
    // model's solution is one a drag can repeat without pulling its rope taut.
    p.ReachMargin = 0.6;
    return p;
}

// Plays the plan `runs` times in the model, without the game, and returns the share won, from 0 to
// 1. The player looks one move ahead: it picks at random among the moves that match something at
// once, or among all legal moves if none does. One generator serves all runs, so the runs differ
// from each other but the same seed gives the same rate again.
double DailyStage::HastyWinRate(const LevelTools::Stage& plan, const LevelTools::ModelParams& params, int budget,
                                int runs, std::uint64_t seed) {
    if (runs <= 0) return 0.0;
    const LevelTools::StageRules rules(plan, params);
    LevelTools::Rng rng(seed);
    std::vector<LevelTools::Move> legal, home;
    int wins = 0;
    for (int run = 0; run < runs; ++run) {
        LevelTools::BoardState state = rules.Start();
        for (int step = 0; step < budget && !state.Solved(); ++step) {
            rules.LegalMoves(state, legal);
            // No legal move is a dead end; the run stops unsolved and counts as lost.
            if (legal.empty()) break;
            home.clear();
            for (const LevelTools::Move& m : legal) {
                // The move is tried on a copy, so looking ahead leaves the real state as it was.
                LevelTools::BoardState next = state;
                if (rules.Apply(next, m).Matched > 0) home.push_back(m);
            }
            const auto& pool = home.empty() ? legal : home;
            rules.Apply(state, pool[rng.Below(static_cast<std::uint32_t>(pool.size()))]);
        }
        wins += state.Solved() ? 1 : 0;
    }
    return static_cast<double>(wins) / runs;
}

// Builds candidate k of the date, or returns nothing and says why in `problem`. The cheap checks
// come before the costly bake. The recipe, the seed and the limits all follow from the date and k,
// so a candidate can be made again from those two alone.
std::optional<json> DailyStage::MakeCandidate(const DailyDate& date, int k, std::string& problem) {
    const long long day = date.DayNumber();
    // In C++ the remainder of a negative number is negative, so a day before 1970 needs the second
    // step: day -1 gives -1, then 7, the last row. 2026-12-25 is day 20812 and gives row 4, g3x2.
    const Recipe& r = Recipes[((day % RecipeCount) + RecipeCount) % RecipeCount];
    LevelTools::GeneratorOptions g;
    g.Layout = r.Layout;
    g.Ropes = r.Ropes;
    g.MinCrossings = r.MinCrossings;
    g.MaxCrossings = r.MaxCrossings;
    g.SlackMin = r.SlackMin;
    g.SlackMax = r.SlackMax;
    g.Params = Rules();
    // The seed names the day and the candidate; the generator's own numbers follow from it.
    g.Seed = static_cast<std::uint64_t>(day) * 100u + static_cast<std::uint64_t>(k);
    g.MaxStates = SearchBudget;
    g.MaxExpansions = SearchBudget;
    g.MaxAttempts = 2000;
    const LevelTools::GeneratorResult made = LevelTools::Generator::Generate(g);
    if (!made.Value) {
        problem = LevelTools::Generator::RecipeName(g) + ": " + made.Error;
        return std::nullopt;
    }
    const LevelTools::Stage& plan = *made.Value;
    const LevelTools::Measures& m = made.Figures;
    if (m.D < MinMoves || m.Solution.empty()) {
        problem = plan.Name + ": " + std::to_string(m.D) + " moves is too easy";
        return std::nullopt;
    }
    // Before anything costly: a plan a hasty player nearly always wins, or seldom does, plays
    // unlike the middle game (README, "daily stage").
    const double hasty = HastyWinRate(plan, g.Params, HastyBudget * m.D, HastyRuns, g.Seed);
    // `hasty` is a share and the message shows percentages, so 0.25 is printed as 25. The
    // generator's seed also drives the hasty player, which keeps this verdict repeatable.
    if (hasty < HastyMin || hasty > HastyMax) {
        problem = plan.Name + ": the hasty player wins " + std::to_string(static_cast<int>(std::lround(hasty * 100))) +
                  " % in the model, outside " + std::to_string(static_cast<int>(std::lround(HastyMin * 100))) + "-" +
                  std::to_string(static_cast<int>(std::lround(HastyMax * 100))) + " %";
        return std::nullopt;
    }
    // The model's solution is laid into the file here; the proof games read it back from there,
    // and so does the budget of the greedy games.
    json file = Content::StageModel::LayIn(plan, "Daily_" + date.Text(), "", m.Solution);
    file["plan"] = LevelTools::StageText::Print(plan);
    Knotwork::StageDesc desc;
    std::string error;
    // The file is read back through the parser the game stages go through, so that a mistake in
    // laying it out shows up here and not in the player's game.
    if (!Knotwork::StageTemplate::Parse(file, plan.Name, desc, error)) {
        problem = error;
        return std::nullopt;
    }
    if (error = Knotwork::StageTemplate::Validate(desc); !error.empty()) {
        problem = error;
        return std::nullopt;
    }
    const Content::BakeResult bake = Content::Baker::Bake(desc);
    if (!bake.Ok) {
        problem = plan.Name + ": not settled calmly: " + bake.Describe();
        return std::nullopt;
    }
    // The baked state goes into the file too; LoadStored refuses a stage that is not baked.
    return Content::Baker::Store(file, bake);
}

namespace {

// A fresh headless game on the stage file, handed to `play`; the report, or why no game started.
AutoplayReport InProofGame(const std::string& stageFile, const DailyDate& date,
                           const std::function<AutoplayReport(GameSession&)>& play) {
    AutoplayReport report;
    {
        // Parsed once only to find errors early. Every return from here to the scratch folder
        // check happens before any process-wide setting is changed, so there is nothing to restore
        // on those paths.
        Knotwork::StageDesc desc;
        std::string error;
        json file;
        try {
            file = json::parse(stageFile);
        } catch (const json::parse_error& e) {
            report.Problem = std::string("the stage file is not valid JSON: ") + e.what();
            return report;
        }
        if (!Knotwork::StageTemplate::Parse(file, DailyStage::ResourcePath, desc, error)) {
            report.Problem = error;
            return report;
        }
    }
    // Declared outside the session's block, so the folder outlives the session that writes into it
    // and is removed on return.
    ScratchDir scratch;
    if (scratch.Path.empty()) {
        report.Problem = "no scratch folder for the proof game";
        return report;
    }
    // A fresh profile, and the same screen on every machine: a drag's path over the board
    // follows the camera, which follows the screen.
    const std::shared_ptr<Engine::IPreferences> kept = Engine::Preferences::Shared();
    // Read before SetScreenSize replaces them, for putting back at the end.
    const int width = Engine::Device::ScreenWidth(), height = Engine::Device::ScreenHeight();
    Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
    Engine::Device::SetScreenSize(1080, 1920);
    // The proof game's chatter is not the player's game's.
    const bool echo = Engine::Log::EchoToStderr();
    Engine::Log::SetEchoToStderr(false);
    {
        // The session lives in its own block and is destroyed before the settings are restored, so
        // its shutdown still sees the temporary profile, screen and log setting. The fixed seed
        // makes the random draws the same in each proof game.
        App::Options opts;
        opts.Headless = true;
        opts.Seed = 1;
        opts.Daily = date.Text();
        opts.DailyStageFile = stageFile;
        Platform where;
        where.ResourcesRoot = Engine::Resources::Root();
        where.DataDir = scratch.Path;
        GameSession session(opts, where);
        if (auto err = session.Start()) {
            report.Problem = "the game could not start: " + err->Message;
        } else {
            session.RunFrames(30);
            report = play(session);
        }
    }
    Engine::Log::SetEchoToStderr(echo);
    Engine::Device::SetScreenSize(width, height);
    Engine::Preferences::Install(kept);
    return report;
}

}  // namespace

// Replays the file's own solution at the given pace. The moves are read before any game is
// started, so a bad solution is reported without the cost of a session.
AutoplayReport DailyStage::PlayInGame(const std::string& stageFile, const DailyDate& date, const AutoplayPace& pace) {
    std::vector<AutoplayMove> moves;
    {
        AutoplayReport report;
        Knotwork::StageDesc desc;
        std::string error;
        try {
            if (!Knotwork::StageTemplate::Parse(json::parse(stageFile), ResourcePath, desc, error) ||
                !Autoplay::ParseMoves(desc.Solution, moves, error)) {
                report.Problem = error;
                return report;
            }
        } catch (const json::parse_error& e) {
            report.Problem = std::string("the stage file is not valid JSON: ") + e.what();
            return report;
        }
    }
    return InProofGame(stageFile, date, [&](GameSession& session) { return Autoplay::Play(session, moves, {}, pace); });
}

// Plays without looking at the stored solution: the chooser picks the moves, and `seed` and
// `budget` tell one run from another. It takes the reach from Rules, so the greedy player is held
// to the same margin as the model that made the stage.
AutoplayReport DailyStage::PlayGreedy(const std::string& stageFile, const DailyDate& date, std::uint64_t seed,
                                      int budget) {
    const float reach = static_cast<float>(Rules().ReachMargin);
    return InProofGame(stageFile, date, [&](GameSession& session) {
        return Autoplay::PlayChosen(session, Autoplay::GreedyChooser(seed, budget, false, reach), {}, {}, false);
    });
}

// An empty return means proven. A win alone is not enough: faulted ropes or a single stretched
// move also fail the stage. `file` is both input and output, since its solution may be replaced
// below.
std::string DailyStage::ProveAt(json& file, const DailyDate& date, const AutoplayPace& pace) {
    const AutoplayReport r = PlayInGame(file.dump(), date, pace);
    if (!r.Won) return pace.Name() + ": " + (r.Problem.empty() ? "not won" : r.Problem);
    if (r.FaultedRopes > 0) return pace.Name() + ": " + std::to_string(r.FaultedRopes) + " faulted ropes";
    for (const auto& m : r.Moves)
        if (m.Stretched) return pace.Name() + ": move " + m.Move.Text() + " stretched its rope";
    if (pace.Quiet() && r.WonEarly) {
        // The game matched more than the model counted on: ship what it was seen to win.
        json cut = json::array();
        // If the stage was won after 9 of 11 moves, only those 9 are kept. The file is dumped
        // afresh for each proof game, so the later paces then have to win with the shorter list.
        for (const auto& m : r.Moves) cut.push_back(m.Move.Text());
        file["solution"] = cut;
    }
    return {};
}

// Runs all the proof games in one call and returns the first problem. DailyMaker does the same
// work one game per Step instead.
std::string DailyStage::Prove(json& file, const DailyDate& date) {
    for (const AutoplayPace& pace : ProofPaces())
        if (std::string problem = ProveAt(file, date, pace); !problem.empty()) return problem;
    return {};
}

// A steady clock has no meaningful zero, so only the difference of two readings is of use; changes
// to the system's time do not disturb it.
double DailyStage::SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The empty data folder makes the maker skip the stored stage, the storing and the fallback, so a
// file returned here was made just now from a candidate.
DailyStage::Made DailyStage::Make(const DailyDate& date, const ProveFunction& prove, int candidates,
                                  const Clock& clock) {
    PrepareOptions options;
    options.Prove = prove;
    options.Candidates = candidates;
    options.Clock = clock;
    DailyMaker maker(date, {}, options);
    while (!maker.Step()) {
    }
    Made out;
    if (maker.Result().Ok()) {
        out.File = json::parse(maker.Result().FileText);
        out.Candidate = maker.Candidate();
    }
    out.Problems = maker.Problems();
    out.Seconds = maker.Result().Seconds;
    return out;
}

fs::path DailyStage::StoredPath(const fs::path& dataDir, const DailyDate& date) {
    return dataDir / "daily" / (date.Text() + ".json");
}

// A missing file is no problem: it returns nothing and leaves `problem` empty. A file that exists
// but cannot be used also returns nothing, but with the reason in `problem`, and callers log that.
std::optional<std::string> DailyStage::LoadStored(const fs::path& dataDir, const DailyDate& date,
                                                  std::string& problem) {
    problem.clear();
    const fs::path path = StoredPath(dataDir, date);
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    // Renaming the bad file frees its name, so the next run does not stumble over it again and a
    // new stage can be stored there. The message mentions the renaming only if it worked.
    auto reject = [&](const std::string& why) -> std::optional<std::string> {
        fs::path aside = path;
        aside += ".bad";
        std::error_code e2;
        fs::rename(path, aside, e2);
        problem = path.string() + ": " + why + (e2 ? "" : "; set aside as " + aside.filename().string());
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return reject("cannot be read");
    json root;
    try {
        root = json::parse(text.str());
    } catch (const json::parse_error& e) {
        return reject(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!root.is_object() || root.value("format", std::string()) != StoreFormat)
        return reject(std::string("not a stored daily stage (format should be ") + StoreFormat + ")");
    // The date inside must agree with the file's name, or a copied or renamed file would be played
    // as the wrong day's stage.
    if (root.value("date", std::string()) != date.Text())
        return reject("holds the stage of another date (" + root.value("date", std::string("none")) + ")");
    auto stage = root.find("stage");
    if (stage == root.end() || !stage->is_object()) return reject("has no stage");
    Knotwork::StageDesc desc;
    std::string error;
    if (!Knotwork::StageTemplate::Parse(*stage, "stage", desc, error)) return reject(error);
    if (error = Knotwork::StageTemplate::Validate(desc); !error.empty()) return reject(error);
    if (!desc.IsBaked() || desc.Solution.empty()) return reject("the stage is not baked or has no solution");
    // Only the inner stage is returned, without the format and date around it, the same shape a
    // freshly made candidate has.
    return stage->dump();
}

// Returns an empty text on success, else what failed. The stage is wrapped with its format and
// date, which LoadStored checks on the way back.
std::string DailyStage::Store(const fs::path& dataDir, const DailyDate& date, const json& file) {
    const fs::path path = StoredPath(dataDir, date);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return path.parent_path().string() + ": cannot be made: " + ec.message();
    const json root = {{"format", StoreFormat}, {"date", date.Text()}, {"stage", file}};
    const std::string text = root.dump() + "\n";
    fs::path temp = path;
    // The temporary file sits in the same folder because a rename replaces a file in one step only
    // within one file system.
    temp += ".tmp";
    // Written beside, flushed to the disk, then renamed over: a crash leaves the old file or
    // the new one, never half of one.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return temp.string() + ": cannot be written";
    const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        fs::remove(temp, ec);
        return path.string() + ": cannot be written";
    }
    // The new name is an entry of the folder, so the folder is flushed as well. Failure here is
    // not reported, as the file itself is already in place.
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Only the newest few days are kept.
    std::vector<DailyDate> dates;
    for (const auto& e : fs::directory_iterator(path.parent_path(), ec)) {
        DailyDate d;
        if (e.is_regular_file(ec) && IsDateFile(e.path(), d)) dates.push_back(d);
    }
    // Newest first, so the entries from index StoredDays on are the oldest. Files are removed only
    // after the listing is finished, not while the folder is being walked.
    std::sort(dates.begin(), dates.end(),
              [](const DailyDate& a, const DailyDate& b) { return a.DayNumber() > b.DayNumber(); });
    for (size_t i = StoredDays; i < dates.size(); ++i) fs::remove(StoredPath(dataDir, dates[i]), ec);
    return {};
}

DailyStage::Outcome DailyStage::Prepare(const DailyDate& date, const fs::path& dataDir) {
    return Prepare(date, dataDir, PrepareOptions{});
}

DailyStage::Outcome DailyStage::Prepare(const DailyDate& date, const fs::path& dataDir, const PrepareOptions& options) {
    DailyMaker maker(date, dataDir, options);
    while (!maker.Step()) {
    }
    return maker.Result();
}

// Without a clock in the options the steady one is used; it must be set before Now is first
// called. StageDate starts as the wanted date and changes only if FallBack picks another day.
DailyMaker::DailyMaker(const DailyDate& date, fs::path dataDir, DailyStage::PrepareOptions options)
    : m_date(date), m_dataDir(std::move(dataDir)), m_options(std::move(options)), m_paces(DailyStage::ProofPaces()) {
    if (!m_options.Clock) m_options.Clock = DailyStage::SteadySeconds;
    m_start = Now();
    m_out.StageDate = date;
}

double DailyMaker::Now() const { return m_options.Clock(); }

// A Prove function given in the options judges the candidate in one go and replaces all the paces,
// so it counts as one game.
int DailyMaker::ProofGames() const { return m_options.Prove ? 1 : static_cast<int>(m_paces.size()); }

// Counts from 1 for people, while the problems and the note count candidates from 0: "candidate 1
// of 20" here is "candidate 0" there.
std::string DailyMaker::ProgressText() const {
    switch (m_phase) {
        case Phase::Store: return "reading the stored stage";
        case Phase::Candidate:
            return "candidate " + std::to_string(m_candidate + 1) + " of " + std::to_string(Candidates()) +
                   ", laying it out";
        case Phase::Proof:
            return "candidate " + std::to_string(m_candidate + 1) + " of " + std::to_string(Candidates()) +
                   ", proof game " + std::to_string(m_pace + 1) + " of " + std::to_string(ProofGames());
        case Phase::Greedy:
            return "candidate " + std::to_string(m_candidate + 1) + " of " + std::to_string(Candidates()) +
                   ", greedy game " + std::to_string(m_greedy + 1) + " of at most " +
                   std::to_string(DailyStage::GreedyChecks);
        case Phase::Fallback: return "looking for an earlier stored stage";
        case Phase::Done: return m_out.Ok() ? "ready" : "no stage";
    }
    return {};
}

// Does one piece of work, at most one proof or greedy game, and returns true once the result is
// final. That lets a caller do other things between pieces. Calls after the end change nothing and
// return true again.
bool DailyMaker::Step() {
    if (m_phase == Phase::Done) return true;
    ++m_pieces;
    switch (m_phase) {
        case Phase::Store: {
            // The next phase is set first, so an absent folder, a missing file and a rejected one
            // all go on to the candidates; only a good stored stage overrides it.
            m_phase = Phase::Candidate;
            if (m_dataDir.empty()) break;
            std::string problem;
            if (auto stored = DailyStage::LoadStored(m_dataDir, m_date, problem)) {
                m_out.FileText = *stored;
                m_out.FromStore = true;
                m_out.Note = "the daily stage of " + m_date.Text() + " (stored)";
                m_phase = Phase::Done;
            } else if (!problem.empty()) {
                Engine::Log::Warning("Daily stage: " + problem);
            }
            break;
        }
        case Phase::Candidate: {
            // Fail already leaves this phase after the last candidate, so this test matters when
            // the options allow no candidates at all.
            if (m_candidate >= m_options.Candidates) {
                m_phase = Phase::Fallback;
                break;
            }
            std::string problem;
            m_file = DailyStage::MakeCandidate(m_date, m_candidate, problem);
            m_pace = 0;
            if (!m_file) {
                Fail(problem);
            } else {
                m_phase = Phase::Proof;
            }
            break;
        }
        case Phase::Proof: {
            // m_file is passed by reference, and a solution shortened by the proof is the one that
            // gets stored.
            std::string problem = m_options.Prove ? m_options.Prove(*m_file, m_date)
                                                  : DailyStage::ProveAt(*m_file, m_date, m_paces[m_pace]);
            ++m_pace;
            if (!problem.empty()) {
                Fail(problem);
            } else if (m_pace >= ProofGames()) {
                m_greedy = 0;
                // A Prove function is the whole proof, so the greedy games are left out after it.
                if (m_options.Prove)
                    Finish(*m_file);
                else
                    m_phase = Phase::Greedy;
            }
            break;
        }
        case Phase::Greedy: {
            // Read from the file after the proofs, so a shortened solution also shortens the
            // budget: 9 moves allow the greedy player 27.
            const int moves = static_cast<int>(m_file->value("solution", json::array()).size());
            const AutoplayReport r =
                DailyStage::PlayGreedy(m_file->dump(), m_date, static_cast<std::uint64_t>(++m_greedy), 3 * moves);
            // Faulted ropes are tested before the win, so even a won run fails the candidate if it
            // has them. One clean win is enough to finish; a loss before the last check stays in
            // this phase, and the next Step plays the next seed.
            if (r.FaultedRopes > 0)
                Fail("greedy run " + std::to_string(m_greedy) + ": " + std::to_string(r.FaultedRopes) +
                     " faulted ropes");
            else if (r.Won)
                Finish(*m_file);
            else if (m_greedy >= DailyStage::GreedyChecks)
                Fail("the greedy player won none of " + std::to_string(m_greedy) + " runs");
            break;
        }
        case Phase::Fallback: FallBack(); break;
        case Phase::Done: break;
    }
    if (m_phase == Phase::Done) m_out.Seconds = Now() - m_start;
    return m_phase == Phase::Done;
}

// Drops the candidate and resets the game counters, so the next one starts its proofs from the
// first pace.
void DailyMaker::Fail(const std::string& problem) {
    m_problems.push_back("candidate " + std::to_string(m_candidate) + ": " + problem);
    m_file.reset();
    ++m_candidate;
    m_pace = 0;
    m_greedy = 0;
    m_phase = m_candidate < m_options.Candidates ? Phase::Candidate : Phase::Fallback;
}

// Storing comes second: if it fails, the stage is still handed out and only a warning is logged,
// and the next run has to make it again.
void DailyMaker::Finish(const json& file) {
    m_out.FileText = file.dump();
    m_out.Note =
        "the daily stage of " + m_date.Text() + " (made and proven, candidate " + std::to_string(m_candidate) + ")";
    if (!m_dataDir.empty())
        if (std::string e = DailyStage::Store(m_dataDir, m_date, file); !e.empty())
            Engine::Log::Warning("Daily stage: not stored: " + e);
    // `file` refers to the object held in m_file when called from Step, so this must stay after
    // its last use.
    m_file.reset();
    m_phase = Phase::Done;
}

void DailyMaker::FallBack() {
    m_phase = Phase::Done;
    const std::string why = m_problems.empty() ? std::string("no candidate") : m_problems.back();
    // The newest stored stage of an earlier date stands in (normally the day before's).
    if (!m_dataDir.empty()) {
        std::vector<DailyDate> earlier;
        std::error_code ec;
        // A missing folder sets `ec` and the loop runs zero times. The dates are collected before
        // loading, because LoadStored may rename files in this folder.
        for (const auto& e : fs::directory_iterator(m_dataDir / "daily", ec)) {
            DailyDate d;
            if (IsDateFile(e.path(), d) && d.DayNumber() < m_date.DayNumber()) earlier.push_back(d);
        }
        std::sort(earlier.begin(), earlier.end(),
                  [](const DailyDate& a, const DailyDate& b) { return a.DayNumber() > b.DayNumber(); });
        for (const DailyDate& d : earlier) {
            std::string problem;
            if (auto stored = DailyStage::LoadStored(m_dataDir, d, problem)) {
                m_out.FileText = *stored;
                // StageDate becomes the day really played, so it can differ from the wanted date;
                // Fallback marks that case.
                m_out.StageDate = d;
                m_out.FromStore = true;
                m_out.Fallback = true;
                m_out.Note = "the daily stage of " + m_date.Text() + " could not be made (" + why + "); playing " +
                             d.Text() + "'s instead";
                return;
            }
            // A bad file is logged and the next older day is tried, so one broken file does not
            // end the search.
            if (!problem.empty()) Engine::Log::Warning("Daily stage: " + problem);
        }
    }
    m_out.Error = "the daily stage of " + m_date.Text() + " could not be made (" + why +
                  ") and no earlier daily stage is stored to play instead";
}

}  // namespace App
