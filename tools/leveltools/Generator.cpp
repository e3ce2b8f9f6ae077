#include "tools/leveltools/Generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "tools/leveltools/AStarSearch.h"
#include "tools/leveltools/Readability.h"
#include "tools/leveltools/Rng.h"
#include "tools/leveltools/StageRules.h"

namespace LevelTools {

namespace {

constexpr double PitchX = 2.2;
constexpr double PitchZ = 2.6;
constexpr double GrazeDistance = 0.45;

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Ends of each rope (rope index) in a stage, -1 when missing.
std::vector<std::pair<int, int>> RopeRods(const Stage& stage)
{
    std::vector<std::pair<int, int>> out(stage.Ropes.size(), {-1, -1});
    for (std::size_t r = 0; r < stage.Stacks.size(); ++r) {
        for (const int id : stage.Stacks[r]) {
            auto& e = out[stage.RopeIndex(id)];
            (e.first < 0 ? e.first : e.second) = static_cast<int>(r);
        }
    }
    return out;
}

// Lengths follow the spans; false when a rope spans too far or not at all.
bool FitLengths(Stage& stage, double maxSpan)
{
    const auto ends = RopeRods(stage);
    for (std::size_t i = 0; i < stage.Ropes.size(); ++i) {
        if (ends[i].first == ends[i].second) {
            return false;
        }
        const double span = Distance(stage.Rods[ends[i].first], stage.Rods[ends[i].second]);
        if (span > maxSpan + 1e-9) {
            return false;
        }
        stage.Ropes[i].Length = Generator::QuantisedLength(span);
    }
    return true;
}

bool Colour(Stage& stage, Rng& rng)
{
    const std::size_t n = stage.Ropes.size();
    std::vector<std::set<int>> apart(n);
    for (const Crossing& c : Readability::Crossings(stage)) {
        apart[c.RopeA].insert(c.RopeB);
        apart[c.RopeB].insert(c.RopeA);
    }
    for (const auto& s : stage.Stacks) {
        for (std::size_t k = 1; k < s.size(); ++k) {
            const int a = stage.RopeIndex(s[k - 1]);
            const int b = stage.RopeIndex(s[k]);
            if (a != b) {
                apart[a].insert(b);
                apart[b].insert(a);
            }
        }
    }
    std::vector<std::vector<char>> order(n);
    for (auto& o : order) {
        o = {'R', 'B', 'Y'};
        rng.Shuffle(o);
    }
    std::vector<int> choice(n, -1);
    std::size_t i = 0;
    while (i < n) {
        ++choice[i];
        if (choice[i] >= 3) {
            choice[i] = -1;
            if (i == 0) {
                return false;
            }
            --i;
            continue;
        }
        const char c = order[i][choice[i]];
        bool ok = true;
        for (const int j : apart[i]) {
            if (j < static_cast<int>(i) && order[j][choice[j]] == c) {
                ok = false;
                break;
            }
        }
        if (ok) {
            ++i;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        stage.Ropes[k].Colour = order[k][choice[k]];
    }
    return true;
}

// Empty when the stage passes every check short of the climb's, else the reason.
std::string Vet(const Stage& stage, const GeneratorOptions& options, std::vector<Move>* solution)
{
    if (!stage.Validate().empty()) {
        return "invalid";
    }
    const std::vector<Finding> findings = Readability::Check(stage, options.Params);
    if (!findings.empty()) {
        return findings.front().Rule;
    }
    const int crossings = static_cast<int>(Readability::Crossings(stage).size());
    if (crossings < options.MinCrossings || crossings > options.MaxCrossings) {
        return "crossing-band";
    }
    const StageRules rules(stage, options.Params);
    const AStarSearch::Result r = AStarSearch::Run(rules, options.MaxExpansions);
    if (r.Outcome == AStarSearch::Status::Exhausted) {
        return "model-unsolvable";
    }
    if (r.Outcome == AStarSearch::Status::GaveUp) {
        return "unknown";
    }
    if (!Readability::CheckSolution(stage, options.Params, r.Solution).empty()) {
        return "fold-margin";
    }
    if (solution) {
        *solution = r.Solution;
    }
    return {};
}

void Mutate(Stage& stage, const GeneratorOptions& options, Rng& rng)
{
    const int rods = static_cast<int>(stage.Rods.size());
    switch (rng.Below(3)) {
    case 0: {
        std::vector<int> tall;
        for (int r = 0; r < rods; ++r) {
            if (stage.Stacks[r].size() >= 2) {
                tall.push_back(r);
            }
        }
        if (!tall.empty()) {
            rng.Shuffle(stage.Stacks[tall[rng.Below(static_cast<std::uint32_t>(tall.size()))]]);
        }
        break;
    }
    case 1: {
        std::vector<std::pair<int, int>> handles;
        for (int r = 0; r < rods; ++r) {
            for (std::size_t k = 0; k < stage.Stacks[r].size(); ++k) {
                handles.push_back({r, static_cast<int>(k)});
            }
        }
        const auto a = handles[rng.Below(static_cast<std::uint32_t>(handles.size()))];
        const auto b = handles[rng.Below(static_cast<std::uint32_t>(handles.size()))];
        if (a.first != b.first) {
            std::swap(stage.Stacks[a.first][a.second], stage.Stacks[b.first][b.second]);
        }
        break;
    }
    default: {
        std::vector<std::pair<int, int>> handles;
        for (int r = 0; r < rods; ++r) {
            for (std::size_t k = 0; k < stage.Stacks[r].size(); ++k) {
                handles.push_back({r, static_cast<int>(k)});
            }
        }
        const auto from = handles[rng.Below(static_cast<std::uint32_t>(handles.size()))];
        std::vector<int> targets;
        for (int r = 0; r < rods; ++r) {
            if (r != from.first && static_cast<int>(stage.Stacks[r].size()) < options.MaxStack) {
                targets.push_back(r);
            }
        }
        if (targets.empty()) {
            break;
        }
        const int to = targets[rng.Below(static_cast<std::uint32_t>(targets.size()))];
        const int id = stage.Stacks[from.first][from.second];
        stage.Stacks[from.first].erase(stage.Stacks[from.first].begin() + from.second);
        auto& target = stage.Stacks[to];
        target.insert(target.begin() + rng.Below(static_cast<std::uint32_t>(target.size() + 1)), id);
        break;
    }
    }
}

}  // namespace

std::string Generator::RecipeName(const GeneratorOptions& options)
{
    return std::string(Version) + "-" + options.Layout + "-r" + std::to_string(options.Ropes) + "-s" +
           std::to_string(options.Seed);
}

double Generator::QuantisedLength(double span)
{
    return std::ceil(1.2 * span / 0.25 - 1e-9) * 0.25;
}

bool Generator::LayoutRods(const std::string& layout, std::vector<Vec2>& rods, std::string& error)
{
    rods.clear();
    bool staggered = false;
    std::string rest;
    if (layout.rfind("st", 0) == 0) {
        staggered = true;
        rest = layout.substr(2);
    } else if (layout.rfind("g", 0) == 0) {
        rest = layout.substr(1);
    } else {
        error = "layout \"" + layout + "\" must be gCxR or stCxR (columns x rows)";
        return false;
    }
    const std::size_t x = rest.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= rest.size() || x > 1 || rest.size() - x - 1 > 1 ||
        !std::isdigit(static_cast<unsigned char>(rest[0])) || !std::isdigit(static_cast<unsigned char>(rest[x + 1]))) {
        error = "layout \"" + layout + "\" must be gCxR or stCxR with one-digit C and R";
        return false;
    }
    const int cols = rest[0] - '0';
    const int rowsCount = rest[x + 1] - '0';
    if (cols < 1 || rowsCount < 1 || cols * rowsCount > Stage::MaxRods || cols * rowsCount < 2) {
        error = "layout \"" + layout + "\" needs 2 to " + std::to_string(Stage::MaxRods) + " rods";
        return false;
    }
    for (int r = 0; r < rowsCount; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double shift = staggered && (r % 2 == 1) ? PitchX / 2.0 : 0.0;
            rods.push_back({Round3(c * PitchX + shift), Round3(r * PitchZ)});
        }
    }
    return true;
}

