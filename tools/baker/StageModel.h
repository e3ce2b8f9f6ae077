#pragma once
// The bridge between the game's stage files and the level tools' plan-view stage: reading a
// stage file as a plan (rods at (x, z), ropes with their rest lengths, stacks bottom first), and
// laying a plan out as a stage file the game loads.
//
// Plan and world: the plan's z grows away from the camera, the world's toward it, so a plan
// point (x, z) stands at world (x - cx, 0, cz - z) around the plan's centre (cx, cz).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "puzzle/StageTemplate.h"
#include "tools/leveltools/BoardState.h"
#include "tools/leveltools/Stage.h"

namespace Content {

class StageModel {
public:
    static constexpr float RopeRadius = 0.06f;
    static constexpr float SpoolRadius = 0.26f;  // where a rope leaves its handle for the ground
    static constexpr float MaxBow = 0.4f;        // farthest a laid rope strays from its chord

    // The plan of a checked stage; false with the reason when it does not fit the model (more
    // rods or ropes than the solver packs, a rope without a length).
    static bool ToModel(const Knotwork::StageDesc& desc, LevelTools::Stage& out, std::string& error);

    // A stage file for a plan: every rope laid from its handle down to the ground just outside
    // the spool, then along its chord in the fewest gentle bows that take up the slack, the upper rope
    // of each crossing a diameter up where it passes over. `solution` is written as "s>t" moves.
    static nlohmann::json LayIn(const LevelTools::Stage& plan, const std::string& name, const std::string& notes,
                                const std::vector<LevelTools::Move>& solution);

    static std::vector<std::string> MoveTexts(const std::vector<LevelTools::Move>& moves);
    static bool ParseMoves(const std::vector<std::string>& texts, std::vector<LevelTools::Move>& out,
                           std::string& error);
};

}  // namespace Content
