// Every shipped stage is checked and won through the real game by its recorded solution.
#include "tests/puzzle/PuzzleFixture.h"

#include <cstdio>

#include "puzzle/StageTemplate.h"

using PuzzleTest::Scene;

namespace {

// Failure text showing the board: one bracket per rod with the values of its stack, then the
// RopeIndex of each unmatched rope that the tracker still finds colliding. Stacks {1, 2} and {}
// with rope 2 colliding give "[12][] colliding: 2".
std::string Describe(const Scene& s) {
    std::string out;
    for (size_t r = 0; r < s.Game->Stage->Rods.size(); ++r) {
        out += "[";
        for (int v : s.Stack(static_cast<int>(r))) out += std::to_string(v);
        out += "]";
    }
    out += " colliding:";
    for (auto& rope : s.Game->Stage->Ropes)
        if (!rope->IsMatched && s.Tracker->CheckColliding(rope)) out += " " + std::to_string(rope->RopeIndex);
    return out;
}

class ShippedStage : public ::testing::TestWithParam<int> {};

TEST_P(ShippedStage, IsValidAndItsSolutionWinsThroughTheGame) {
    const int number = GetParam();
    Engine::Resources::SetRoot(PuzzleTest::ShippedResources());
    Knotwork::StageDesc desc;
    std::string error;
    // Stage numbers start at 1 but ResourcePathOf counts from 0, so stage 1 asks for index 0.
    const std::string path = Knotwork::StageTemplate::ResourcePathOf(number - 1);
    ASSERT_TRUE(Knotwork::StageTemplate::Load(path, desc, error)) << error;
    ASSERT_FALSE(desc.Solution.empty()) << path << " records no solution";

    Engine::ScopedLogCapture log;
    Scene s({}, number);
    ASSERT_TRUE(s.Game->Stage);
    // The solution was read from a separately loaded description, so the game must be playing that
    // same file for the moves to apply.
    ASSERT_EQ(s.Game->StageResourcePath(), path);
    for (auto& rope : s.Game->Stage->Ropes) EXPECT_FALSE(rope->IsMovedToMaxLength()) << "rope " << rope->RopeIndex;
    for (size_t m = 0; m < desc.Solution.size(); ++m) {
        int from = 0, to = 0;
        std::sscanf(desc.Solution[m].c_str(), "%d>%d", &from, &to);
        s.MoveHandle(from, to);
        SCOPED_TRACE(desc.Solution[m]);
        ASSERT_EQ(log.Count(Engine::LogLevel::Error), 0u);
        // Reaching the result ends the replay. If moves are still left, the recorded solution is
        // longer than needed and the test fails.
        if (s.Game->GameState == GameState::Result) {
            EXPECT_EQ(m + 1, desc.Solution.size()) << "won early";
            break;
        }
        // After the last move the win may not have registered yet, so the scene gets time to
        // settle before the result is demanded.
        if (m + 1 == desc.Solution.size()) s.Settle(5.0);
        EXPECT_TRUE(m + 1 < desc.Solution.size() || s.Game->GameState == GameState::Result)
            << path << " after move " << m << " (" << desc.Solution[m] << "): " << Describe(s);
    }
    EXPECT_EQ(s.Game->GameState, GameState::Result) << Describe(s);
    EXPECT_EQ(GGame::Game::User().LevelNum(), number + 1);
}

// Range leaves out its upper bound, so this runs stages 1 to 10.
INSTANTIATE_TEST_SUITE_P(Stages, ShippedStage, ::testing::Range(1, 11));

}  // namespace
