// Every shipped stage is baked, loads calm, and is won through the real game, headless, by the
// solution recorded in its file, at the bot's pace and at every player pace, with no rope
// faulting; no two stages are the same puzzle; the level table maps every level to a shipped
// stage.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Resources.h"
#include "player/Game.h"
#include "player/LevelManager.h"
#include "puzzle/StageTemplate.h"
#include "tools/baker/Baker.h"
#include "tools/baker/StageModel.h"
#include "tools/leveltools/StageIdentity.h"
#include "tools/solver-bot/SolverBot.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ShippedStage : public ::testing::TestWithParam<int> {};

TEST_P(ShippedStage, IsBakedCalmAndWonThroughTheGame) {
    const int n = GetParam();
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);
    const std::string path = Knotwork::StageTemplate::ResourcePathOf(n - 1);
    Knotwork::StageDesc desc;
    std::string error;
    ASSERT_TRUE(Knotwork::StageTemplate::Load(path, desc, error)) << error;
    ASSERT_FALSE(desc.Solution.empty()) << path << " records no solution";
    EXPECT_TRUE(desc.IsBaked()) << path << " is not baked";

    // The stored hash is the state the file carries.
    const auto file = nlohmann::json::parse(ReadText(std::string(KW_TEST_RESOURCES_DIR) + "/" + path + ".json"));
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Content::Baker::StateHash(desc)));
    EXPECT_EQ(file.value("bake", nlohmann::json::object()).value("hash", ""), hash);

    const auto calm = Content::Baker::RunCalm(desc, 120);
    EXPECT_EQ(calm.Error, "");
    EXPECT_LT(calm.Drift, Content::BakeOptions{}.CalmDrift);
    EXPECT_FALSE(calm.Stretched);

    std::vector<App::AutoplayMove> moves;
    ASSERT_TRUE(App::Autoplay::ParseMoves(desc.Solution, moves, error)) << error;
    const App::AutoplayReport a = Content::SolverBot::ReplayInGame(KW_TEST_RESOURCES_DIR, 1, n, moves);
    EXPECT_TRUE(a.Won) << path << ": " << a.Problem;
    EXPECT_FALSE(a.WonEarly) << path << ": the game is won before the stored solution ends";
    EXPECT_EQ(a.FaultedRopes, 0) << path;
    EXPECT_EQ(a.Stage, path);
    // The same moves give the same game, frame for frame.
    const App::AutoplayReport b = Content::SolverBot::ReplayInGame(KW_TEST_RESOURCES_DIR, 1, n, moves);
    EXPECT_EQ(a.TraceHash, b.TraceHash);

    // A player's pace: taps 0.15-1 s apart with 1-3 s between moves, drags held 0.5-2 s over the
    // target. Every one wins, and no rope faults on the way.
    const Content::PaceProof paces = Content::SolverBot::ProveAtPaces(KW_TEST_RESOURCES_DIR, n, moves);
    EXPECT_TRUE(paces.AllWon) << path << ": " << (paces.Lost.empty() ? "" : paces.Lost.front());
    EXPECT_EQ(paces.FaultedRopes, 0) << path;
    EXPECT_TRUE(paces.WonEarly.empty()) << path << ": won before the last move at " << paces.WonEarly.front();
}

// No two shipped stages are the same puzzle: turned, mirrored, moved, recoloured or one rope
// length apart, read from the stages as the game lays them out.
TEST(ShippedStages, AreFiftyDifferentPuzzles) {
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);
    std::vector<LevelTools::Stage> stages;
    for (int n = 1; n <= 50; ++n) {
        Knotwork::StageDesc desc;
        std::string error;
        ASSERT_TRUE(Knotwork::StageTemplate::Load(Knotwork::StageTemplate::ResourcePathOf(n - 1), desc, error))
            << error;
        LevelTools::Stage plan;
        ASSERT_TRUE(Content::StageModel::ToModel(desc, plan, error)) << n << ": " << error;
        stages.push_back(plan);
    }
    for (size_t a = 0; a < stages.size(); ++a)
        for (size_t b = a + 1; b < stages.size(); ++b) {
            std::string why;
            EXPECT_FALSE(LevelTools::StageIdentity::SamePuzzle(stages[a], stages[b], &why))
                << "stages " << a + 1 << " and " << b + 1 << " are the same puzzle (" << why << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Stages, ShippedStage, ::testing::Range(1, 51));

