// The daily stage on the real game: a date's stage is the same bytes every time it is made and
// differs from another date's, it is proven before it is shown and its stored solution wins, the
// data folder's store falls back to an earlier day when a date's stage cannot be made, a damaged
// stored file is set aside, and the switch in the settings file turns all of it off. With
// KW_DAILY_DATES the proof runs over that many dates in a row (the slow pass).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Autoplay.h"
#include "app/DailyStage.h"
#include "app/GameSession.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "player/Game.h"
#include "player/LevelRecords.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Stage.h"
#include "tests/app/PlayBinary.h"
#include "tests/support/TempDir.h"
#include "tools/leveltools/StageText.h"

namespace fs = std::filesystem;
using App::DailyDate;
using App::DailyStage;
using nlohmann::json;

namespace {

DailyDate Date(const char* text) {
    std::string error;
    auto d = DailyDate::Parse(text, error);
    EXPECT_TRUE(d) << error;
    return d.value_or(DailyDate{});
}

[[maybe_unused]] std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Fixture : ::testing::Test {
    void SetUp() override {
        Engine::Resources::SetRoot(KW_RESOURCES_DIR);
        Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
        Engine::Log::SetEchoToStderr(false);
    }
};

// A proof that says yes (or no) at once: the store's behaviour does not hang on the game.
[[maybe_unused]] DailyStage::PrepareOptions Accept() {
    DailyStage::PrepareOptions o;
    o.Prove = [](json&, const DailyDate&) { return std::string(); };
    return o;
}
// A clock an hour slower at every reading: a machine so slow that any time limit would pass
// between two candidates.
[[maybe_unused]] DailyStage::Clock SlowClock() {
    auto t = std::make_shared<double>(0.0);
    return [t] { return *t += 3600.0; };
}
[[maybe_unused]] DailyStage::PrepareOptions Refuse() {
    DailyStage::PrepareOptions o;
    o.Prove = [](json&, const DailyDate&) { return std::string("refused by the test"); };
    o.Candidates = 2;
    return o;
}

using DailyStageMaking = Fixture;

#ifndef KW_DAILY_DATES
TEST_F(DailyStageMaking, TheSameDateGivesTheSameBytesAndOtherDatesOtherStages) {
    const DailyDate dates[] = {Date("2026-12-25"), Date("2026-12-26"), Date("2027-03-14"), Date("2031-12-25")};
    std::vector<std::string> plans;
    for (const DailyDate& d : dates) {
        // Each candidate made twice, turned away or laid out alike, up to the first laid out.
        for (int k = 0; k < DailyStage::MaxCandidates; ++k) {
            std::string problem, again;
            const auto a = DailyStage::MakeCandidate(d, k, problem);
            const auto b = DailyStage::MakeCandidate(d, k, again);
            ASSERT_EQ(a.has_value(), b.has_value()) << d.Text() << ", candidate " << k;
            EXPECT_EQ(problem, again);
            if (!a) continue;
            EXPECT_EQ(a->dump(), b->dump()) << d.Text() << ": made twice, not the same bytes";
            plans.push_back(a->value("plan", std::string()));
            break;
        }
    }
    ASSERT_GE(plans.size(), 3u) << "most dates lay out a candidate";
    for (size_t i = 0; i < plans.size(); ++i)
        for (size_t j = i + 1; j < plans.size(); ++j) EXPECT_NE(plans[i], plans[j]) << i << " and " << j;

    // Made and proven twice, once on a clock that crawls, a date's stage is the same bytes, and so
    // is what the store keeps when the game makes it a piece a frame.
    const DailyDate day = dates[0];
    const DailyStage::Made one = DailyStage::Make(day);
    const DailyStage::Made two = DailyStage::Make(day, {}, DailyStage::MaxCandidates, SlowClock());
    ASSERT_TRUE(one.File) << (one.Problems.empty() ? "" : one.Problems.back());
    ASSERT_TRUE(two.File) << (two.Problems.empty() ? "" : two.Problems.back());
    EXPECT_EQ(one.File->dump(), two.File->dump());
    EXPECT_EQ(one.Candidate, two.Candidate);
    EXPECT_GE(two.Seconds, 3600.0) << "the slow clock was read";
    KwTest::TempDir data;
    DailyStage::PrepareOptions slow;
    slow.Clock = SlowClock();
    App::DailyMaker maker(day, data.Path(), slow);
    int pieces = 0;
    while (!maker.Step()) {
        ++pieces;
        EXPECT_FALSE(fs::exists(DailyStage::StoredPath(data.Path(), day))) << "stored only once proven";
        ASSERT_LT(pieces, 1 + DailyStage::MaxCandidates * (1 + maker.ProofGames()));
    }
    // The store is read, then each candidate up to the proven one is laid out and played.
    EXPECT_GE(pieces, 1 + maker.ProofGames());
    EXPECT_EQ(maker.Candidate(), one.Candidate);
    const auto& made = maker.Result();
    ASSERT_TRUE(made.Ok()) << made.Error;
    EXPECT_FALSE(made.FromStore);
    EXPECT_EQ(made.FileText, one.File->dump());
    const auto stored = DailyStage::Prepare(day, data.Path(), Refuse());
    ASSERT_TRUE(stored.Ok()) << stored.Error;
    EXPECT_TRUE(stored.FromStore) << "a stored stage of the date is played as it is";
    EXPECT_FALSE(stored.Fallback);
    EXPECT_EQ(stored.FileText, made.FileText);
}

using DailyStageStore = Fixture;

TEST_F(DailyStageStore, ADayThatCannotBeMadeFallsBackToTheDayBefore) {
    KwTest::TempDir data;
    const DailyDate today = Date("2026-12-25"), yesterday = today.Previous();
    // Nothing stored: a clear refusal naming the date.
    const auto none = DailyStage::Prepare(today, data.Path(), Refuse());
    EXPECT_FALSE(none.Ok());
    EXPECT_NE(none.Error.find("2026-12-25 could not be made"), std::string::npos) << none.Error;
    EXPECT_NE(none.Error.find("refused by the test"), std::string::npos) << none.Error;
    EXPECT_NE(none.Error.find("no earlier daily stage is stored"), std::string::npos) << none.Error;

    const auto before = DailyStage::Prepare(yesterday, data.Path(), Accept());
    ASSERT_TRUE(before.Ok()) << before.Error;
    EXPECT_TRUE(fs::exists(DailyStage::StoredPath(data.Path(), yesterday)));
    const auto fallback = DailyStage::Prepare(today, data.Path(), Refuse());
    ASSERT_TRUE(fallback.Ok()) << fallback.Error;
    EXPECT_TRUE(fallback.Fallback);
    EXPECT_EQ(fallback.StageDate, yesterday);
    EXPECT_EQ(fallback.FileText, before.FileText);
    EXPECT_NE(fallback.Note.find("playing 2026-12-24's instead"), std::string::npos) << fallback.Note;
    EXPECT_FALSE(fs::exists(DailyStage::StoredPath(data.Path(), today))) << "a fall-back is not stored as the day's";
    // A later day is no fall-back for an earlier one.
    const auto earlier = DailyStage::Prepare(yesterday.Previous(), data.Path(), Refuse());
    EXPECT_FALSE(earlier.Ok());
}

// However slow the machine, a date comes to the same candidate: a date whose first three proofs
// fail is made from the same later candidate on a crawling clock as on a quick one, and stepped a
// piece at a time as at once; the fall-back is only for a date whose every candidate fails.
TEST_F(DailyStageStore, TheCandidateDependsOnTheDateAloneNotOnTheClock) {
    const DailyDate today = Date("2026-12-25");
    auto refuseFirst = [](int n) {
        DailyStage::PrepareOptions o;
        auto calls = std::make_shared<int>(0);
        o.Prove = [calls, n](json&, const DailyDate&) {
            return (*calls)++ < n ? std::string("refused by the test") : std::string();
        };
        return o;
    };
    std::string quickText, quickNote;
    for (const bool slow : {false, true})
        for (const bool stepped : {false, true}) {
            SCOPED_TRACE(std::string(slow ? "slow clock" : "quick clock") + (stepped ? ", a piece at a time" : ""));
            KwTest::TempDir data;
            DailyStage::PrepareOptions o = refuseFirst(3);
            if (slow) o.Clock = SlowClock();
            DailyStage::Outcome out;
            if (stepped) {
                App::DailyMaker maker(today, data.Path(), o);
                while (!maker.Step()) {
                }
                EXPECT_GE(maker.Candidate(), 3);
                out = maker.Result();
            } else {
                out = DailyStage::Prepare(today, data.Path(), o);
            }
            ASSERT_TRUE(out.Ok()) << out.Error;
            EXPECT_FALSE(out.Fallback) << out.Note;
            if (quickText.empty()) {
                quickText = out.FileText;
                quickNote = out.Note;
            }
            EXPECT_EQ(out.FileText, quickText);
            EXPECT_EQ(out.Note, quickNote) << "the same candidate";
        }

    // Every candidate refused, however quick the clock: the day before's stored stage stands in.
    KwTest::TempDir data;
    ASSERT_TRUE(DailyStage::Prepare(today.Previous(), data.Path(), Accept()).Ok());
    DailyStage::PrepareOptions none = refuseFirst(DailyStage::MaxCandidates);
    none.Candidates = 4;
    const auto fallback = DailyStage::Prepare(today, data.Path(), none);
    EXPECT_TRUE(fallback.Fallback);
    EXPECT_NE(fallback.Note.find("could not be made (candidate 3: "), std::string::npos) << fallback.Note;
}

// The hasty player that turns away dailies unlike the middle game: a board two moves from its win
// is won by every run given two moves (it takes a move that sends a rope home over any other),
// by none given none, and the same seed gives the same figure.
TEST(DailyStageHasty, WinsWhatOneMoveWinsAndNothingWithoutMoves) {
    auto plan = [](const char* stacks) {
        const std::string text =
            std::string("stage  t\nrods   (0,0) (2.2,0) (4.4,0)\nropes  1:R:3.0 2:B:3.0\nstacks ") + stacks + "\n";
        auto parsed = LevelTools::StageText::Parse(text);
        EXPECT_TRUE(parsed.Value) << parsed.Error;
        return parsed.Value.value_or(LevelTools::Stage{});
    };
    const auto rules = DailyStage::Rules();
    const struct {
        const char* Stacks;
        int Budget, Runs;
        double Wins;
    } cases[] = {
        {"[1,2] [1] [2]", 2, 40, 1.0},  // both ropes go in two moves, whatever is picked first
        {"[1,2] [1] [2]", 0, 40, 0.0},  // no moves allowed
        {"[1,2] [1] [2]", 2, 0, 0.0},   // no runs
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DailyStage::HastyWinRate(plan(c.Stacks), rules, c.Budget, c.Runs, 1), c.Wins)
            << c.Stacks << ", budget " << c.Budget << ", runs " << c.Runs;
    const LevelTools::Stage open = plan("[1,2] [1] [2]");
    EXPECT_EQ(DailyStage::HastyWinRate(open, rules, 6, 200, 5), DailyStage::HastyWinRate(open, rules, 6, 200, 5));
}

// The daily's proof plays a few of the paces the level table's stages are proven at (and the
// bot's own), so a pace dropped from that list does not linger here.
TEST(DailyStagePaces, AreTheBotsOwnAndAFewOfTheLevelProofsPaces) {
    const auto mine = DailyStage::ProofPaces();
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.front().Name(), App::AutoplayPace{}.Name());
    std::vector<std::string> all;
    for (const auto& p : App::AutoplayPace::ProofPaces()) all.push_back(p.Name());
    for (size_t i = 1; i < mine.size(); ++i)
        EXPECT_NE(std::find(all.begin(), all.end(), mine[i].Name()), all.end()) << mine[i].Name();
}

