#pragma once
// Where ropes lie in plan view and whether a waiting pair touches another
// rope.
//
// A rope with its ends on two rods lies along its chord; a chord passing
// nearer a foreign rod than the graze distance must go round it, and both
// detours count as its shape. A rope with both ends on one rod X lies folded
// back from X toward the rod S its last end came from, reaching
// rho = min(kappa (L - 2 climb) / 2, |XS|). A rope paired without a known
// source (laid so by a template) is taken as a disc of that reach around X.
//
// A waiting pair touches another rope if the first point e along its fold
// within the touch width of the other rope's shape lies before rho - delta,
// is free if there is no such point before rho + delta, and is uncertain
// otherwise; against another fold both reaches vary by delta.
#include <cstdint>
#include <vector>

#include "tools/leveltools/Geometry.h"
#include "tools/leveltools/ModelParams.h"

namespace LevelTools {

enum class Verdict : std::uint8_t { Free = 1, Uncertain = 2, Touching = 3 };

const char* VerdictName(Verdict v);

class TouchModel {
public:
    static constexpr int NoRod = 15;

    TouchModel(std::vector<Vec2> rods, std::vector<double> lengths, ModelParams params);

    const ModelParams& Params() const { return m_params; }

    // Fold reach of a rope paired on rod x whose last end came from rod source
    // (NoRod: unknown source).
    double FoldReach(int rope, int x, int source) const;

    // Verdict of rope a, paired on rod x with fold source sx, against rope b
    // whose ends are on rods b0 and b1 (b0 == b1: folded, with source sb).
    Verdict PairVerdict(int a, int x, int sx, int b, int b0, int b1, int sb) const;

    // True when a chord between rods a and b passes nearer a foreign rod than
    // the graze distance.
    bool Grazes(int a, int b) const;

private:
    struct Capsule {
        Vec2 P;
        Vec2 Q;
        double Radius = 0.0;
    };

    Verdict Compute(int a, int x, int sx, int b, int b0, int b1, int sb) const;
    void ChordShape(int r0, int r1, std::vector<Capsule>& out) const;
    void FoldShape(int rope, int x, int source, double reach, std::vector<Capsule>& out) const;
    // First distance along rope a's fold (origin x, toward source) at most
    // maxT at which the shape comes within the touch width; -1 for none.
    double FirstContact(int x, int source, double maxT, const std::vector<Capsule>& shape) const;

    std::vector<Vec2> m_rods;
    std::vector<double> m_lengths;
    ModelParams m_params;
    int m_rodCount = 0;
    int m_ropeCount = 0;
    int m_foldConfigs = 0;
    int m_otherConfigs = 0;
    mutable std::vector<std::uint8_t> m_cache;
};

}  // namespace LevelTools
