#pragma once
// The stage text notation, one keyword a line, '#' starts a comment:
//   stage  L07-free-it-first
//   origin g1 1 g1-g3x2-r4-s7          (optional: generator, version, seed)
//   rods   (0,0) (5.5,0) (1.1,2.6)     (rod index = position in the list)
//   ropes  1:B:3.5 2:Y:5.75            (id:colour:rest length)
//   stacks [1,3] [2] [2,1]             (rope ids per rod, bottom first)
#include <optional>
#include <string>
#include <string_view>

#include "tools/leveltools/Stage.h"

namespace LevelTools {

class StageText {
public:
    struct Result {
        std::optional<Stage> Value;
        int ErrorLine = 0;  // 1-based; 0 when a whole line is missing
        std::string Error;  // empty on success
    };

    static Result Parse(std::string_view text);
    static std::string Print(const Stage& stage);
    // Shortest decimal text that reads back as the same double.
    static std::string Number(double value);
};

}  // namespace LevelTools