// The lessons show their idea in the game at every player pace, not only in the plan: the wrong
// move of a lesson leaves the pair waiting (or the handle sent back), and the lesson's move clears
// the rope. A change of the rope solver that lets a crossed pair go at once would leave a lesson
// with nothing to teach while its solution still wins, so the picture itself is checked here.
// The lesson's own move must work at mixed paces too; a wrong move is checked at the fixed ones
// (a hand keeping no pace was seen to pull lesson 6's red out from under blue: the wrong move is
// a loss to a steady hand, and a lucky escape to an irregular one).
TEST(ShippedLessons, ShowTheirIdeaAtEveryPace) {
    struct Case {
        int Level;
        std::vector<std::string> Moves;
        int WaitingRod;                        // the rod whose pair waits after the last move, -1 for none
        int Matched;                           // ropes gone after the last move
        std::vector<std::vector<int>> Stacks;  // every rod's ropes after it, bottom first; empty: not checked
        const char* What;
        bool LessonMove = false;  // the lesson's own move (checked at mixed paces too), not a wrong one
    };
    const Case cases[] = {
        {4, {"1>0"}, -1, 0, {{3, 2, 1}, {1}, {2}, {3}}, "a lone end set on the full middle rod goes back"},
        {4, {"0>1"}, -1, 1, {{3, 2}, {}, {2}, {3}}, "the middle rod's top handle taken to its partner pairs", true},
        {6, {"1>5", "1>0"}, 0, 1, {}, "red paired at the end near the crossing waits under blue"},
        {6, {"1>5", "0>1"}, -1, 2, {}, "red's near end carried to the far rod pulls red out", true},
        {7, {"0>4", "1>5", "0>1"}, 1, 2, {}, "red paired on the right waits while yellow lies on it"},
        {7, {"0>4", "1>5", "1>0"}, 0, 2, {}, "red paired on the left waits too"},
        {7, {"0>4", "1>5", "2>3"}, -1, 3, {}, "yellow, freed first, goes", true},
    };
    std::vector<App::AutoplayPace> paces = App::AutoplayPace::ProofPaces();
    paces.insert(paces.begin(), App::AutoplayPace{});
    for (const Case& c : cases) {
        std::vector<App::AutoplayMove> moves;
        std::string error;
        ASSERT_TRUE(App::Autoplay::ParseMoves(c.Moves, moves, error)) << error;
        for (const App::AutoplayPace& pace : paces) {
            if (pace.Mixed != 0 && !c.LessonMove) continue;
            const App::AutoplayReport r =
                Content::SolverBot::ReplayInGame(KW_TEST_RESOURCES_DIR, 1, c.Level, moves, pace);
            const std::string where = "level " + std::to_string(c.Level) + ", " + pace.Name() + ": " + c.What;
            ASSERT_EQ(r.Moves.size(), moves.size()) << where << " (" << r.Problem << ")";
            const App::AutoplayMoveReport& last = r.Moves.back();
            if (!c.Stacks.empty()) {
                EXPECT_EQ(last.Stacks, c.Stacks) << where;
            }
            EXPECT_EQ(last.Matched, c.Matched) << where;
            const std::vector<int> waiting = c.WaitingRod < 0 ? std::vector<int>{} : std::vector<int>{c.WaitingRod};
            EXPECT_EQ(last.WaitingRods, waiting) << where;
            EXPECT_FALSE(r.Won) << where;
            EXPECT_EQ(r.FaultedRopes, 0) << where;
        }
    }
}

TEST(ShippedTable, EveryLevelMapsToAShippedStage) {
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);
    GGame::Game::ResetForTests();
    LevelManager& lm = GGame::Game::LevelManager();
    ASSERT_FALSE(lm.Init().has_value());
    ASSERT_GE(lm.StageList.size(), 100u);
    for (size_t i = 1; i < lm.StageList.size(); ++i) {
        const auto& a = lm.StageList[i - 1];
        const auto& b = lm.StageList[i];
        EXPECT_TRUE(a.Difficult < b.Difficult || (a.Difficult == b.Difficult && a.Id < b.Id));
    }
    for (int level = 1; level <= 300; ++level) {
        const int idx = lm.GetLevelIdx(level);
        ASSERT_TRUE(idx >= 0 && idx < 50);
        EXPECT_TRUE(Engine::Resources::Resolve(Knotwork::StageTemplate::ResourcePathOf(idx))) << level;
        // The data line names the stage the level plays.
        if (level <= 100) {
            const auto row = lm.GetStageInfo(level);
            ASSERT_TRUE(row.BallStacks && !row.BallStacks->empty());
            EXPECT_EQ((*row.BallStacks)[0].at(0), idx + 1) << "level " << level;
        }
    }
}

}  // namespace
