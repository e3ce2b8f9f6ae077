/*
 * Loads the stage's saved fields; Moves is not among them and starts at zero.
 */
#include "puzzle/Stage.h"

#include "puzzle/Rod.h"
#include "puzzle/Rope.h"

void Stage::LoadFields(Engine::Fields& f) {
    f.ReadRefList("Rods", Rods);
    f.ReadRefList("Ropes", Ropes);
    f.Read("ResourcePath", ResourcePath);
    f.Read("FewestMoves", FewestMoves);
}
