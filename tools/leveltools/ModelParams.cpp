/*
 * Converts touch modes to and from their short names, describes a parameter set as text, and
 * builds the calibrated and robust sets. Each set starts as a copy, so a field that is not
 * overwritten keeps its default or nominal value. The two name functions must list the same words
 * for a mode to survive the round trip.
 */
#include "tools/leveltools/ModelParams.h"

#include "tools/leveltools/StageText.h"

namespace LevelTools {

const char* TouchModeName(TouchMode mode) {
    switch (mode) {
        case TouchMode::Cons: return "cons";
        case TouchMode::Pred: return "pred";
        case TouchMode::Opt: return "opt";
    }
    return "cons";
}

bool ParseTouchMode(const std::string& text, TouchMode& mode) {
    if (text == "cons") {
        mode = TouchMode::Cons;
    } else if (text == "pred") {
        mode = TouchMode::Pred;
    } else if (text == "opt") {
        mode = TouchMode::Opt;
    } else {
        // An unknown word leaves mode as the caller had it.
        return false;
    }
    return true;
}

std::string ModelParams::Describe() const {
    return std::string(TouchModeName(Mode)) + " kappa=" + StageText::Number(Kappa) +
           " delta=" + StageText::Number(Delta) +
           (FoldShare < 1.0 ? " fold-share=" + StageText::Number(FoldShare) : "");
}

ModelParams ModelParams::Calibrated() {
    ModelParams p;
    p.Kappa = 1.5;
    p.FoldShare = 0.78;
    return p;
}

std::vector<ModelParams> ModelParams::RobustVariants() { return RobustVariants(ModelParams{}); }

// Returns nine sets, of which only the first three change the mode; the others keep the nominal
// one.
std::vector<ModelParams> ModelParams::RobustVariants(const ModelParams& nominal) {
    std::vector<ModelParams> out;
    for (TouchMode mode : {TouchMode::Cons, TouchMode::Pred, TouchMode::Opt}) {
        ModelParams p = nominal;
        p.Mode = mode;
        out.push_back(p);
    }
    // Kappa scales with the nominal value, so 1.5 gives 1.2 and 1.8, while the deltas below are
    // absolute.
    for (double kappa : {0.8 * nominal.Kappa, 1.2 * nominal.Kappa}) {
        ModelParams p = nominal;
        p.Kappa = kappa;
        out.push_back(p);
    }
    for (double delta : {0.15, 0.45}) {
        ModelParams p = nominal;
        p.Delta = delta;
        out.push_back(p);
    }
    for (double kappa : {0.8 * nominal.Kappa, 1.2 * nominal.Kappa}) {
        ModelParams p = nominal;
        p.Kappa = kappa;
        p.Delta = 0.45;
        out.push_back(p);
    }
    return out;
}

}  // namespace LevelTools
