#pragma once
// A stage in plan view: rods at (x, z), ropes with a colour and a rest
// length, and one stack of rope ends per rod, bottom first. This is the
// abstract stage the level tools plan on; the stage template of the game is
// built from it.
#include <string>
#include <vector>

#include "tools/leveltools/Geometry.h"

namespace LevelTools {

struct RopeSpec {
    int Id = 0;           // as written in the stage text; any positive number
    char Colour = 'R';    // 'R', 'B' or 'Y'
    double Length = 0.0;  // rest length in world units
};

struct Stage {
    // Board limits of the solver's packed state (3 slots a rod, 4 bits a slot).
    static constexpr int MaxRods = 9;
    static constexpr int MaxRopes = 13;
    static constexpr int MaxStack = 3;

    std::string Name;
    std::string Origin;  // generator, version and seed, or empty
    std::vector<Vec2> Rods;
    std::vector<RopeSpec> Ropes;
    std::vector<std::vector<int>> Stacks;  // rope ids per rod, bottom first

    // Index of the rope with this id in Ropes, or -1.
    int RopeIndex(int id) const;
    // Which line of the stage text a fault belongs to.
    enum class Part { Rods, Ropes, Stacks };

    // Empty when the stage is well formed, else what is wrong.
    std::string Validate() const;
    std::string Validate(Part& where) const;
};

}  // namespace LevelTools
