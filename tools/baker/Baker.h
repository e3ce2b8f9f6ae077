#pragma once
// The baker: settles a stage in the rope solver the game uses (handles pinned, fixed 1/60 s
// steps, until no particle has moved for half a second or a cap), checks the rest state and stores it
// in the stage file, so that the level starts calm and the same on every machine.
//
// Checks, each a reason to reject: a rope stretched at rest; ropes touching that the plan says
// cross nowhere, or crossing ropes that do not touch; a rope lying on a foreign rod or off the
// board; and, loaded back from the stored state, any drift, change of contacts or stretch over
// two seconds without input (the calm start).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "puzzle/StageTemplate.h"

namespace Content {

struct BakeOptions {
    int MaxSteps = 2400;
    int SleepSteps = 30;       // this many steps in a row below RestMotion end the settle
    float RestMotion = 1e-5f;  // largest particle motion in one step that counts as at rest
    int CalmSteps = 120;
    float CalmDrift = 2e-3f;    // world units: 3 % of a rope's radius, below what the eye sees
    bool CheckContacts = true;  // the contacts at rest must be the plan's crossings
};

using RopePair = std::pair<int, int>;  // RopeIndex, lower first

struct BakeResult {
    bool Ok = false;
    std::vector<std::string> Problems;  // why it was rejected
    int Steps = 0;                      // settle steps taken
    bool Slept = false;
    std::uint64_t Hash = 0;                        // FNV-1a over the stored positions' float bits, rope order
    std::vector<RopePair> Contacts;                // touching at rest
    std::vector<RopePair> Declared;                // crossing in the plan
    std::vector<Knotwork::RopeSolverData> States;  // per rope, in the stage's rope order
    float CalmDrift = 0.0f;
    std::string Describe() const;
};

class Baker {
public:
    static constexpr int Version = 1;

    // Settles and checks a stage (its own baked state, if any, is ignored).
    static BakeResult Bake(const Knotwork::StageDesc& stage, const BakeOptions& options = {});
    // The stage file with the bake written into it (ropes' "state", the root "bake" block).
    static nlohmann::json Store(const nlohmann::json& stageFile, const BakeResult& bake);
    // Hash of the baked states a stage carries, as Bake computes it.
    static std::uint64_t StateHash(const Knotwork::StageDesc& stage);

    // Runs a stage as loaded for `steps` steps without input; the largest particle drift, the
    // contacts at the end and whether any rope ended stretched.
    struct CalmRun {
        float Drift = 0.0f;
        std::vector<RopePair> ContactsBefore, ContactsAfter;
        bool Stretched = false;
        std::string Error;
    };
    static CalmRun RunCalm(const Knotwork::StageDesc& stage, int steps);
};

}  // namespace Content
