#pragma once
// What must always hold on the board, checked after every frame by the random play tests and
// the play-tester: each rope not yet matched has its two ends on rods, each end on exactly one
// stack and knowing which; a matched rope's ends are only on the rod that is pulling it away; no
// rope is non-finite; the lifted handle's rope is not matched; the controller is matching exactly
// while a rod pulls a rope away.
#include <cmath>
#include <map>
#include <string>

#include "platform/RopePhysics.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"

namespace PlayTest {

// What is wrong with the board now, or nothing.
inline std::string BoardFault(const GamePlay& gp) {
    const Stage* stage = gp.Stage.Get();
    if (!stage) return "no stage";
    std::map<const RopeHandle*, const Knotwork::Rod*> seenOn;
    for (const auto& rod : stage->Rods) {
        if (!rod) continue;
        for (const auto& h : rod->Handles()) {
            if (!h) return "a destroyed handle on a rod";
            if (seenOn.count(h.Get()))
                return "a handle of rope " + std::to_string(h->Rope->RopeIndex) + " on two stacks";
            seenOn[h.Get()] = rod.Get();
            if (h->Rod.Get() != rod.Get())
                return "a handle of rope " + std::to_string(h->Rope->RopeIndex) + " is on a stack it does not know";
            if (h->Rope->IsMatched && !rod->IsMatchAnimating())
                return "matched rope " + std::to_string(h->Rope->RopeIndex) + " still has an end on a rod at rest";
        }
        if (rod->IsMatchAnimating() && rod->HandleCount() != 2)
            return "a rod pulling a rope away holds " + std::to_string(rod->HandleCount()) + " handles";
    }
    for (const auto& rope : stage->Ropes) {
        if (!rope) continue;
        for (const auto& end : rope->Handles) {
            const RopeHandle* h = end ? end->GetComponent<RopeHandle>().Get() : nullptr;
            if (!rope->IsMatched && (!h || !seenOn.count(h)))
                return "an end of rope " + std::to_string(rope->RopeIndex) + " is on no rod: lost";
        }
        if (auto sim = rope->SimulatedRope(); sim && rope->Object().ActiveInHierarchy())
            for (const glm::vec3& p : sim->Positions())
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return "rope " + std::to_string(rope->RopeIndex) + " is not finite";
    }
    if (auto h = gp.CurrentRopeHandle; h && h->Rope && h->Rope->IsMatched) return "the lifted handle's rope is matched";
    // The controller keeps presses while a rope is pulled away; matching with no rod pulling
    // would keep every press from then on.
    bool pulling = false;
    for (const auto& rod : stage->Rods) pulling = pulling || (rod && rod->IsMatchAnimating());
    if (gp.IsMatching != pulling)
        return gp.IsMatching ? "the controller is matching while no rod pulls a rope away"
                             : "a rod pulls a rope away while the controller is not matching";
    return {};
}

}  // namespace PlayTest
