#pragma once
// A benchmark scene rebuilt from Bullet soft-body ropes, for a side-by-side comparison with the
// solver the scene was built in.

#include <memory>

#include "BenchScenes.h"
#include "SceneMetrics.h"

namespace KwBench {

struct BulletSetup {
    int Iterations = 20;  // position iterations per Bullet step (btSoftBody::Config::piterations)
    int Substeps = 1;     // Bullet steps per 1/60 s step
};

class BulletRopes {
public:
    // Copies every rope, pin and collider of `scene` from `ours`. Throws std::runtime_error for a
    // collider shape it cannot rebuild.
    BulletRopes(const RopeSim::Solver& ours, const BenchScene& scene, BulletSetup setup);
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
