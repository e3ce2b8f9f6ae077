/*
 * Checks the parser that turns level table text into rows, without files or a LevelManager. Good
 * text is compared row by row with the expected numbers, in text order, since sorting is not the
 * reader's work. Bad headers must give an error with the line, the reason and the source name, and
 * no rows at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/LevelTableReader.h"

namespace {

using Lines = std::vector<std::vector<int32_t>>;

struct Row {
    int32_t Difficult;
    int32_t Id;
    Lines Stacks;
};

// Copies the lines out from behind BallStacks, so that rows compare by content and not by pointer.
std::vector<Row> Rows(const LevelTableReader::Result& result) {
    std::vector<Row> rows;
    for (const auto& s : result.Rows) rows.push_back({s.Difficult, s.Id, *s.BallStacks});
    return rows;
}

bool operator==(const Row& a, const Row& b) {
    return a.Difficult == b.Difficult && a.Id == b.Id && a.Stacks == b.Stacks;
}

// gtest finds this by argument lookup and uses it to print rows when a comparison fails.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.Difficult << "-" << r.Id << " (" << r.Stacks.size() << " lines)";
}

TEST(LevelTableReader, ReadsWellFormedText) {
    struct Case {
        const char* Name;
        const char* Text;
        std::vector<Row> Expected;
    };
    // A cell has to be readable as a whole: " x ,+3, -4 ,9z" gives 0, 3, -4, 0, so "9z" does not
    // count as 9. "1,,2," gives four cells, the last one from the trailing comma.
    const std::vector<Case> cases = {
        {"data before the first header is dropped", "7,7\n\nstage,1-2\n3,4\n", {{1, 2, {{3, 4}}}}},
        {"a header right after a header has no lines", "stage,1-1\nstage,1-2\n5\n", {{1, 1, {}}, {1, 2, {{5}}}}},
        {"empty and unreadable cells are 0, a trailing comma adds one",
         "stage,0-1\n1,,2,\n x ,+3, -4 ,9z\n",
         {{0, 1, {{1, 0, 2, 0}, {0, 3, -4, 0}}}}},
        {"blanks around the header numbers", "stage, 2-5 \n", {{2, 5, {}}}},
        {"blanks inside the header's numbers", "stage,2 - 5\n", {{2, 5, {}}}},
        {"carriage returns and blank lines do no harm", "stage,3-17\r\n\r\n  \t\r\n1,2\r\n", {{3, 17, {{1, 2}}}}},
        {"extra cells and a second dash are ignored", "stage,3-17-99,whatever\n", {{3, 17, {}}}},
        {"the header word is trimmed but case-sensitive",
         "  stage ,1-1\nStage,9-9\n",
         {{1, 1, {{0, 0}}}}},  // "Stage,9-9" is a data line of two unreadable cells
        {"no trailing line feed", "stage,4-4\n8", {{4, 4, {{8}}}}},
        {"the text order is kept", "stage,2-1\nstage,1-9\n", {{2, 1, {}}, {1, 9, {}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = LevelTableReader::Read(c.Text, "Table/level");
        ASSERT_FALSE(result.Error) << result.Error->Describe();
        EXPECT_EQ(Rows(result), c.Expected);
    }
}

TEST(LevelTableReader, AMalformedHeaderNamesItsLineAndWhatIsWrong) {
    struct Case {
        const char* Text;
        int Line;
        const char* Says;
    };
    // Blank lines count towards the line number. The split is at the first dash, so "-1-2" has an
    // empty difficulty, and 99999999999 is refused because it does not fit in 32 bits.
    const Case cases[] = {
        {"stage,1-1\n\nstage\n", 3, "no second cell"},
        {"stage,3\n", 1, "no \"-\""},
        {"stage,,\n", 1, "no \"-\""},
        {"stage,x-1\n", 1, "difficulty \"x\""},
        {"stage,1-\n", 1, "id \"\""},
        {"stage,-1-2\n", 1, "difficulty \"\""},
        {"stage,1-99999999999\n", 1, "id \"99999999999\""},
        {"1,2\r\nstage,1-1\r\nstage,1-a\r\n", 3, "id \"a\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto result = LevelTableReader::Read(c.Text, "resources/Table/level");
        ASSERT_TRUE(result.Error);
        EXPECT_TRUE(result.Rows.empty());
        EXPECT_EQ(result.Error->Line, c.Line);
        EXPECT_NE(result.Error->What.find(c.Says), std::string::npos) << result.Error->What;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(
            result.Error->Describe().rfind("level table resources/Table/level:" + std::to_string(c.Line) + ": ", 0), 0u)
            << result.Error->Describe();
    }
}

TEST(LevelTableReader, ControlBytesInAQuotedHeaderDoNotReachTheLog) {
    // The dash after the control bytes makes them the difficulty, which the error message quotes.
    const auto result = LevelTableReader::Read(std::string("stage,\x1b[2J\x01-1\n"), "f");
    ASSERT_TRUE(result.Error);
    EXPECT_EQ(result.Error->What.find('\x1b'), std::string::npos);
}

}  // namespace