TEST_F(DailyStageStore, ADamagedStoredFileIsSetAsideAndTheDayMadeAgain) {
    const DailyDate day = Date("2026-12-25");
    std::string problem;
    std::optional<json> good;
    for (int k = 0; k < DailyStage::MaxCandidates && !good; ++k) good = DailyStage::MakeCandidate(day, k, problem);
    ASSERT_TRUE(good) << problem;
    json unbaked = *good;
    for (auto& rope : unbaked["ropes"]) rope.erase("state");
    const struct {
        const char* Name;
        std::string Text;
        const char* Says;
    } cases[] = {
        {"cut short",
         json({{"format", "knotwork-daily/1"}, {"date", "2026-12-25"}, {"stage", *good}}).dump().substr(0, 300),
         "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"another format", json({{"format", "other"}, {"date", "2026-12-25"}, {"stage", *good}}).dump(), "format"},
        {"another date", json({{"format", "knotwork-daily/1"}, {"date", "2026-12-24"}, {"stage", *good}}).dump(),
         "another date (2026-12-24)"},
        {"no stage", json({{"format", "knotwork-daily/1"}, {"date", "2026-12-25"}}).dump(), "has no stage"},
        {"broken stage",
         json({{"format", "knotwork-daily/1"}, {"date", "2026-12-25"}, {"stage", {{"rods", 3}}}}).dump(),
         "stage: format"},
        {"not baked", json({{"format", "knotwork-daily/1"}, {"date", "2026-12-25"}, {"stage", unbaked}}).dump(),
         "not baked"},
    };
    for (const auto& c : cases) {
        KwTest::TempDir data;
        const fs::path path = DailyStage::StoredPath(data.Path(), day);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << c.Text;
        std::string why;
        EXPECT_FALSE(DailyStage::LoadStored(data.Path(), day, why)) << c.Name;
        EXPECT_NE(why.find(c.Says), std::string::npos) << c.Name << ": " << why;
        EXPECT_NE(why.find("set aside as 2026-12-25.json.bad"), std::string::npos) << c.Name << ": " << why;
        EXPECT_EQ(ReadAll(path.string() + ".bad"), c.Text) << c.Name << ": kept aside as it was";
        // The day is made again and stored soundly.
        std::ofstream(path, std::ios::binary) << c.Text;
        const auto again = DailyStage::Prepare(day, data.Path(), Accept());
        ASSERT_TRUE(again.Ok()) << c.Name << ": " << again.Error;
        EXPECT_FALSE(again.FromStore) << c.Name;
        EXPECT_TRUE(DailyStage::LoadStored(data.Path(), day, why)) << c.Name << ": " << why;
    }
}

TEST_F(DailyStageStore, KeepsOnlyTheNewestDays) {
    KwTest::TempDir data;
    DailyDate d = Date("2026-12-20");
    for (int i = 0; i < 6; ++i, d = DailyDate::FromDayNumber(d.DayNumber() + 1))
        ASSERT_TRUE(DailyStage::Prepare(d, data.Path(), Accept()).Ok());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data.Path() / "daily")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"2026-12-23.json", "2026-12-24.json", "2026-12-25.json"}));
}

