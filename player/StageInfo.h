#pragma once
// One row of the level table: its header's two numbers and its data lines.
// A value record; copies share the (read-only) data lines.
#include <cstdint>
#include <memory>
#include <vector>

struct StageInfo {
    using BallStackList = std::vector<std::vector<int32_t>>;

    int32_t Difficult = 0;
    int32_t Id = 0;
    // The row's data lines in text order, each line's numbers in cell order.
    std::shared_ptr<const BallStackList> BallStacks = std::make_shared<const BallStackList>();
};
