#include "tools/leveltools/AStarSearch.h"

#include <algorithm>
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

AStarSearch::Result AStarSearch::Run(const StageRules& rules, std::size_t maxExpansions) {
    return Run(rules, rules.Start(), maxExpansions);
}

AStarSearch::Result AStarSearch::Run(const StageRules& rules, const BoardState& start, std::size_t maxExpansions) {
    Result result;
    KeyIndex index;
    std::vector<std::uint32_t> g;
    std::vector<std::uint32_t> parent;
    std::vector<Move> via;
    std::vector<std::uint8_t> closed;
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, OpenLater> open;
    std::uint64_t order = 0;

    bool inserted = false;
    index.Insert(rules.CanonicalKey(start), inserted);
    g.push_back(0);
    parent.push_back(KeyIndex::None);
    via.push_back({});
    closed.push_back(0);
    open.push({static_cast<std::uint32_t>(rules.Heuristic(start)), static_cast<std::uint32_t>(rules.Heuristic(start)),
               order++, 0});

    std::vector<Move> moves;
    while (!open.empty()) {
        const OpenEntry top = open.top();
        open.pop();
        if (closed[top.Id] || top.F != g[top.Id] + top.H) {
            continue;
        }
        const BoardState state = StageRules::Unpack(index.Key(top.Id));
        if (state.Solved()) {
            for (std::uint32_t u = top.Id; parent[u] != KeyIndex::None; u = parent[u]) {
                result.Solution.push_back(via[u]);
            }
            std::reverse(result.Solution.begin(), result.Solution.end());
            result.Outcome = Status::Found;
            result.StatesSeen = index.Size();
            return result;
        }
        if (result.Expansions >= maxExpansions) {
            result.Outcome = Status::GaveUp;
            result.StatesSeen = index.Size();
            return result;
        }
        closed[top.Id] = 1;
        ++result.Expansions;
        rules.LegalMoves(state, moves);
        for (const Move& move : moves) {
            BoardState next = state;
            rules.Apply(next, move);
            const std::uint32_t id = index.Insert(rules.CanonicalKey(next), inserted);
            const std::uint32_t cost = g[top.Id] + 1;
            if (inserted) {
                g.push_back(cost);
                parent.push_back(top.Id);
                via.push_back(move);
                closed.push_back(0);
            } else if (cost < g[id]) {
                // Only an inconsistent bound reopens a node; kept for safety.
                g[id] = cost;
                parent[id] = top.Id;
                via[id] = move;
                closed[id] = 0;
            } else {
                continue;
            }
            const auto h = static_cast<std::uint32_t>(rules.Heuristic(next));
            open.push({cost + h, h, order++, id});
        }
    }
    result.Outcome = Status::Exhausted;
    result.StatesSeen = index.Size();
    return result;
}

}  // namespace LevelTools
