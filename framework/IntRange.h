#pragma once
// A closed range of integers, as tuning data writes it (a level span, a count
// between two bounds).
#include <cstdint>

struct IntRange {
    int32_t Min = 0;
    int32_t Max = 0;

    // Both bounds belong to the range.
    bool In(int32_t v) const { return Min <= v && v <= Max; }
};