using DailyStagePlay = Fixture;

// Winning the daily in the game: the win is stored under the daily's own key, the stored level
// and the level records stay as they were, and the level after it is the stored one.
TEST_F(DailyStagePlay, AWinStoresItsKeyAndKeepsTheStoredLevel) {
    const DailyDate day = Date("2026-12-25");
    const auto made = DailyStage::Make(day);
    ASSERT_TRUE(made.File);
    KwTest::TempDir data;
    auto store = std::make_shared<Engine::MemoryPreferences>();
    Engine::Preferences::Install(store);
    App::Options opts;
    opts.Headless = true;
    opts.Seed = 1;
    opts.Level = 12;
    opts.Daily = day.Text();
    opts.DailyStageFile = made.File->dump();
    App::GameSession session(opts, App::Platform{KW_RESOURCES_DIR, data.Path(), false});
    ASSERT_FALSE(session.Start());
    session.RunFrames(30);
    ASSERT_TRUE(GamePlay::Instance && GamePlay::Instance->Stage);
    EXPECT_EQ(GamePlay::Instance->StageResourcePath(), DailyStage::ResourcePath);
    EXPECT_EQ(GamePlay::Instance->DailyDate(), "2026-12-25");
    std::vector<App::AutoplayMove> moves;
    std::string error;
    ASSERT_TRUE(App::Autoplay::StoredSolution(session, moves, error)) << error;
    const auto report = App::Autoplay::Play(session, moves);
    ASSERT_TRUE(report.Won) << report.Problem;
    session.RunFrames(90);
    EXPECT_EQ(store->GetInt("DailyWon_2026-12-25", 0), static_cast<int>(moves.size()));
    EXPECT_EQ(GGame::Game::User().LevelNum(), 12) << "the daily is no level";
    EXPECT_FALSE(LevelRecords::Get(12));
    EXPECT_TRUE(GamePlay::Instance->DailyWon());
    GamePlay::Instance->NextLevel();
    session.RunFrames(2);
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 12);
    EXPECT_EQ(GamePlay::Instance->StageResourcePath(), "Stages/Stage_012");
    EXPECT_TRUE(GamePlay::Instance->DailyDate().empty());
}

