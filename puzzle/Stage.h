#pragma once
// The root of a stage instance: its rods (in the order that decides drop-target ties) and its
// ropes (the level is won when every one is matched).
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace Knotwork {
class Rod;
class Rope;
}  // namespace Knotwork

class Stage : public Engine::Component {
public:
    std::vector<Engine::Ref<Knotwork::Rod>> Rods;
    std::vector<Engine::Ref<Knotwork::Rope>> Ropes;
    // Where the instance came from ("Stages/Stage_003"), for logs and traces.
    std::string ResourcePath;
    // The fewest moves known to win it (its recorded solution); 0: unknown.
    int FewestMoves = 0;
    // Rope ends moved to another rod since the stage was built.
    int Moves = 0;

    void LoadFields(Engine::Fields& f) override;
};
