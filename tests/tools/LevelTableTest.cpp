// The level table writer: its text, read back by the game's rules, has at
// least 100 rows in level order, and each row names the stage its level
// plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

#include "tools/leveltools/LevelTable.h"

using namespace LevelTools;

namespace {

// An independent reader of the table text by the game's rules: lines at line
// feeds, cells at commas, trimmed; "stage" opens a row with "Difficult-Id"
// read strictly; other lines are data, each cell an integer or 0.
struct Row {
    int Difficult = 0;
    int Id = 0;
    // One entry per non-blank data line under the header; the writer test expects one line of nine
    // cells in each row.
    std::vector<std::vector<int>> Lines;
};

// A blank string leaves b at npos, and the check returns before substr could throw on that
// position. The carriage return counts as blank, so "\r\n" line ends read like "\n".
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Empty pieces are kept: n separators give n + 1 pieces, so "a,,b" gives three and an empty string
// gives one empty piece. That is why callers may read piece 0 without a size check.
std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
        const auto q = s.find(c, p);
        out.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) {
            return out;
        }
        p = q + 1;
    }
}

// from_chars skips no leading space, and the ptr check rejects trailing text. "12x" therefore
// fails although v has already become 12, so v counts only when this returns true.
bool StrictInt(const std::string& s, int& v) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// Holds each row in current until the next header, or the end of the text, pushes it. A bad header
// sets error and drops the rows read so far; otherwise error is left as it came in, so the caller
// must pass it empty.
std::vector<Row> ReadAsTheGame(const std::string& text, std::string& error) {
    std::vector<Row> rows;
    bool open = false;
    Row current;
    int lineNo = 0;
    for (const std::string& raw : Split(text, '\n')) {
        ++lineNo;
        if (Trim(raw).empty()) {
            continue;
        }
        std::vector<std::string> cells = Split(raw, ',');
        for (auto& c : cells) {
            c = Trim(c);
        }
        if (cells[0] == "stage") {
            if (open) {
                rows.push_back(current);
            }
            // A header without a second cell gets an empty list, so the size check rejects it
            // before parts[0] is read. Parts after the second are ignored.
            const auto parts = cells.size() > 1 ? Split(cells[1], '-') : std::vector<std::string>{};
            current = Row{};
            if (parts.size() < 2 || !StrictInt(Trim(parts[0]), current.Difficult) ||
                !StrictInt(Trim(parts[1]), current.Id)) {
                error = "bad header on line " + std::to_string(lineNo);
                return {};
            }
            open = true;
            continue;
        }
        std::vector<int> numbers;
        for (const auto& c : cells) {
            int v = 0;
            // A cell such as 1.5 becomes 0 and not the 1 that from_chars stored, and it keeps its
            // place so later columns don't shift.
            numbers.push_back(StrictInt(c, v) ? v : 0);
        }
        // Data lines ahead of the first header have no row to join and are dropped.
        if (open) {
            current.Lines.push_back(numbers);
        }
    }
    if (open) {
        rows.push_back(current);
    }
    return rows;
}

// Figures follow from s: stage 14 gets D 5, Ropes 3, Extra 2, Waits 1 and Score 21. Extra needs D
// and Ropes set first.
std::map<int, StageFigures> FiftyStages() {
    std::map<int, StageFigures> out;
    for (int s = 1; s <= LevelTable::StageCount; ++s) {
        StageFigures f;
        f.Stage = s;
        f.D = s / 3 + 1;
        f.Ropes = 1 + s / 6;
        f.Extra = f.D - f.Ropes;
        f.Crossings = s / 12;
        f.Waits = s % 7 == 0 ? 1 : 0;
        f.Backward = s / 20;
        f.Greedy = 1.0 - s / 60.0;
        f.Score = 1.5 * s;
        out[s] = f;
    }
    return out;
}

TEST(LevelTable, ReadsBackByTheGameRulesInLevelOrder) {
    // 137 is not a multiple of ten, so its last Difficult group, 13, holds only levels 131 to 137.
    for (const int rowsWanted : {100, 137}) {
        std::string error;
        const auto text = LevelTable::Write(FiftyStages(), rowsWanted, error);
        ASSERT_TRUE(text) << error;
        const std::vector<Row> rows = ReadAsTheGame(*text, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(static_cast<int>(rows.size()), rowsWanted);
        std::vector<Row> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
            return a.Difficult != b.Difficult ? a.Difficult < b.Difficult : a.Id < b.Id;
        });
        for (int i = 0; i < rowsWanted; ++i) {
            const int level = i + 1;
            EXPECT_EQ(sorted[i].Id, level) << "the game's sort keeps level order";
            EXPECT_EQ(sorted[i].Difficult, (level - 1) / 10);
            ASSERT_EQ(sorted[i].Lines.size(), 1u);
            ASSERT_EQ(sorted[i].Lines[0].size(), 9u);
            EXPECT_EQ(sorted[i].Lines[0][0], LevelTable::StageOfLevel(level));
        }
        // Level 101 reads row 40 in the game, which describes level 41.
        EXPECT_EQ(sorted[40].Lines[0][0], 41);
    }
}

TEST(LevelTable, LevelsMapToStagesAsTheGameDoes) {
    // The cases fit stages 1 to 50 in order, then rounds of forty over stages 11 to 50: level 90
    // ends one round on 50 and level 91 starts the next on 11.
    const std::vector<std::pair<int, int>> cases = {{1, 1},   {7, 7},   {50, 50},  {51, 11},
                                                    {90, 50}, {91, 11}, {100, 20}, {101, 21}};
    for (const auto& [level, stage] : cases) {
        EXPECT_EQ(LevelTable::StageOfLevel(level), stage) << level;
    }
}

TEST(LevelTable, RefusesTooFewRowsAndMissingStages) {
    std::string error;
    EXPECT_FALSE(LevelTable::Write(FiftyStages(), 99, error));
    EXPECT_NE(error.find("at least 100"), std::string::npos);
    auto stages = FiftyStages();
    stages.erase(33);
    EXPECT_FALSE(LevelTable::Write(stages, 100, error));
    EXPECT_NE(error.find("level 33 plays stage 33"), std::string::npos) << error;
}

TEST(LevelTable, FiguresFileErrorsNameTheLine) {
    struct Case {
        const char* Text;
        int Line;
        const char* Part;
    };
    for (const Case& c :
         {Case{"# header\n1,2,0,2,0,0,0,1,2\n2,3,1,2\n", 3, "9 cells"}, Case{"1,x,0,2,0,0,0,1,2\n", 1, "d \"x\""},
          Case{"1,2,0,2,0,0,0,1.5,2\n", 1, "greedy"}, Case{"51,2,0,2,0,0,0,1,2\n", 1, "outside"},
          Case{"\n1,2,0,2,0,0,0,1,2\n1,2,0,2,0,0,0,1,2\n", 3, "twice"}}) {
        const LevelTable::ReadResult r = LevelTable::ReadFigures(c.Text);
        EXPECT_EQ(r.ErrorLine, c.Line) << c.Text;
        EXPECT_NE(r.Error.find(c.Part), std::string::npos) << r.Error;
        EXPECT_TRUE(r.Stages.empty());
    }
    const LevelTable::ReadResult ok = LevelTable::ReadFigures("# s,d\n 3 , 4,1,3,1,0,0,0.5,12.5\r\n");
    ASSERT_EQ(ok.Error, "");
    ASSERT_EQ(ok.Stages.count(3), 1u);
    EXPECT_EQ(ok.Stages.at(3).Score, 12.5);
}

}  // namespace
