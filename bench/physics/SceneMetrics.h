#pragma once
// Solver-independent figures of a rope scene, taken from particle positions after every step:
// element stretch (against rest, and against the length the solver itself aims at), fused
// crossings (two ropes overlapping by more than half a radius), pass-throughs (a rope that went
// through another at any step) and reversed crossings (through it at the end).
//
// Every figure is a max or a count, and a NaN slips through std::max and `<` without a trace, so
// every input is checked first: a non-finite position, a rope of the wrong size or a rest length
// or radius that is not positive throws std::invalid_argument naming the rope, particle and step.
// Count non-finite particles with MarkNonFinite() before handing a snapshot over.

#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace KwBench {

using Snapshot = std::vector<std::vector<glm::vec3>>;  // per rope, particle positions

// Flags every particle of `s` that is not finite in `seen` (resized to the snapshot's shape on
// first use) and returns how many of them were not flagged before.
int MarkNonFinite(const Snapshot& s, std::vector<std::vector<char>>& seen);

class SceneMetrics {
public:
    // `rest`: nominal element rest length per rope; `radius` per rope. Throws on bad input.
    SceneMetrics(const Snapshot& initial, std::vector<float> rest, std::vector<float> radius);
    // After every step (numbered from 1). `targetFactor`, per rope, is the fraction of rest the
    // solver aimed its elements at in this step (empty: 1, the rest length itself).
    void Observe(const Snapshot& s, int step, std::span<const float> targetFactor = {});
    void Finish(const Snapshot& final);

    float MaxStretch() const { return m_maxStretch; }        // max over elements and steps of len/rest - 1
    float MaxTargetStretch() const { return m_maxTarget; }   // the same against rest * targetFactor
    int StepsOverOnePercent() const { return m_stepsOver; }  // steps with an element > 1 % over rest
    // Max over elements, from step 61 on, of 1 - len/rest: how much shorter than rest a solver
    // holds its ropes (ours keeps slack ropes a little short on purpose).
    float MaxShorteningAfterSettling() const { return m_maxShortLate; }
    // Deepest overlap of two ropes' particles over all steps, in units of the smaller radius.
    float DeepestOverlap() const { return m_deepest; }
    int FusedPairs() const { return m_fused; }  // rope pairs that ever fused
    // Of the pairs whose ropes cross in the top view at the start: those that passed through
    // each other after any step, and those that are passed through at the end (their crossings
    // no longer add up to the start's, see OverSum).
    int PassThroughPairs() const { return m_passed; }
    int ReversedPairs() const { return m_reversed; }
    int CrossingPairs() const { return int(m_cross.size()); }

private:
    struct Crossing {
        int A, B;
        int Over;  // OverSum at the start
        bool Passed = false;
    };
    struct Box {
        glm::vec3 Lo, Hi;
    };
    void Check(const Snapshot& s, int step, const char* what) const;
    void BuildBoxes(const Snapshot& s);
    int OverSum(const Snapshot& s, int a, int b, int& crossings) const;

    std::vector<float> m_rest, m_radius;
    std::vector<int> m_count;               // particles per rope
    std::vector<std::vector<Box>> m_boxes;  // per rope, per chunk of particles; scratch
    std::vector<Crossing> m_cross;
    std::vector<char> m_fusedPair;
    float m_maxStretch = 0.0f;
    float m_maxTarget = 0.0f;
    float m_maxShortLate = 0.0f;
    float m_deepest = 0.0f;
    int m_stepsOver = 0;
    int m_fused = 0;
    int m_passed = 0;
    int m_reversed = 0;
};

}  // namespace KwBench
