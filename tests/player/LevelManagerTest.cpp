/*
 * Checks how the level table is loaded, sorted and looked up by level number. Most tests feed
 * generated text straight to InitFromText, while the Init tests go through the resource root,
 * first in a temporary folder and then in the shipped resources. Generated rows carry their own
 * index as data, so a lookup shows which row it hit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "player/Game.h"
#include "player/LevelManager.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/TempDir.h"

namespace {

using GGame::Game;

// A table of n rows in level order: "stage,<difficulty>-<i>", one data line.
std::string Table(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "stage," + std::to_string(i / 10) + "-" + std::to_string(i) + "\n" + std::to_string(i) + "\n";
    return text;
}

class LevelManagerTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_dir.Path() / "Table"); }
    // The stream is a temporary, closed at the end of the statement, so the text is written out
    // before Init reads it.
    void WriteTable(const std::string& text) { std::ofstream(m_dir.Path() / "Table" / "level") << text; }

    // Must stay above m_state, whose initializer reads this path; members are built in order of
    // declaration.
    KwTest::TempDir m_dir;
    KwTest::GameProcessState m_state{{.Resources = m_dir.Path()}};
};

TEST_F(LevelManagerTest, RowsAreSortedByDifficultThenId) {
    std::string text = "stage,2-1\n21\nstage,1-9\n19\nstage,1-3\n13\n" + Table(100);
    LevelManager& levels = Game::LevelManager();
    ASSERT_FALSE(levels.InitFromText(text, "t"));
    ASSERT_EQ(levels.StageList.size(), 103u);
    for (size_t i = 1; i < levels.StageList.size(); ++i) {
        const auto& a = levels.StageList[i - 1];
        const auto& b = levels.StageList[i];
        ASSERT_TRUE(a.Difficult < b.Difficult || (a.Difficult == b.Difficult && a.Id <= b.Id)) << i;
    }
    // Among the rows of difficulty 1: 1-3 comes before 1-9.
    std::vector<int> ids;
    // Generated rows of difficulty 1 have ids 10 to 19, so only the two handwritten rows can
    // match. Their data, 13 and 19, shows that the lines moved along with their headers.
    for (const auto& s : levels.StageList)
        if (s.Difficult == 1 && (s.Id == 3 || s.Id == 9) && (*s.BallStacks)[0][0] >= 13) ids.push_back(s.Id);
    EXPECT_EQ(ids, (std::vector<int>{3, 9}));
}

TEST_F(LevelManagerTest, LevelsMapToRowsAndStageTemplates) {
    LevelManager& levels = Game::LevelManager();
    ASSERT_FALSE(levels.InitFromText(Table(100), "t"));
    struct Case {
        int Level, Row, Template;
    };
    // Up to level 100 the row is level - 1; after that it is 20 + (level - 1) % 80, so 101 gives
    // 20 + 20 = 40 and 161 starts again at 20. Templates follow level - 1 up to 50, then 10 +
    // (level - 51) % 40, so 91 returns to 10. The INT_MAX case subtracts before the modulo and
    // cannot overflow.
    const Case cases[] = {
        {1, 0, 0},
        {50, 49, 49},
        {51, 50, 10},
        {90, 89, 49},
        {91, 90, 10},
        {100, 99, 19},
        {101, 40, 20},
        {140, 79, 19},
        {160, 99, 39},
        {161, 20, 40},
        {240, 99, 39},
        {241, 20, 40},
        {INT_MAX, 20 + (INT_MAX - 1) % 80, 10 + (INT_MAX - 51) % 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        // Rows of this table carry their own index in their data line.
        EXPECT_EQ((*levels.GetStageInfo(c.Level).BallStacks)[0][0], c.Row);
        EXPECT_EQ(levels.GetLevelIdx(c.Level), c.Template);
    }
}

TEST_F(LevelManagerTest, LevelsOutsideTheTableAreReportedAndGetAnEmptyRow) {
    LevelManager& levels = Game::LevelManager();  // never initialised: no rows at all
    for (int level : {1, 100, 0, -5, INT_MIN}) {
        SCOPED_TRACE(level);
        Engine::ScopedLogCapture log;
        const StageInfo row = levels.GetStageInfo(level);
        // The empty row still has a list to dereference, so callers need no null check.
        EXPECT_TRUE(row.BallStacks->empty());
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        EXPECT_TRUE(log.ContainsSubstring("level " + std::to_string(level)));
    }
    // A damaged stored level number still plays an existing template.
    Engine::ScopedLogCapture log;
    EXPECT_EQ(levels.GetLevelIdx(0), 0);
    EXPECT_EQ(levels.GetLevelIdx(INT_MIN), 0);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 2u);
}

TEST_F(LevelManagerTest, InitReportsEveryTableItCannotUse) {
    struct Case {
        const char* Name;
        std::string Text;  // written as Table/level unless Missing
        bool Missing;
        int Line;
        const char* Says;
    };
    const Case cases[] = {
        {"missing resource", "", true, 0, "missing"},
        {"too few rows", Table(99), false, 0, "99 rows"},
        {"malformed header", Table(40) + "stage,4-x\n" + Table(60), false, 81, "id \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(m_dir.Path() / "Table" / "level");
        if (!c.Missing) WriteTable(c.Text);
        // The manager is the same one in each case, so the good table loaded next leaves rows that
        // a failed Init has to clear.
        LevelManager& levels = Game::LevelManager();
        ASSERT_FALSE(levels.InitFromText(Table(100), "t"));  // a good table first...
        Engine::ScopedLogCapture log;
        const auto error = levels.Init();
        ASSERT_TRUE(error);
        EXPECT_TRUE(levels.StageList.empty());  // ...is not half replaced
        EXPECT_EQ(error->Line, c.Line);
        EXPECT_NE(error->What.find(c.Says), std::string::npos) << error->What;
        EXPECT_NE(error->Describe().find("Table/level"), std::string::npos) << error->Describe();
        EXPECT_EQ(LevelTableError::ExitStatus, 2);
    }
}

TEST_F(LevelManagerTest, TheShippedTableLoadsAndCoversEveryLevel) {
    // Replaces the temporary root set by the fixture and has to come before Init.
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);
    LevelManager& levels = Game::LevelManager();
    const auto error = levels.Init();
    ASSERT_FALSE(error) << error->Describe();
    ASSERT_GE(levels.StageList.size(), LevelManager::MinimumRows);
    Engine::ScopedLogCapture log;
    // A thousand levels go well past the first hundred, so the repeating part of both mappings is
    // covered too.
    for (int level = 1; level <= 1000; ++level) {
        const int idx = levels.GetLevelIdx(level);
        ASSERT_GE(idx, 0);
        ASSERT_LT(idx, 50);
        const StageInfo row = levels.GetStageInfo(level);
        ASSERT_FALSE(row.BallStacks->empty()) << level;
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    // Difficulty rises with the level over the first hundred rows.
    for (int level = 2; level <= 100; ++level)
        ASSERT_GE(levels.GetStageInfo(level).Difficult, levels.GetStageInfo(level - 1).Difficult) << level;
    // The loop above accepts equal neighbours, so a flat table would pass it; this demands a real
    // rise.
    EXPECT_LT(levels.GetStageInfo(1).Difficult, levels.GetStageInfo(100).Difficult);
}

}  // namespace
