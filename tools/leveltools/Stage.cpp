/*
 * Looks up ropes by id and checks that a stage is well formed. Validate goes from the board's size
 * to the rope declarations and then to the stacks, and returns the first fault as a message while
 * its out parameter tells which part of the stage is to blame. The order matters: stacks are
 * checked against the ids gathered from the ropes.
 */
#include "tools/leveltools/Stage.h"

#include <map>

namespace LevelTools {

int Stage::RopeIndex(int id) const {
    for (std::size_t i = 0; i < Ropes.size(); ++i) {
        if (Ropes[i].Id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// For callers that need only the message; the part is discarded.
std::string Stage::Validate() const {
    Part where = Part::Stacks;
    return Validate(where);
}

// The part is set before each group of checks, so an early return leaves it right. It is also
// written on success, so only the returned text tells whether there is a fault.
std::string Stage::Validate(Part& where) const {
    where = Part::Rods;
    if (Rods.empty()) {
        return "a stage needs at least one rod";
    }
    if (Rods.size() > static_cast<std::size_t>(MaxRods)) {
        return "at most " + std::to_string(MaxRods) + " rods, found " + std::to_string(Rods.size());
    }
    where = Part::Ropes;
    if (Ropes.size() > static_cast<std::size_t>(MaxRopes)) {
        return "at most " + std::to_string(MaxRopes) + " ropes, found " + std::to_string(Ropes.size());
    }
    if (Stacks.size() != Rods.size()) {
        where = Part::Stacks;
        return "there are " + std::to_string(Rods.size()) + " rods but " + std::to_string(Stacks.size()) + " stacks";
    }
    // Maps each declared id to the number of its ends found on the rods. Starting at 0 lets a rope
    // that lies on no rod show up in the last check.
    std::map<int, int> seen;
    for (const RopeSpec& rope : Ropes) {
        if (rope.Id <= 0) {
            return "rope id " + std::to_string(rope.Id) + " is not a positive number";
        }
        if (seen.count(rope.Id) != 0) {
            return "rope id " + std::to_string(rope.Id) + " is declared twice";
        }
        seen[rope.Id] = 0;
        if (rope.Colour != 'R' && rope.Colour != 'B' && rope.Colour != 'Y') {
            return "rope " + std::to_string(rope.Id) + " has colour '" + std::string(1, rope.Colour) +
                   "', expected R, B or Y";
        }
        // Written as a negation so that a NaN length is refused too.
        if (!(rope.Length > 0.0)) {
            return "rope " + std::to_string(rope.Id) + " needs a positive length";
        }
    }
    where = Part::Stacks;
    for (std::size_t r = 0; r < Stacks.size(); ++r) {
        if (Stacks[r].size() > static_cast<std::size_t>(MaxStack)) {
            return "rod " + std::to_string(r) + " holds " + std::to_string(Stacks[r].size()) + " ends, at most " +
                   std::to_string(MaxStack);
        }
        for (const int id : Stacks[r]) {
            auto it = seen.find(id);
            if (it == seen.end()) {
                return "rod " + std::to_string(r) + " holds rope " + std::to_string(id) + ", which is not declared";
            }
            ++it->second;
        }
    }
    // Both ends may share a rod. Together with the stack limit this bounds the ropes: 3 rods have
    // 9 slots, so 4 ropes fit and a fifth cannot.
    for (const auto& [id, count] : seen) {
        if (count != 2) {
            return "rope " + std::to_string(id) + " has " + std::to_string(count) + " ends on the rods, expected 2";
        }
    }
    return {};
}

}  // namespace LevelTools
