/*
 * Turns a stage and its measures into strings: an aligned text for people, JSON for programs and
 * one comma-separated line for the level table. The functions keep no state and only append to a
 * local string. The text form leaves out or dashes figures that the search did not establish,
 * whereas the JSON form writes every key each time and leaves it to the reader to consult the
 * status and the flags. MeasuresJson embeds StageJson, and both measure forms share SolutionText
 * for the moves.
 */
#include "tools/leveltools/Report.h"

#include <cmath>

#include "tools/leveltools/StageText.h"

namespace LevelTools {

namespace {

// Keeps three decimals, so 2.34567 becomes 2.346.
std::string Num(double v) { return StageText::Number(std::round(v * 1000.0) / 1000.0); }

// A dash marks a figure that is not known, which keeps it distinct from a real zero.
std::string Opt(bool known, long long v) { return known ? std::to_string(v) : std::string("-"); }

}  // namespace

// Moves are separated by single spaces; an empty solution gives an empty string.
std::string Report::SolutionText(const std::vector<Move>& solution) {
    std::string out;
    for (std::size_t i = 0; i < solution.size(); ++i) {
        out += (i ? " " : "") + MoveText(solution[i]);
    }
    return out;
}

// Labels are padded to 15 characters so that the values line up; a new label has to keep that
// width.
std::string Report::MeasuresText(const Stage& stage, const Measures& m) {
    std::string out;
    out += "stage          " + stage.Name + "\n";
    out += "status         " + std::string(ModelStatusName(m.Status)) + "\n";
    out += "board          " + std::to_string(m.Rods) + " rods, " + std::to_string(m.Ropes) + " ropes, " +
           std::to_string(m.FreeSlots) + " free slots, " + std::to_string(m.Crossings) + " crossings\n";
    // The two kinds of search count different things, so the line shows only the counters of the
    // one that ran.
    if (m.Exhaustive) {
        out += "search         exhaustive, " + std::to_string(m.States) + " states, " + std::to_string(m.MoveCount) +
               " moves, " + std::to_string(m.DeadStates) + " without a win\n";
    } else {
        out += "search         A*, " + std::to_string(m.AStarExpansions) + " expansions, " +
               std::to_string(m.AStarStatesSeen) + " states seen\n";
    }
    // Everything below describes a solution, so a stage that is unsolvable or unknown ends after
    // the search line.
    if (m.Status != ModelStatus::ModelSolvable) {
        return out;
    }
    out += "d              " + std::to_string(m.D) + " (extra " + std::to_string(m.Extra) + ")\n";
    out += "solution       " + SolutionText(m.Solution) + "\n";
    // The number of solutions, the optimal first moves, the branching and the traps are shown only
    // after an exhaustive search.
    out += "solutions      " + (m.Exhaustive ? Num(m.Solutions) : std::string("-")) + "\n";
    out += "first moves    " + Opt(m.Exhaustive, m.FirstOptimal) + " of " + std::to_string(m.FirstMoves) + " optimal\n";
    out += "branching      " + (m.Exhaustive ? Num(m.Branching) : std::string("-")) + "\n";
    // Without an exhaustive search these three figures still get printed, but are marked as
    // belonging to the one solution that was found.
    const std::string along = m.Exhaustive ? "" : " (along the solution found)";
    out += "forced waits   " + std::to_string(m.ForcedWaits) + along + "\n";
    out += "backward moves " + std::to_string(m.BackwardMoves) + along + "\n";
    out += "depth needed   " + std::to_string(m.DepthNeeded) + along + "\n";
    out += "traps          " + Opt(m.Exhaustive, static_cast<long long>(m.Traps)) + "\n";
    out += "greedy         " + std::to_string(m.GreedyWins) + "/" + std::to_string(m.GreedyRuns) + " won";
    // A mean over won runs has no meaning when there are none, so it is left out.
    if (m.GreedyWins > 0) {
        out += ", " + Num(m.GreedyMeanMoves) + " moves on average";
    }
    out += "\n";
    // The line is absent when the check did not run, so a missing line is not the same as "no".
    if (m.RobustChecked) {
        out += "robust         " + std::string(m.Robust ? "yes" : "no") + " (d per variant:";
        for (const int d : m.VariantD) {
            // A negative d stands for a variant without a figure and is shown as a dash.
            out += " " + (d < 0 ? std::string("-") : std::to_string(d));
        }
        out += ")\n";
    }
    out += "score          " + Num(m.Score) + "\n";
    return out;
}

std::string Report::FiguresLine(int stageNumber, const Measures& m) {
    // The share of greedy runs won, as a fraction: 7 of 20 gives 0.35. The cast prevents integer
    // division, and zero runs give 0 instead of a division by zero.
    const double greedy = m.GreedyRuns ? static_cast<double>(m.GreedyWins) / m.GreedyRuns : 0.0;
    // The fields have no labels, so their order is the format; a change here must be matched by
    // whatever reads the line.
    return std::to_string(stageNumber) + "," + std::to_string(m.D) + "," + std::to_string(m.Extra) + "," +
           std::to_string(m.Ropes) + "," + std::to_string(m.Crossings) + "," + std::to_string(m.ForcedWaits) + "," +
           std::to_string(m.BackwardMoves) + "," + Num(greedy) + "," + Num(m.Score);
}

// Returns the text with its surrounding quotes, so callers must not add their own.
std::string Report::JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            // Quotes and backslashes would end or distort the string, so each gets a backslash in
            // front.
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Report::StageJson(const Stage& stage) {
    std::string out = "{\"name\":" + JsonString(stage.Name) + ",\"origin\":" + JsonString(stage.Origin) + ",\"rods\":[";
    for (std::size_t i = 0; i < stage.Rods.size(); ++i) {
        // The explicit std::string makes this a string concatenation; two plain literals cannot be
        // added. The comma goes before each item but the first, so none trails.
        out += (i ? "," : "") + std::string("[") + StageText::Number(stage.Rods[i].X) + "," +
               StageText::Number(stage.Rods[i].Z) + "]";
    }
    out += "],\"ropes\":[";
    for (std::size_t i = 0; i < stage.Ropes.size(); ++i) {
        const RopeSpec& r = stage.Ropes[i];
        // The colour is written without escaping, which suits the three letters that Validate
        // accepts.
        out += (i ? "," : "") + std::string("{\"id\":") + std::to_string(r.Id) + ",\"colour\":\"" +
               std::string(1, r.Colour) + "\",\"length\":" + StageText::Number(r.Length) + "}";
    }
    out += "],\"stacks\":[";
    for (std::size_t i = 0; i < stage.Stacks.size(); ++i) {
        out += (i ? ",[" : "[");
        for (std::size_t k = 0; k < stage.Stacks[i].size(); ++k) {
            // Stacks list rope ids, bottom first, and refer to the "id" fields above rather than
            // to positions in the array.
            out += (k ? "," : "") + std::to_string(stage.Stacks[i][k]);
        }
        out += "]";
    }
    return out + "]}";
}

// Keys do not depend on the status, so readers must look at "status", "exhaustive" and
// "robust_checked" before using the figures that hang on them.
std::string Report::MeasuresJson(const Stage& stage, const Measures& m) {
    std::string out = "{\"stage\":" + StageJson(stage);
    out += ",\"status\":\"" + std::string(ModelStatusName(m.Status)) + "\"";
    out += ",\"rods\":" + std::to_string(m.Rods) + ",\"ropes\":" + std::to_string(m.Ropes) +
           ",\"free_slots\":" + std::to_string(m.FreeSlots) + ",\"crossings\":" + std::to_string(m.Crossings);
    out += ",\"exhaustive\":" + std::string(m.Exhaustive ? "true" : "false");
    out += ",\"states\":" + std::to_string(m.States) + ",\"moves\":" + std::to_string(m.MoveCount) +
           ",\"dead_states\":" + std::to_string(m.DeadStates);
    out += ",\"astar_expansions\":" + std::to_string(m.AStarExpansions) +
           ",\"astar_states_seen\":" + std::to_string(m.AStarStatesSeen);
    out += ",\"d\":" + std::to_string(m.D) + ",\"extra\":" + std::to_string(m.Extra);
    out += ",\"solution\":" + JsonString(SolutionText(m.Solution));
    out += ",\"solutions\":" + Num(m.Solutions) + ",\"first_moves\":" + std::to_string(m.FirstMoves) +
           ",\"first_optimal\":" + std::to_string(m.FirstOptimal) + ",\"branching\":" + Num(m.Branching);
    out += ",\"forced_waits\":" + std::to_string(m.ForcedWaits) +
           ",\"backward_moves\":" + std::to_string(m.BackwardMoves) +
           ",\"depth_needed\":" + std::to_string(m.DepthNeeded) + ",\"traps\":" + std::to_string(m.Traps);
    out += ",\"greedy_runs\":" + std::to_string(m.GreedyRuns) + ",\"greedy_wins\":" + std::to_string(m.GreedyWins);
    out += ",\"robust_checked\":" + std::string(m.RobustChecked ? "true" : "false") +
           ",\"robust\":" + std::string(m.Robust ? "true" : "false") + ",\"variant_d\":[";
    for (std::size_t i = 0; i < m.VariantD.size(); ++i) {
        // Negative values are written as they are here, unlike the dash in the text form.
        out += (i ? "," : "") + std::to_string(m.VariantD[i]);
    }
    out += "],\"score\":" + Num(m.Score) + "}";
    return out;
}

}  // namespace LevelTools
