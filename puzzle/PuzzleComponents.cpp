/*
 * Fills the component registry and names the physics layers, so that templates can be built
 * afterwards. The engine, framework and rope physics sets are registered along with the puzzle's
 * own types, so one call covers them.
 */
#include "puzzle/PuzzleComponents.h"

#include "framework/FrameworkComponents.h"
#include "platform/Engine.h"
#include "platform/RopePhysics.h"
#include "puzzle/DeadlockWatch.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageManager.h"
#include "puzzle/ThemeEnvironment.h"

void RegisterPuzzleComponents() {
    Engine::RegisterEngineComponents();
    RegisterFrameworkComponents();
    Engine::RegisterRopePhysicsComponents();
    Engine::Layers::Define(PuzzleLayers::Rod, "Rod");
    Engine::Layers::Define(PuzzleLayers::Boundary, "Boundary");
    Engine::Layers::Define(PuzzleLayers::RodBody, "RodBody");
    auto& r = Engine::ComponentRegistry::Instance();
    // Templates refer to a component by this string, which leaves out the namespace: Knotwork::Rod
    // is plain "Rod". Changing a string breaks the templates that use it, while renaming the C++
    // class does not.
    r.Register<GamePlay>("GamePlay");
    r.Register<MoveHistory>("MoveHistory");
    r.Register<HintAdvisor>("HintAdvisor");
    r.Register<Stage>("Stage");
    r.Register<Knotwork::Rod>("Rod");
    r.Register<Knotwork::Rope>("Rope");
    r.Register<RopeHandle>("RopeHandle");
    r.Register<RopeCollisionManager>("RopeCollisionManager");
    r.Register<DeadlockWatch>("DeadlockWatch");
    r.Register<Knotwork::StageManager>("StageManager");
    r.Register<ThemeEnvironment>("ThemeEnvironment");
}