// The hall's button in the game: while today's stage is made the screen says so (and no level or
// board is up for a tap to reach), a damaged stored file of the date is set aside and the day made
// again, and the player's profile is the same before and after; the stage comes up at the end.
TEST_F(DailyStagePlay, TheButtonShowsThePreparingScreenAndLeavesTheProfileAlone) {
    KwTest::TempDir data;
    auto store = std::make_shared<Engine::MemoryPreferences>();
    Engine::Preferences::Install(store);
    App::Options opts;
    opts.Headless = true;
    opts.Seed = 7;  // the clock reads 2026-08-01
    opts.Level = 12;
    const DailyDate day = Date("2026-08-01");
    const fs::path stored = DailyStage::StoredPath(data.Path(), day);
    fs::create_directories(stored.parent_path());
    std::ofstream(stored, std::ios::binary) << "{\"format\": \"knotwork-daily/1\", \"date\": \"2026-08-01\", \"st";
    App::GameSession session(opts, App::Platform{KW_RESOURCES_DIR, data.Path(), false});
    ASSERT_FALSE(session.Start());
    session.RunFrames(10);
    const Engine::PreferenceEntries before = store->Entries();
    ASSERT_FALSE(before.Ints.empty()) << "the profile holds the level reached";

    ASSERT_TRUE(GamePlay::Instance);
    GamePlay::Instance->RequestDaily();
    session.Step();
    ASSERT_TRUE(session.Preparing());
    const json line = session.TraceLine();
    EXPECT_EQ(line["state"], "Preparing");
    EXPECT_EQ(line["daily"]["date"], "2026-08-01");
    std::vector<std::string> shown;
    for (const auto& x : line["ui"]["texts"]) shown.push_back(x["text"]);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "DAILY 2026-08-01"), shown.end()) << line.dump();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Preparing the daily stage"), shown.end()) << line.dump();
    EXPECT_FALSE(GamePlay::Instance) << "no level runs beside the proof's games";
    App::ScriptCommand tap;
    tap.Op = App::ScriptOp::TapRod;
    tap.A = 0;
    EXPECT_NE(session.Execute(tap), "") << "no board to tap while preparing";

    // A piece a frame, the progress moving on, until the game starts over on the stage.
    int frames = 0, lastPieces = -1;
    std::vector<std::string> progress;
    while (session.Preparing() && frames < 200) {
        const int pieces = session.DailyMaking()->Pieces();
        EXPECT_GT(pieces, lastPieces);
        lastPieces = pieces;
        progress.push_back(session.DailyMaking()->ProgressText());
        session.Step();
        ++frames;
    }
    ASSERT_FALSE(session.Preparing()) << "still preparing after " << frames << " frames";
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[0], "reading the stored stage");
    EXPECT_EQ(progress[1], "candidate 1 of " + std::to_string(DailyStage::MaxCandidates) + ", laying it out")
        << "the damaged file was no stage";
    // The proven candidate was played by the greedy player before it was shown.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const std::string& p) {
        return p.find(", greedy game 1 of at most 3") != std::string::npos;
    })) << ::testing::PrintToString(progress);
    EXPECT_TRUE(fs::exists(stored.string() + ".bad")) << "the damaged file is set aside";
    std::string why;
    EXPECT_TRUE(DailyStage::LoadStored(data.Path(), day, why)) << why;
    session.RunFrames(30);
    ASSERT_TRUE(GamePlay::Instance && GamePlay::Instance->Stage);
    EXPECT_EQ(GamePlay::Instance->DailyDate(), "2026-08-01");
    EXPECT_EQ(GGame::Game::User().LevelNum(), 12);
    EXPECT_EQ(store->Entries(), before) << "the making and the daily's start leave the profile as it was";
}

