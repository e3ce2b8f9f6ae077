// The level table writer's text through the game's own reader.
#include <gtest/gtest.h>

#include "player/LevelTableReader.h"
#include "tools/leveltools/LevelTable.h"

namespace {

// Feeds the writer's text straight into the game's own LevelTableReader, so the two must agree on
// the format.
TEST(LevelTableInTheGame, GameReaderTakesEveryRowInLevelOrder) {
    std::map<int, LevelTools::StageFigures> stages;
    for (int s = 1; s <= LevelTools::LevelTable::StageCount; ++s) {
        stages[s].Stage = s;
        stages[s].D = s;
    }
    std::string error;
    const auto text = LevelTools::LevelTable::Write(stages, 100, error);
    ASSERT_TRUE(text) << error;
    const LevelTableReader::Result r = LevelTableReader::Read(*text, "Table/level");
    ASSERT_FALSE(r.Error.has_value());
    ASSERT_EQ(r.Rows.size(), 100u);
    // Ids count from 1, while Difficult starts at 0 and steps up every ten rows: index 9 gives Id
    // 10 with Difficult 0, index 10 gives Id 11 with Difficult 1.
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
        EXPECT_EQ(r.Rows[i].Id, static_cast<int>(i) + 1);
        EXPECT_EQ(r.Rows[i].Difficult, static_cast<int>(i) / 10);
    }
}

}  // namespace
