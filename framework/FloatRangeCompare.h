#pragma once
// Equality of float ranges by their lower bound, for lookups keyed by ranges
// read from data: two ranges are the same when their Min values differ by
// less than 1e-4, whatever their Max values.
//
// It serves both as the hasher and the key-equal of an unordered container
// (the one-argument call hashes, the two-argument call compares). The hash is
// that of Min, so two ranges that compare equal but whose Min values are not
// bit-identical may land in different buckets; keys read from the same text
// always hash alike.
#include <cmath>
#include <cstddef>
#include <functional>

#include "framework/FloatRange.h"

struct FloatRangeCompare {
    static bool Equals(const FloatRange& a, const FloatRange& b) { return std::fabs(a.Min - b.Min) < 1e-4f; }
    static size_t GetHashCode(const FloatRange& r) { return std::hash<float>{}(r.Min); }

    bool operator()(const FloatRange& a, const FloatRange& b) const { return Equals(a, b); }
    size_t operator()(const FloatRange& r) const { return GetHashCode(r); }
};
