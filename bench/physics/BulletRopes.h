#pragma once
// The benchmark's crossing scene built from Bullet soft-body ropes, for a side-by-side comparison.

#include <memory>

#include "SceneMetrics.h"

namespace KwBench {

class BulletRopes {
public:
    BulletRopes(int iterations, bool drag, bool shortBelow = false);
    ~BulletRopes();
    void Step(int step);  // step numbers from 1
    Snapshot Positions() const;
    std::vector<float> NominalRest() const;
    std::vector<float> Radii() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace KwBench
