/*
 * Turns short texts into stages and moves for the tests, and counts the ropes still on a board.
 */
#pragma once
// Helpers shared by the level tools' tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/leveltools/StageRules.h"
#include "tools/leveltools/StageText.h"

namespace LevelToolsTest {

inline LevelTools::Stage ParseStage(const std::string& text) {
    const LevelTools::StageText::Result r = LevelTools::StageText::Parse(text);
    EXPECT_TRUE(r.Value.has_value()) << "line " << r.ErrorLine << ": " << r.Error << "\n" << text;
    // A text that fails to parse marks the test as failed but does not stop it; the caller goes on
    // with an empty stage.
    return r.Value ? *r.Value : LevelTools::Stage{};
}

inline std::string StageFile(const std::string& name) {
    return std::string(KW_TOOLS_STAGE_DIR) + "/" + name + ".stage";
}

// "0>1 2>0" into moves.
inline std::vector<LevelTools::Move> Moves(const std::string& text) {
    std::vector<LevelTools::Move> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t gt = text.find('>', i);
        // The last move has no blank after it, so it runs to the end of the text. "0>1 2>0" gives
        // {0,1} and then {2,0}.
        std::size_t end = text.find(' ', gt);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back({static_cast<std::uint8_t>(std::stoi(text.substr(i, gt - i))),
                       static_cast<std::uint8_t>(std::stoi(text.substr(gt + 1, end - gt - 1)))});
        i = end;
    }
    return out;
}

inline int RopesLeft(const LevelTools::BoardState& s) {
    int handles = 0;
    for (int r = 0; r < LevelTools::Stage::MaxRods; ++r) {
        handles += s.Count[r];
    }
    // A rope on the board has two handles, so six handles mean three ropes.
    return handles / 2;
}

}  // namespace LevelToolsTest
