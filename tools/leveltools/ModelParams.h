#pragma once
// Parameters of the plan-view touch model: how far a paired rope's fold
// reaches (kappa), how wide the band of uncertain verdicts is (delta), and
// what an uncertain verdict counts as (mode).
#include <string>
#include <vector>

namespace LevelTools {

enum class TouchMode {
    Cons,  // uncertain counts as touching (the default: plans survive kinder physics)
    Pred,  // decided by the nominal reach alone
    Opt,   // uncertain counts as free
};

const char* TouchModeName(TouchMode mode);
bool ParseTouchMode(const std::string& text, TouchMode& mode);

struct ModelParams {
    TouchMode Mode = TouchMode::Cons;
    double Kappa = 1.0;           // fold reach factor
    double FoldShare = 1.0;       // a fold reaches at most this share of the way to the rod its end came from
    double Delta = 0.30;          // half width of the uncertain band along a fold
    double ReachMargin = 0.25;    // a move keeps the span at most L minus this (handle heights)
    double HandleClimb = 0.32;    // mean height a rope climbs to its handle's slot
    double TouchWidth = 0.15;     // two rope radii, the contact band and a margin
    double GrazeDistance = 0.45;  // a chord nearer a foreign rod than this goes round it

    std::string Describe() const;

    // The variants a robust stage keeps its shortest solution length in:
    // the three modes at nominal values, kappa 0.8 and 1.2, delta 0.15 and
    // 0.45, and the two corners with the widest band; kappa scaled from `nominal`'s.
    static std::vector<ModelParams> RobustVariants();
    static std::vector<ModelParams> RobustVariants(const ModelParams& nominal);

    // The reach measured in the game's rope solver (docs/level-tools.md, "Calibration"): a rope
    // paired by carrying one end onto the other's rod keeps lying on about three quarters of its
    // old path, so it lets go only of crossings near the end that moved.
    static ModelParams Calibrated();
};

}  // namespace LevelTools
