#pragma once
// Solver-independent figures of a rope scene, taken from particle positions: element stretch,
// fused crossings (two ropes overlapping by more than half a radius) and reversed crossings (a
// rope that ends on the other side of another rope than it started).

#include <vector>

#include <glm/glm.hpp>

namespace KwBench {

using Snapshot = std::vector<std::vector<glm::vec3>>;  // per rope, particle positions

class SceneMetrics {
public:
    // `rest`: nominal element rest length per rope; `radius` per rope.
    SceneMetrics(const Snapshot& initial, std::vector<float> rest, std::vector<float> radius);
    void Observe(const Snapshot& s, int step);  // after every step (numbered from 1)
    void Finish(const Snapshot& final);

    float MaxStretch() const { return m_maxStretch; }   // max over elements and steps of len/rest - 1
    float MaxStretchAfterSettling() const { return m_maxStretchLate; }  // the same from step 61 on
    // Max over elements, from step 61 on, of 1 - len/rest: how much shorter than rest a solver
    // holds its ropes (ours keeps slack ropes a little short on purpose).
    float MaxShorteningAfterSettling() const { return m_maxShortLate; }
    // Deepest overlap of two ropes' particles over all steps, in units of the smaller radius.
    float DeepestOverlap() const { return m_deepest; }
    int FusedPairs() const { return m_fused; }          // rope pairs that ever fused
    int ReversedPairs() const { return m_reversed; }    // crossing rope pairs whose order flipped
    int CrossingPairs() const { return int(m_cross.size()); }

private:
    struct Crossing {
        int A, B;
        int Sign;  // +1: A above B where they cross in the top view
    };
    static int CrossSign(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b, bool& mixed);

    std::vector<float> m_rest, m_radius;
    std::vector<Crossing> m_cross;
    std::vector<char> m_fusedPair;
    float m_maxStretch = 0.0f;
    float m_maxStretchLate = 0.0f;
    float m_maxShortLate = 0.0f;
    float m_deepest = 0.0f;
    int m_fused = 0;
    int m_reversed = 0;
};

}  // namespace KwBench
