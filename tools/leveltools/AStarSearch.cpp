/*
 * Finds a shortest solution by A* over canonical board states, in one go or in slices. Run builds
 * a Stepper and asks it for one practically unlimited slice, so both ways go through the same
 * loop. A state is known by its id in the key index, and its cost, parent, move and closed flag
 * sit in parallel vectors under that id. Queue entries are never changed in place: a better path
 * pushes a new entry, and the outdated one is dropped when it surfaces.
 */
#include "tools/leveltools/AStarSearch.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "tools/leveltools/KeyIndex.h"

namespace LevelTools {

namespace {

struct OpenEntry {
    std::uint32_t F;
    std::uint32_t H;
    std::uint64_t Order;
    std::uint32_t Id;
};

// priority_queue keeps the greatest element on top, so the comparison is turned round to bring up
// the smallest F. With equal F, an entry with H 2 comes out before one with H 3.
struct OpenLater {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const {
        if (a.F != b.F) {
            return a.F > b.F;
        }
        if (a.H != b.H) {
            return a.H > b.H;
        }
        return a.Order > b.Order;
    }
};

}  // namespace

// Everything the search keeps between slices.
struct AStarSearch::Stepper::Open {
    // G, Parent, Via and Closed must each grow by one whenever Index gains a key, or ids stop
    // matching their entries.
    KeyIndex Index;
    std::vector<std::uint32_t> G;
    std::vector<std::uint32_t> Parent;
    std::vector<Move> Via;
    std::vector<std::uint8_t> Closed;
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, OpenLater> Queue;
    std::uint64_t Order = 0;
    std::vector<Move> Moves;
};

AStarSearch::Result AStarSearch::Run(const StageRules& rules, std::size_t maxExpansions) {
    return Run(rules, rules.Start(), maxExpansions);
}

AStarSearch::Result AStarSearch::Run(const StageRules& rules, const BoardState& start, std::size_t maxExpansions) {
    Stepper search(rules, start, maxExpansions);
    search.Step(std::numeric_limits<std::size_t>::max());
    return search.Outcome();
}

AStarSearch::Stepper::Stepper(const StageRules& rules, const BoardState& start, std::size_t maxExpansions)
    : m_rules(rules), m_maxExpansions(maxExpansions), m_open(std::make_unique<Open>()) {
    Open& o = *m_open;
    bool inserted = false;
    o.Index.Insert(rules.CanonicalKey(start), inserted);
    o.G.push_back(0);
    // The start is the only node without a parent, which is what ends the walk back along a
    // solution.
    o.Parent.push_back(KeyIndex::None);
    o.Via.push_back({});
    o.Closed.push_back(0);
    o.Queue.push({static_cast<std::uint32_t>(rules.Heuristic(start)),
                  static_cast<std::uint32_t>(rules.Heuristic(start)), o.Order++, 0});
}

// Defined here because unique_ptr needs the complete Open type to delete it.
AStarSearch::Stepper::~Stepper() = default;

bool AStarSearch::Stepper::Step(std::size_t expansions) {
    if (m_done) {
        return true;
    }
    Open& o = *m_open;
    Result& result = m_result;
    const auto finish = [&](Status outcome) {
        result.Outcome = outcome;
        // Must be read before the reset below, which frees the index.
        result.StatesSeen = o.Index.Size();
        m_done = true;
        m_open.reset();
        return true;
    };
    bool inserted = false;
    for (std::size_t done = 0; done < expansions;) {
        if (o.Queue.empty()) {
            return finish(Status::Exhausted);
        }
        const OpenEntry top = o.Queue.top();
        o.Queue.pop();
        // Skips entries overtaken by a cheaper path. An entry with F 8 and H 3 was pushed at cost
        // 5; once G drops to 4, 8 no longer equals 7. Skipping does not use up the slice.
        if (o.Closed[top.Id] || top.F != o.G[top.Id] + top.H) {
            continue;
        }
        const BoardState state = StageRules::Unpack(o.Index.Key(top.Id));
        // Testing for a win on removal, not on discovery, is what makes the solution shortest. It
        // also precedes the budget test, so a won state on top still counts when the budget is
        // spent.
        if (state.Solved()) {
            for (std::uint32_t u = top.Id; o.Parent[u] != KeyIndex::None; u = o.Parent[u]) {
                result.Solution.push_back(o.Via[u]);
            }
            std::reverse(result.Solution.begin(), result.Solution.end());
            return finish(Status::Found);
        }
        if (result.Expansions >= m_maxExpansions) {
            return finish(Status::GaveUp);
        }
        o.Closed[top.Id] = 1;
        ++result.Expansions;
        ++done;
        m_rules.LegalMoves(state, o.Moves);
        for (const Move& move : o.Moves) {
            BoardState next = state;
            m_rules.Apply(next, move);
            const std::uint32_t id = o.Index.Insert(m_rules.CanonicalKey(next), inserted);
            const std::uint32_t cost = o.G[top.Id] + 1;
            if (inserted) {
                o.G.push_back(cost);
                o.Parent.push_back(top.Id);
                o.Via.push_back(move);
                o.Closed.push_back(0);
            } else if (cost < o.G[id]) {
                // Only an inconsistent bound reopens a node; kept for safety.
                o.G[id] = cost;
                o.Parent[id] = top.Id;
                o.Via[id] = move;
                o.Closed[id] = 0;
            } else {
                continue;
            }
            const auto h = static_cast<std::uint32_t>(m_rules.Heuristic(next));
            o.Queue.push({cost + h, h, o.Order++, id});
        }
    }
    return false;
}

}  // namespace LevelTools
