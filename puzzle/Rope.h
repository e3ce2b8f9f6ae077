#pragma once
// One rope of a stage: a simulated rope (a RopeActor on a direct child object) and its two
// ends, the handles the player moves from rod to rod. At start its particles join a collision
// group of their own, so the contact tracker sees where different ropes touch.
#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"
#include "puzzle/RopeColor.h"
#include "puzzle/RopeSolverData.h"

namespace Knotwork {

class Rope : public Engine::Component {
public:
    std::vector<Engine::ObjectRef> Handles;  // the two ends, each carrying a RopeHandle
    int RopeIndex = 0;                       // 1-based within its stage; collision group RopeIndex + 1
    Knotwork::RopeColor RopeColor = Knotwork::RopeColor::Red;
    bool IsMatched = false;

    // The rope actor on a direct child object; empty if there is none.
    Engine::Ref<Engine::RopeActor> SimulatedRope() const;

    // Stretched beyond its rest length: current length strictly above rest length, no
    // tolerance. A rope that is not in a solver has length 0 and is never stretched.
    bool IsMovedToMaxLength() const;

    // Kept for saved rope states; no flow of the game calls them.
    void Setup(const RopeSolverData& solverData, Engine::Ref<Engine::RopeSolver> solver);
    // Builds a new blueprint from a saved state (keeping the rope's current phases) and gives it
    // to the rope. Null, with an error on the log, when the record's arrays do not fit together.
    std::shared_ptr<RopeSim::RopeBlueprint> LoadDataToNewBlueprint(const RopeSolverData& solverData);
    // Writes a saved state into the rope's current blueprint (phases unchanged); the rope is not
    // rebuilt from it. False, with an error on the log, when the arrays do not fit.
    bool LoadDataToBlueprint(const RopeSolverData& solverData);
    // Over several frames: prepares the blueprint, then gives it to the rope.
    Engine::Routine SetupBluprint(std::shared_ptr<RopeSim::RopeBlueprint> blueprint,
                                  Engine::Ref<Engine::RopeSolver> solver);

    void LoadFields(Engine::Fields& f) override;

protected:
    void Start() override;
};

}  // namespace Knotwork