// The real program: bad dates, the switch, --autoplay, and the hall's button.
class DailyStageBinary : public Fixture {
protected:
    // The shipped resources with the daily stage's switch set.
    static std::string Resources(const KwTest::TempDir& dir, bool daily) {
        for (const auto& e : fs::directory_iterator(KW_RESOURCES_DIR))
            if (e.path().filename() != "settings.json") fs::create_symlink(e.path(), dir.Path() / e.path().filename());
        json settings = json::parse(ReadAll(fs::path(KW_RESOURCES_DIR) / "settings.json"));
        settings["playAids"]["daily"] = daily;
        std::ofstream(dir.Path() / "settings.json") << settings.dump(2);
        return dir.Path().string();
    }
    static int Run(const std::string& args, std::string& out, const std::string& program = "knotwork --headless") {
        KwTest::TempDir tmp("knotwork-daily-run");
        const fs::path err = tmp.Path() / "err.txt";
        const std::string cmd = std::string(KW_BIN_DIR) + "/" + program + " " + args + " >" +
                                (tmp.Path() / "out.txt").string() + " 2>" + err.string();
        const int status = std::system(cmd.c_str());
        out = ReadAll(tmp.Path() / "out.txt") + ReadAll(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(DailyStageBinary, BadDatesAndTheSwitchAreRefusedWithAReason) {
    KwTest::TempDir data, off;
    std::string out;
    EXPECT_EQ(Run("--data-dir " + data.Path().string() + " --daily 2026-02-30", out), 2);
    EXPECT_NE(out.find("--daily: 2026-02-30: February 2026 has 28 days"), std::string::npos) << out;
    EXPECT_EQ(Run("--data-dir " + data.Path().string() + " --daily tomorrow", out), 2);
    EXPECT_NE(out.find("--daily: 'tomorrow' is not a date"), std::string::npos) << out;
    EXPECT_EQ(Run("--data-dir " + data.Path().string() + " --resources " + Resources(off, false) +
                      " --daily 2026-12-25 --autoplay",
                  out),
              2);
    EXPECT_NE(out.find("--daily: the daily stage is switched off"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(data.Path() / "daily"));
}

#ifdef KW_HAVE_SOLVERBOT
// The solver bot measures a daily the way it measures the level table's stages: the stored file
// from the data folder, played with the solution it carries; a file that holds no stage is refused
// naming it.
TEST_F(DailyStageBinary, TheSolverBotMeasuresAStoredDaily) {
    KwTest::TempDir data;
    std::string out;
    ASSERT_EQ(Run("--data-dir " + data.Path().string() + " --daily 2026-12-25 --autoplay", out), 0) << out;
    const fs::path stored = DailyStage::StoredPath(data.Path(), Date("2026-12-25"));
    const json stage = json::parse(ReadAll(stored))["stage"];
    ASSERT_EQ(Run("--stage-file " + stored.string() + " --json --in-game --greedy-runs 4 --stored-only", out,
                  "knotwork-solverbot"),
              0)
        << out;
    const json p = json::parse(out.substr(0, out.find('\n')));
    EXPECT_EQ(p["status"], "replay-won") << out;
    EXPECT_EQ(p["solution"], stage["solution"]) << "the daily's own solution, not a shipped stage's";
    EXPECT_EQ(p["rods"], stage["rods"].size());
    EXPECT_EQ(p["greedyRuns"], 4);
    EXPECT_EQ(p["faultedRopes"], 0);

    KwTest::TempDir bad;
    std::ofstream(bad.Path() / "broken.json") << "{\"stage\": ";
    std::ofstream(bad.Path() / "empty.json") << "{\"format\": \"knotwork-daily/1\"}";
    const struct {
        std::string File, Says;
    } cases[] = {
        {"missing.json", "missing.json: cannot be read"},
        {"broken.json", "broken.json: not valid JSON"},
        {"empty.json", "empty.json: holds no stage"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run("--stage-file " + (bad.Path() / c.File).string() + " --in-game", out, "knotwork-solverbot"), 2)
            << c.File;
        EXPECT_NE(out.find(c.Says), std::string::npos) << c.File << ": " << out;
    }
}
#endif

TEST_F(DailyStageBinary, AutoplayWinsTheDateAndTheHallButtonOpensToday) {
    KwTest::TempDir data;
    std::string out;
    EXPECT_EQ(Run("--data-dir " + data.Path().string() + " --daily 2026-12-25 --autoplay", out), 0) << out;
    EXPECT_NE(out.find("autoplay: level 1 (Daily/Stage) won in"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(DailyStage::StoredPath(data.Path(), Date("2026-12-25"))));

    // The hall's button, in a run whose clock follows its seed (seed 7: 2026-08-01).
    const std::string hall =
        "frames 5\nkey l\nframes 2\nclick LevelPanel\nframes 2\ndump\nclick DailyButton\ndump\n"
        "frames 200\ndump\n";
    auto texts = [](const json& line) {
        std::vector<std::string> t;
        for (const auto& x : line["ui"]["texts"]) t.push_back(x["text"]);
        return t;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    KwTest::TempDir fresh;
    const KwTest::PlayResult on = KwTest::Play(hall, fresh.Path());
    ASSERT_EQ(on.Status, 0) << on.Err;
    ASSERT_EQ(on.Lines.size(), 3u);
    EXPECT_TRUE(has(texts(on.Lines[0]), "Daily")) << on.Lines[0]["ui"].dump();
    // The click's frame ends on the preparing screen; the stage is up within the frames after (a
    // piece a frame: the store, then up to eight pieces a candidate).
    EXPECT_EQ(on.Lines[1]["state"], "Preparing") << on.Lines[1].dump();
    EXPECT_TRUE(has(texts(on.Lines[1]), "Preparing the daily stage")) << on.Lines[1]["ui"].dump();
    EXPECT_EQ(on.Lines[2]["state"], "Gaming") << on.Lines[2].dump();
    EXPECT_TRUE(has(texts(on.Lines[2]), "DAILY 2026-08-01")) << on.Lines[2]["ui"].dump();
    EXPECT_EQ(on.Lines[2]["level"], on.Lines[0]["level"]);
    EXPECT_TRUE(fs::exists(DailyStage::StoredPath(fresh.Path(), Date("2026-08-01"))));
    // The same script gives the same trace.
    KwTest::TempDir fresh2;
    const KwTest::PlayResult again = KwTest::Play(hall, fresh2.Path());
    EXPECT_EQ(again.Raw, on.Raw);

    KwTest::TempDir offDir, offData;
    const KwTest::PlayResult off = KwTest::Play(hall, offData.Path(), "", Resources(offDir, false));
    ASSERT_EQ(off.Status, 2) << "clicking a hidden button is a bad script line";
    EXPECT_FALSE(has(texts(off.Lines[0]), "Daily")) << off.Lines[0]["ui"].dump();
    EXPECT_FALSE(fs::exists(offData.Path() / "daily"));
}

#else
// Every date of a run of days: its stage is made and proven, and its stored solution wins again in
// a fresh game played the way --autoplay plays it.
TEST_F(DailyStageMaking, EveryDateOfAMonthIsProvenAndItsSolutionWins) {
    DailyDate d = Date("2027-01-01");
    int made = 0;
    std::vector<std::string> missed;
    for (int i = 0; i < KW_DAILY_DATES; ++i, d = DailyDate::FromDayNumber(d.DayNumber() + 1)) {
        const DailyStage::Made m = DailyStage::Make(d);
        if (!m.File) {
            missed.push_back(d.Text() + ": " + (m.Problems.empty() ? "" : m.Problems.back()));
            continue;
        }
        ++made;
        const auto r = DailyStage::PlayInGame(m.File->dump(), d, App::AutoplayPace{});
        EXPECT_TRUE(r.Won) << d.Text() << ": " << r.Problem;
        EXPECT_FALSE(r.WonEarly) << d.Text();
        EXPECT_EQ(r.FaultedRopes, 0) << d.Text();
        EXPECT_GE(static_cast<int>(r.Moves.size()), DailyStage::MinMoves) << d.Text();
    }
    // A date whose candidates all fail falls back (tested above); they must be rare.
    EXPECT_GE(made, KW_DAILY_DATES * 9 / 10) << ::testing::PrintToString(missed);
}
#endif

}  // namespace
