#pragma once
// The stage file format and its checks. A stage file (resources/Stages/Stage_NNN.json) says
// where the rods stand and how the ropes lie; it is checked as a whole and then expanded into
// an engine template (rods with slots, top and approach points, pick colliders on the "Rod"
// layer and bodies on "RodBody"; ropes with their handles and simulated rope; boundary colliders
// around the board) and copied into the world like any other template.
//
//   { "format": "knotwork-stage/1",
//     "name": "Stage_003",
//     "rodDefaults": { "slots": [0.16, 0.48, 0.8], "top": 1.45, "topBack": [0, 1.65, 0],
//                      "pickRadius": 0.5, "bodyRadius": 0.085, "height": 1.25 },
//     "rods":  [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0], "slots": [...] } ],
//     "ropes": [ { "index": 1, "color": "Red", "ends": [ [0, 0], {"position": [1.1, 0.16, 0]} ],
//                  "resolution": 10, "radius": 0.06, "length": 3.0,
//                  "path": [[x, y, z], ...], "lift": 0, "bow": 1 } ],
//     "boardMargin": 1.5,
//     "solution": ["0>1", "2>1"] }
//
// A baked stage also carries each rope's settled particle state ("state" of a rope: the saved
// rope record, "Positions", "RestPositions", "InvMasses", "PrincipalRadii", ...) and a root "bake"
// block (steps, state hash, the contacts at rest). The state is loaded over the laid rope when the
// stage is built, so the level starts at rest and the same on every machine; a stage without it
// starts from the laid path and settles on screen. "plan" (the stage in the level tools' text
// notation or its recipe) and "figures" (measured difficulty, replay status) are for the tools.
//
// A rope end is [rod, slot] or {"position": [x, y, z]}; a position must stand above a rod
// (horizontally within 0.1 of it) at one of its slot heights. On each rod the ends fill the
// slots from the bottom without gaps, so the stack reads in slot order. "solution" lists the
// moves (from rod > to rod) a player can win with; the game does not read it.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "puzzle/RopeColor.h"
#include "puzzle/RopeSolverData.h"

#include <optional>

namespace Knotwork {

struct StageRodDesc {
    glm::vec3 Position{0.0f};
    std::vector<float> Slots{0.16f, 0.48f, 0.80f};  // heights above the rod's base, bottom first
    float Top = 1.45f;                              // height a lifted handle rises to
    glm::vec3 TopBack{0.0f, 1.65f, 0.0f};           // approach point, relative to the rod
    float PickRadius = 0.5f;
    float BodyRadius = 0.085f;
    float Height = 1.25f;
};

struct StageEndDesc {
    int Rod = -1;
    int Slot = -1;
};

struct StageRopeDesc {
    int Index = 0;
    RopeColor Color = RopeColor::Red;
    StageEndDesc Ends[2];
    float Resolution = 10.0f;
    float Radius = 0.06f;
    float Length = 0.0f;  // 0: the length of the laid path
    std::vector<glm::vec3> Path;
    float Lift = 0.0f;
    float Bow = 1.0f;
    std::optional<RopeSolverData> Baked;  // settled particle state, rope order
};

struct StageDesc {
    std::string Name;
    std::string File;  // for messages
    std::vector<StageRodDesc> Rods;
    std::vector<StageRopeDesc> Ropes;
    float BoardMargin = 1.5f;
    std::vector<std::string> Solution;
    std::string Plan;      // the stage in the level tools' text notation, when the file keeps it
    bool IsBaked() const;  // every rope carries a settled state

    glm::vec3 EndPosition(const StageEndDesc& end) const;
};

class StageTemplate {
public:
    static constexpr int TemplateCount = 50;
    static constexpr int MaxHandlesPerRod = 3;
    static constexpr float OnRodDistance = 0.1f;
    static constexpr float SlotTolerance = 0.05f;
    static constexpr float BakedEndTolerance = 0.05f;  // a baked rope's end particle to its handle
    // The most rods a stage may have: far beyond any board a player can read,
    // and a stage of thousands would take the game down with it.
    static constexpr int MaxRods = 64;
    // The most ropes a stage may have: as many as the rope solver holds, so
    // that no rope of a stage is ever left out of the simulation.
    static int MaxRopes();

    // "Stages/Stage_001" for index 0.
    static std::string ResourcePathOf(int templateIndex);

    // Reads a stage file's JSON; on failure `error` is "<file>: <field>: <reason>".
    static bool Parse(const nlohmann::json& root, const std::string& file, StageDesc& out, std::string& error);
    // The play rules a stage must keep; empty when it keeps them, else "<file>: <field>: <reason>".
    static std::string Validate(const StageDesc& stage);
    // Stages made while the game runs (the daily stage), held in memory under a resource path of
    // their own; Load finds them before the resources folder. An empty text forgets the path.
    static void SetMemoryStage(const std::string& resourcePath, std::string fileText);
    // Load, parse and check the stage at a resource path.
    static bool Load(const std::string& resourcePath, StageDesc& out, std::string& error);
    // Loads each rope's baked state over the laid rope of a built stage; false (each problem on
    // the error log) when a state does not fit its rope, which then keeps its laid path.
    static bool ApplyBakedState(Engine::World& world, const StageDesc& stage, Engine::ObjectRef root);
    // The engine template a checked stage expands to.
    static nlohmann::json ToTemplate(const StageDesc& stage, const std::string& resourcePath);
    static Engine::InstantiateResult Instantiate(Engine::World& world, const StageDesc& stage,
                                                 const std::string& resourcePath, Engine::ObjectRef parent);

    struct Built {
        Engine::ObjectRef Root;
        std::string ResourcePath;  // the stage actually built; empty when none could be
        std::vector<std::string> Errors;
    };
    // Builds the stage of a template index; when it is missing or broken, the nearest index
    // (lower first on a tie) whose stage loads. Every failure is reported on the error log.
    static Built InstantiateNearest(Engine::World& world, int templateIndex, Engine::ObjectRef parent);
};

}  // namespace Knotwork
