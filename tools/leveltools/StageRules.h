#pragma once
// The rules of the game on the abstract stage, mirrored move by move:
// - a rod takes a handle while it holds at most two; only its top handle lifts;
// - the match check runs only when a handle lands: a rod then holding exactly
//   the two ends of one rope starts waiting, and the rope goes as soon as it
//   touches no other rope;
// - lifting a waiting pair's top end cancels the wait, and so does a third
//   handle landing on it; taking that handle away does not restart it (the
//   pair needs a re-seat: lift its top end and set it down on its own rod);
//   a pair laid by the template does not wait either;
// - several rods may wait at once and one match can free another (cascade);
// - a drag drops the handle once its rope is stretched, so a move is offered
//   only if the new span is at most L minus the reach margin.
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "tools/leveltools/BoardState.h"
#include "tools/leveltools/ModelParams.h"
#include "tools/leveltools/Stage.h"
#include "tools/leveltools/TouchModel.h"

namespace LevelTools {

struct MoveOutcome {
    std::uint8_t LandingHeight = 0;  // handles on the target right after landing
    bool ForcedWait = false;         // the move made a pair that is still waiting
    bool HangsOnUncertain = false;   // a waiting pair's fate rested on an uncertain verdict
    int Matched = 0;                 // ropes that went after this move, cascade included
};

class StageRules {
public:
    StageRules(const Stage& stage, ModelParams params);

    int RodCount() const { return m_rodCount; }
    int RopeCount() const { return m_ropeCount; }
    const ModelParams& Params() const { return m_touch.Params(); }
    const TouchModel& Touch() const { return m_touch; }

    BoardState Start() const { return m_start; }
    // Legal moves in a fixed order: by source rod, then target rod.
    void LegalMoves(const BoardState& state, std::vector<Move>& out) const;
    bool IsLegal(const BoardState& state, Move move) const;
    // Plays a legal move and runs the matches to a fixed point.
    MoveOutcome Apply(BoardState& state, Move move) const;

    // Lower bound on the moves left, summed over ropes: 1 for ends on two
    // rods, 0 for a waiting pair, 1 for an idle pair or a pair under or around
    // another handle, 2 for a pair with another handle beneath it; at least 1
    // while unsolved.
    int Heuristic(const BoardState& state) const;
    int RopeTermSum(const BoardState& state) const;

    // The same state with ropes of equal length relabelled in order of first
    // appearance, packed (only packed once a verdict is pinned). Colour plays
    // no part in the rules.
    StateKey CanonicalKey(const BoardState& state) const;
    static StateKey Pack(const BoardState& state);
    static BoardState Unpack(const StateKey& key);

    // Verdict of a paired rope on rod x against all other ropes: touching if
    // any touches, else uncertain if any is uncertain, else free.
    Verdict PairState(const BoardState& state, int rope, int x) const;

    // A verdict seen in the physics, where the plan-view model is wrong: rope
    // `rope` paired on rod x (fold source sx) touches rope b lying with its
    // ends on rods b0, b1 (fold source sb when paired). From then on the model
    // counts that arrangement as touching, so a plan re-made with it does not
    // lean on the match the physics refused.
    void PinTouching(int rope, int x, int sx, int b, int b0, int b1, int sb);
    std::size_t PinnedCount() const { return m_pinned.size(); }

private:
    bool Blocked(const BoardState& state, int rope, int x, bool& hangs) const;
    void Resolve(BoardState& state, MoveOutcome& outcome) const;

    int m_rodCount = 0;
    int m_ropeCount = 0;
    std::vector<Vec2> m_rods;
    std::vector<double> m_lengths;
    std::vector<int> m_class;                      // length class of each rope
    std::vector<std::vector<int>> m_classMembers;  // rope indices per class, ascending
    TouchModel m_touch;
    BoardState m_start;
    using PinKey = std::tuple<int, int, int, int, int, int, int>;  // rope, x, sx, b, b0, b1, sb
    std::set<PinKey> m_pinned;
};

}  // namespace LevelTools
