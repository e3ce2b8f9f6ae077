#include "puzzle/Stage.h"

#include "puzzle/Rod.h"
#include "puzzle/Rope.h"

namespace Knotwork {

void Stage::LoadFields(Engine::Fields& f) {
    f.ReadRefList("Rods", Rods);
    f.ReadRefList("Ropes", Ropes);
    f.Read("ResourcePath", ResourcePath);
    f.Read("FewestMoves", FewestMoves);
}

}  // namespace Knotwork