GeneratorResult Generator::Generate(const GeneratorOptions& options)
{
    GeneratorResult result;
    std::vector<Vec2> rods;
    if (!LayoutRods(options.Layout, rods, result.Error)) {
        return result;
    }
    const int rodCount = static_cast<int>(rods.size());
    if (options.Ropes < 1 || options.Ropes > Stage::MaxRopes || 2 * options.Ropes > options.MaxStack * rodCount) {
        result.Error = std::to_string(options.Ropes) + " ropes do not fit on " + std::to_string(rodCount) +
                       " rods of " + std::to_string(options.MaxStack) + " slots";
        return result;
    }
    const std::string name = RecipeName(options);
    Rng rng(Rng::SeedFromText(name));

    std::vector<std::pair<int, int>> eligible;
    for (int a = 0; a < rodCount; ++a) {
        for (int b = a + 1; b < rodCount; ++b) {
            if (Distance(rods[a], rods[b]) > options.MaxSpan + 1e-9) {
                continue;
            }
            bool grazes = false;
            for (int g = 0; g < rodCount; ++g) {
                if (g != a && g != b && PointSegmentDistance(rods[g], rods[a], rods[b]) < GrazeDistance) {
                    grazes = true;
                }
            }
            if (!grazes) {
                eligible.push_back({a, b});
            }
        }
    }

    std::optional<Stage> found;
    for (int attempt = 1; attempt <= options.MaxAttempts && !found; ++attempt) {
        result.Attempts = attempt;
        Stage stage;
        stage.Name = name;
        stage.Origin = std::string(Version) + " 1 " + name;
        stage.Rods = rods;
        stage.Stacks.assign(rodCount, {});
        std::vector<int> held(rodCount, 0);
        std::set<std::pair<int, int>> used;
        bool dealt = true;
        for (int k = 0; k < options.Ropes; ++k) {
            std::vector<std::pair<int, int>> open;
            for (const auto& p : eligible) {
                if (used.count(p) == 0 && held[p.first] < options.MaxStack && held[p.second] < options.MaxStack) {
                    open.push_back(p);
                }
            }
            if (open.empty()) {
                dealt = false;
                break;
            }
            const auto p = open[rng.Below(static_cast<std::uint32_t>(open.size()))];
            used.insert(p);
            ++held[p.first];
            ++held[p.second];
            stage.Ropes.push_back({k + 1, 'R', QuantisedLength(Distance(rods[p.first], rods[p.second]))});
            stage.Stacks[p.first].push_back(k + 1);
            stage.Stacks[p.second].push_back(k + 1);
        }
        if (!dealt) {
            ++result.Rejections["deal"];
            continue;
        }
        for (auto& s : stage.Stacks) {
            rng.Shuffle(s);
        }
        if (!Colour(stage, rng)) {
            ++result.Rejections["colouring"];
            continue;
        }
        const std::string reason = Vet(stage, options, nullptr);
        if (!reason.empty()) {
            ++result.Rejections[reason];
            continue;
        }
        found = stage;
    }
    if (!found) {
        result.Error = "no stage passed in " + std::to_string(options.MaxAttempts) + " attempts";
        return result;
    }

    MeasureOptions measure;
    measure.Params = options.Params;
    measure.MaxStates = options.MaxStates;
    measure.MaxExpansions = options.MaxExpansions;
    measure.Robustness = options.ClimbSteps > 0 && options.ClimbNeedsRobust;
    Stage current = *found;
    Measures figures = StageMeasures::Measure(current, measure);
    for (int step = 0; step < options.ClimbSteps; ++step) {
        Stage candidate = current;
        Mutate(candidate, options, rng);
        if (!FitLengths(candidate, options.MaxSpan) || !Colour(candidate, rng)) {
            continue;
        }
        if (!Vet(candidate, options, nullptr).empty()) {
            continue;
        }
        const Measures m = StageMeasures::Measure(candidate, measure);
        if (m.Status != ModelStatus::ModelSolvable || (measure.Robustness && !m.Robust) || m.Score < figures.Score) {
            continue;
        }
        current = candidate;
        figures = m;
        ++result.ClimbAccepted;
    }
    result.Value = current;
    result.Figures = figures;
    return result;
}

}  // namespace LevelTools
