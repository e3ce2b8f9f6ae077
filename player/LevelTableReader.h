#pragma once
// Reads the text of the level table into its rows, in text order.
//
// The text is lines split at line feeds; each line is split into cells at
// ",", and every cell is trimmed, so carriage returns and blank lines do no
// harm. A line whose first cell is "stage" is a header: its second cell holds
// two integers joined by "-" (Difficult, then Id), as in "stage,3-17"; later
// cells and anything after a second "-" are ignored. A header opens a row;
// the data lines after it, up to the next header, are the row's BallStacks:
// each cell a decimal integer, and a cell that is not one (empty included)
// reads as 0. Data lines before the first header belong to no row and are
// dropped. Headers are read strictly: a malformed one is an error naming the
// line. Data cells never fail.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/LevelTableError.h"
#include "player/StageInfo.h"

class LevelTableReader {
public:
    struct Result {
        std::vector<StageInfo> Rows;  // empty when Error is set
        std::optional<LevelTableError> Error;
    };

    // fileName only labels the error.
    static Result Read(std::string_view text, const std::string& fileName);
};
