/*
 * Plays the puzzle on a compact board state. The constructor builds the start state and groups
 * ropes by length; LegalMoves offers moves by stack height and reach, and Apply carries one out in
 * place, then lets Resolve remove waiting pairs until nothing more can go. Slots hold the rope
 * index plus 1, with 0 for empty, while the rope tables use the plain index. Pinned verdicts
 * change both the matching and the form of the canonical keys, so keys made before the first pin
 * must not be mixed with keys made after it.
 */
#include "tools/leveltools/StageRules.h"

#include <algorithm>
#include <map>

namespace LevelTools {

namespace {

std::vector<double> Lengths(const Stage& stage) {
    std::vector<double> out;
    for (const RopeSpec& rope : stage.Ropes) {
        out.push_back(rope.Length);
    }
    return out;
}

// Rods of both ends of every rope, -1 for a matched rope, in one pass.
struct EndTable {
    std::array<std::array<std::int8_t, 2>, Stage::MaxRopes> Rod;
    // Filled only for ropes still on the board, so check Rod for -1 before reading it.
    std::array<std::array<std::int8_t, 2>, Stage::MaxRopes> Level;

    explicit EndTable(const BoardState& s) {
        for (auto& e : Rod) {
            e = {-1, -1};
        }
        for (int r = 0; r < Stage::MaxRods; ++r) {
            for (int k = 0; k < s.Count[r]; ++k) {
                const int rope = s.Slot[r][k] - 1;
                // The first end found goes to entry 0. Rods and levels are scanned upwards, so
                // Rod[rope][0] is never above Rod[rope][1], and for a pair on one rod the lower
                // handle comes first.
                const int i = Rod[rope][0] < 0 ? 0 : 1;
                Rod[rope][i] = static_cast<std::int8_t>(r);
                Level[rope][i] = static_cast<std::int8_t>(k);
            }
        }
    }
};

// Keeps a span equal to the limit legal when rounding puts it a hair above.
constexpr double ReachEpsilon = 1e-9;

}  // namespace

StageRules::StageRules(const Stage& stage, ModelParams params)
    : m_rodCount(static_cast<int>(stage.Rods.size())),
      m_ropeCount(static_cast<int>(stage.Ropes.size())),
      m_rods(stage.Rods),
      m_lengths(Lengths(stage)),
      m_touch(stage.Rods, Lengths(stage), params) {
    // Ropes share a class only when their lengths are exactly equal. Lengths 4, 5, 4 give classes
    // 0, 1, 0 with members {0, 2} and {1}.
    std::map<double, int> classOf;
    for (int i = 0; i < m_ropeCount; ++i) {
        auto it = classOf.find(m_lengths[i]);
        if (it == classOf.end()) {
            it = classOf.emplace(m_lengths[i], static_cast<int>(m_classMembers.size())).first;
            m_classMembers.emplace_back();
        }
        m_class.push_back(it->second);
        m_classMembers[it->second].push_back(i);
    }
    for (int r = 0; r < m_rodCount; ++r) {
        const auto& stack = stage.Stacks[r];
        m_start.Count[r] = static_cast<std::uint8_t>(stack.size());
        for (std::size_t k = 0; k < stack.size(); ++k) {
            m_start.Slot[r][k] = static_cast<std::uint8_t>(stage.RopeIndex(stack[k]) + 1);
        }
    }
    // A template pair lies without a known fold source and does not wait.
}

void StageRules::LegalMoves(const BoardState& state, std::vector<Move>& out) const {
    out.clear();
    const EndTable ends(state);
    for (int s = 0; s < m_rodCount; ++s) {
        if (state.Count[s] == 0) {
            continue;
        }
        const int rope = state.Top(s);
        const int e0 = ends.Rod[rope][0];
        const int e1 = ends.Rod[rope][1];
        // The rod of the end that stays put. With ends on rods 2 and 5, lifting from 5 gives 2;
        // for a pair on s, the partner stays on s itself.
        const int other = e0 == e1 ? s : (e0 == s ? e1 : e0);
        // The move is judged by the span after landing: a length of 5 with a margin of 0.4 reaches
        // rods up to 4.6 away.
        const double limit = m_lengths[rope] - Params().ReachMargin + ReachEpsilon;
        for (int t = 0; t < m_rodCount; ++t) {
            if (t == s) {
                // Setting a handle back on its own rod is offered just for an idle pair alone on
                // the rod, where it starts the wait. In other cases it would not start a match.
                if (state.Count[s] == 2 && state.Slot[s][0] == state.Slot[s][1] && !state.IsWaiting(s)) {
                    out.push_back({static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(t)});
                }
                continue;
            }
            if (state.Count[t] > 2) {
                continue;
            }
            const double span = other == t ? 0.0 : Distance(m_rods[t], m_rods[other]);
            if (span <= limit) {
                out.push_back({static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(t)});
            }
        }
    }
}

// Searches the list from LegalMoves, so the two cannot disagree.
bool StageRules::IsLegal(const BoardState& state, Move move) const {
    std::vector<Move> moves;
    LegalMoves(state, moves);
    for (const Move& m : moves) {
        if (m == move) {
            return true;
        }
    }
    return false;
}

Verdict StageRules::PairState(const BoardState& state, int rope, int x) const {
    const EndTable ends(state);
    Verdict worst = Verdict::Free;
    for (int b = 0; b < m_ropeCount; ++b) {
        if (b == rope || ends.Rod[b][0] < 0) {
            continue;
        }
        const int b0 = ends.Rod[b][0];
        const int b1 = ends.Rod[b][1];
        // The fold source matters only for a rope with both ends on one rod. Otherwise NoRod is
        // used, the same value PinTouching stores.
        const int sb = b0 == b1 ? state.Fold[b] : TouchModel::NoRod;
        Verdict v = m_touch.PairVerdict(rope, x, state.Fold[rope], b, b0, b1, sb);
        // A pin overrides whatever the model says, but only for this exact arrangement, fold
        // sources included.
        if (!m_pinned.empty() &&
            m_pinned.contains(PinKey{rope, x, state.Fold[rope], b, std::min(b0, b1), std::max(b0, b1), sb})) {
            v = Verdict::Touching;
        }
        // Relies on the Verdict enumerators rising from free through uncertain to touching. With
        // no other rope on the board the result stays free.
        if (static_cast<int>(v) > static_cast<int>(worst)) {
            worst = v;
        }
    }
    return worst;
}

void StageRules::PinTouching(int rope, int x, int sx, int b, int b0, int b1, int sb) {
    // The ends are sorted and sb dropped for an unpaired rope, just as in the lookup in PairState;
    // a key built differently would not be found.
    m_pinned.insert(PinKey{rope, x, sx, b, std::min(b0, b1), std::max(b0, b1), b0 == b1 ? sb : TouchModel::NoRod});
}

bool StageRules::Blocked(const BoardState& state, int rope, int x, bool& hangs) const {
    const Verdict v = PairState(state, rope, x);
    // Set in both modes, so the outcome reports a doubtful verdict even when the pair is allowed
    // to go.
    hangs = v == Verdict::Uncertain;
    if (v == Verdict::Touching) {
        return true;
    }
    return v == Verdict::Uncertain && Params().Mode == TouchMode::Cons;
}

void StageRules::Resolve(BoardState& state, MoveOutcome& outcome) const {
    // Freeness only grows as ropes leave, so the order of the matches does not
    // change the fixed point.
    bool changed = true;
    // A removal can free a pair on a rod already passed, hence another full pass. If rod 1 waits
    // on the pair of rod 4, the first pass clears rod 4 and the second clears rod 1. Each repeat
    // has removed a rope, so the loop ends.
    while (changed) {
        changed = false;
        for (int x = 0; x < m_rodCount; ++x) {
            if (!state.IsWaiting(x)) {
                continue;
            }
            const int rope = state.Slot[x][0] - 1;
            bool hangs = false;
            const bool blocked = Blocked(state, rope, x, hangs);
            outcome.HangsOnUncertain = outcome.HangsOnUncertain || hangs;
            if (!blocked) {
                // A waiting rod holds the two ends of one rope and nothing else, so the whole rod
                // is emptied.
                state.Count[x] = 0;
                state.Slot[x] = {0, 0, 0};
                state.Waiting = static_cast<std::uint16_t>(state.Waiting & ~(1u << x));
                // The fold source goes with the rope; left behind, it would make otherwise equal
                // boards pack to different keys.
                state.Fold[rope] = BoardState::NoRod;
                ++outcome.Matched;
                changed = true;
            }
        }
    }
}

// Does not check the move: it must be legal for this state, with a handle on From and room on To.
MoveOutcome StageRules::Apply(BoardState& state, Move move) const {
    MoveOutcome outcome;
    const int s = move.From;
    const int t = move.To;
    const int rope = state.Top(s);
    // Lifting a handle ends its rod's wait.
    state.Waiting = static_cast<std::uint16_t>(state.Waiting & ~(1u << s));
    // The count drops first, so it then indexes the slot just vacated.
    --state.Count[s];
    state.Slot[s][state.Count[s]] = 0;
    // A third handle landing on a waiting pair ends that wait for good.
    state.Waiting = static_cast<std::uint16_t>(state.Waiting & ~(1u << t));
    state.Slot[t][state.Count[t]] = static_cast<std::uint8_t>(rope + 1);
    ++state.Count[t];
    // Taken before Resolve, which may empty the rod: a pair that matches at once still reports 2.
    outcome.LandingHeight = state.Count[t];
    int e0 = -1;
    int e1 = -1;
    state.Ends(rope, e0, e1);
    if (e0 == e1) {
        // A re-seat on the same rod keeps the earlier fold source, as the rope came from no other
        // rod.
        if (s != t) {
            state.Fold[rope] = static_cast<std::uint8_t>(s);
        }
    } else {
        state.Fold[rope] = BoardState::NoRod;
    }
    // The match check runs only on the rod the handle landed on.
    if (state.Count[t] == 2 && state.Slot[t][0] == state.Slot[t][1]) {
        state.Waiting = static_cast<std::uint16_t>(state.Waiting | (1u << t));
    }
    Resolve(state, outcome);
    // The wait bit of t was cleared above, so it is set here only if this move made the pair and
    // Resolve left it in place.
    outcome.ForcedWait = state.IsWaiting(t) && state.Slot[t][0] == rope + 1;
    return outcome;
}

int StageRules::RopeTermSum(const BoardState& state) const {
    const EndTable ends(state);
    int sum = 0;
    for (int rope = 0; rope < m_ropeCount; ++rope) {
        const int r0 = ends.Rod[rope][0];
        if (r0 < 0) {
            continue;
        }
        if (r0 != ends.Rod[rope][1]) {
            sum += 1;
        } else if (state.Count[r0] == 2) {
            // A waiting pair can go without a move of its own; an idle one needs a re-seat.
            sum += state.IsWaiting(r0) ? 0 : 1;
        } else {
            // Three handles: the pair at the bottom or split around another
            // handle needs one move of its own, a pair above another handle two.
            const int low = std::min(ends.Level[rope][0], ends.Level[rope][1]);
            // Levels 0 and 1 or 0 and 2 cost 1; levels 1 and 2 cost 2.
            sum += low == 0 ? 1 : 2;
        }
    }
    return sum;
}

int StageRules::Heuristic(const BoardState& state) const {
    const int sum = RopeTermSum(state);
    // Every rope left is a waiting pair, yet the board is not empty: they are blocked, and at
    // least one move is needed to change that.
    if (sum == 0 && !state.Solved()) {
        return 1;
    }
    return sum;
}

// Boards that differ only by swapping ropes of equal length get one key. Moves name rods, not
// ropes, so a move found on the relabelled board also fits the original.
StateKey StageRules::CanonicalKey(const BoardState& state) const {
    // A pinned verdict names one rope: ropes of equal length are no longer interchangeable.
    if (!m_pinned.empty()) {
        return Pack(state);
    }
    std::array<std::uint8_t, Stage::MaxRopes> map;
    map.fill(0xFF);
    std::array<std::uint8_t, Stage::MaxRopes> next{};
    BoardState out;
    out.Count = state.Count;
    out.Waiting = state.Waiting;
    for (int r = 0; r < m_rodCount; ++r) {
        for (int k = 0; k < state.Count[r]; ++k) {
            const int rope = state.Slot[r][k] - 1;
            if (map[rope] == 0xFF) {
                const int cls = m_class[rope];
                // Hands out the lowest unused index of the class. With members {0, 2}, if rope 2
                // is met first it becomes 0 and rope 0 becomes 2. The fold source moves along with
                // the label.
                map[rope] = static_cast<std::uint8_t>(m_classMembers[cls][next[cls]++]);
                out.Fold[map[rope]] = state.Fold[rope];
            }
            out.Slot[r][k] = static_cast<std::uint8_t>(map[rope] + 1);
        }
    }
    return Pack(out);
}

StateKey StageRules::Pack(const BoardState& state) {
    StateKey key;
    // Sixteen 4-bit fields fill a word, so field 17 lands in bits 4 to 7 of W[1]. Values above 15
    // would be cut off.
    auto put = [&key](int nibble, std::uint64_t value) { key.W[nibble / 16] |= (value & 0xFu) << ((nibble % 16) * 4); };
    for (int r = 0; r < Stage::MaxRods; ++r) {
        for (int k = 0; k < Stage::MaxStack; ++k) {
            put(r * Stage::MaxStack + k, k < state.Count[r] ? state.Slot[r][k] : 0);
        }
    }
    for (int i = 0; i < Stage::MaxRopes; ++i) {
        put(Stage::MaxRods * Stage::MaxStack + i, state.Fold[i]);
    }
    // The wait bits start at bit 32 of the third word, so slots and folds together must stay
    // within 40 fields.
    key.W[2] |= static_cast<std::uint64_t>(state.Waiting) << 32;
    return key;
}

BoardState StageRules::Unpack(const StateKey& key) {
    BoardState state;
    auto get = [&key](int nibble) {
        return static_cast<std::uint8_t>((key.W[nibble / 16] >> ((nibble % 16) * 4)) & 0xFu);
    };
    for (int r = 0; r < Stage::MaxRods; ++r) {
        for (int k = 0; k < Stage::MaxStack; ++k) {
            const std::uint8_t code = get(r * Stage::MaxStack + k);
            state.Slot[r][k] = code;
            // The count is the highest filled slot plus 1. This works because stacks have no gaps
            // and Pack writes 0 above the top.
            if (code != 0) {
                state.Count[r] = static_cast<std::uint8_t>(k + 1);
            }
        }
    }
    for (int i = 0; i < Stage::MaxRopes; ++i) {
        state.Fold[i] = get(Stage::MaxRods * Stage::MaxStack + i);
    }
    state.Waiting = static_cast<std::uint16_t>(key.W[2] >> 32);
    return state;
}

}  // namespace LevelTools
