/*
 * Deals random stages on a named rod layout until one passes every check, then can improve it by
 * hill climbing. Generate turns the layout text into rods, seeds the random stream from the recipe
 * name, and in each attempt places ropes, shuffles stacks, colours and vets. During the climb
 * Mutate moves handles, after which FitLengths and Colour must run before Vet, because lengths and
 * colours depend on where the ends lie. One Rng serves the whole run, so adding, dropping or
 * reordering a draw changes what a recipe yields.
 */
#include "tools/leveltools/Generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "tools/leveltools/AStarSearch.h"
#include "tools/leveltools/Readability.h"
#include "tools/leveltools/Rng.h"
#include "tools/leveltools/StageRules.h"
#include "tools/leveltools/TouchModel.h"

namespace LevelTools {

namespace {

constexpr double PitchX = 2.2;
constexpr double PitchZ = 2.6;
// A pair of rods is not used for a rope when a third rod lies closer than this to the line between
// them.
constexpr double GrazeDistance = 0.45;

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Ends of each rope (rope index) in a stage, -1 when missing.
std::vector<std::pair<int, int>> RopeRods(const Stage& stage) {
    std::vector<std::pair<int, int>> out(stage.Ropes.size(), {-1, -1});
    for (std::size_t r = 0; r < stage.Stacks.size(); ++r) {
        for (const int id : stage.Stacks[r]) {
            // The first handle met fills first and the next fills second. Rods are visited in
            // rising order, so first is never the higher of the two.
            auto& e = out[stage.RopeIndex(id)];
            (e.first < 0 ? e.first : e.second) = static_cast<int>(r);
        }
    }
    return out;
}

// A rope's length for its span: the fixed rule, or the stage's own slack (factor per rope).
double LengthFor(double span, double factor) {
    if (factor <= 0.0) {
        return Generator::QuantisedLength(span);
    }
    // The length goes to the nearest 0.05 but never below the span plus 0.3, rounded up. Span 2.2
    // with factor 1.1 gives 2.42, rounded to 2.40; the floor is 2.50, so 2.50 wins. The 1e-9 stops
    // rounding noise from lifting an exact multiple by a whole step.
    const double l = std::round(span * factor / 0.05) * 0.05;
    return Round3(std::max(l, std::ceil((span + 0.3) / 0.05 - 1e-9) * 0.05));
}

// Lengths follow the spans; false when a rope spans too far or not at all.
bool FitLengths(Stage& stage, double maxSpan, const std::vector<double>& factors) {
    const auto ends = RopeRods(stage);
    for (std::size_t i = 0; i < stage.Ropes.size(); ++i) {
        // Mutate can bring both ends of a rope onto one rod; such a candidate is refused here.
        if (ends[i].first == ends[i].second) {
            return false;
        }
        const double span = Distance(stage.Rods[ends[i].first], stage.Rods[ends[i].second]);
        if (span > maxSpan + 1e-9) {
            return false;
        }
        stage.Ropes[i].Length = LengthFor(span, factors.empty() ? 0.0 : factors[i]);
    }
    return true;
}

// Gives ropes one of three colours so that ropes which cross, or lie next to each other on a rod,
// differ. It backtracks: a rope that runs out of letters sends the search back to the one before
// it. False means that no colouring exists, and the stage's colours are then left as they were.
bool Colour(Stage& stage, Rng& rng) {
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
        // Each rope gets its own order of letters; with a shared order the first letter would be
        // favoured throughout.
        rng.Shuffle(o);
    }
    std::vector<int> choice(n, -1);
    std::size_t i = 0;
    while (i < n) {
        // From -1 this tries the first letter; after a step back it moves on to the next letter
        // not yet tried for this rope.
        ++choice[i];
        if (choice[i] >= 3) {
            // Cleared so that the rope starts again from its first letter when the search returns
            // to it.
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
            // Only earlier ropes hold a letter. Later ones stand at -1, so the index test must
            // come first to keep choice[j] from reaching outside the order.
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
std::string Vet(const Stage& stage, const GeneratorOptions& options, std::vector<Move>* solution) {
    // Each refusal returns a short reason, which Generate uses as the key of its rejection counts.
    // Only the first failed check is reported, so a stage is counted once.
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
    // A minimum of zero skips the count, and with it the building of a touch model.
    if (options.MinBlocking > 0 && Generator::BlockingCrossings(stage, options.Params) < options.MinBlocking) {
        return "blocking";
    }
    // The search can cost up to MaxExpansions expansions, so it runs only for stages that passed
    // the geometric checks.
    const StageRules rules(stage, options.Params);
    const AStarSearch::Result r = AStarSearch::Run(rules, options.MaxExpansions);
    // Exhausted proves that the model has no solution, while GaveUp leaves the question open. Both
    // refuse the stage but are counted apart.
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

// Makes one random edit in place: reshuffles a stack, swaps two handles between rods, or moves one
// handle to another rod. Handles are neither made nor lost. Lengths and colours are not updated,
// and some draws leave the stage as it was.
void Mutate(Stage& stage, const GeneratorOptions& options, Rng& rng) {
    const int rods = static_cast<int>(stage.Rods.size());
    switch (rng.Below(3)) {
        case 0: {
            std::vector<int> tall;
            for (int r = 0; r < rods; ++r) {
                // A stack of fewer than two handles has no other order.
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
            // The list cannot be empty, because Generate refuses to deal fewer than one rope and
            // no edit removes a handle.
            const auto a = handles[rng.Below(static_cast<std::uint32_t>(handles.size()))];
            const auto b = handles[rng.Below(static_cast<std::uint32_t>(handles.size()))];
            // Two handles picked from the same rod are left alone; order within a rod is the
            // business of the first case.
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
                // Full rods are left out, so a move never takes a stack over MaxStack.
                if (r != from.first && static_cast<int>(stage.Stacks[r].size()) < options.MaxStack) {
                    targets.push_back(r);
                }
            }
            if (targets.empty()) {
                break;
            }
            const int to = targets[rng.Below(static_cast<std::uint32_t>(targets.size()))];
            // The id must be copied before the erase, which shifts the handles above it down.
            const int id = stage.Stacks[from.first][from.second];
            stage.Stacks[from.first].erase(stage.Stacks[from.first].begin() + from.second);
            auto& target = stage.Stacks[to];
            // The extra one allows landing on top as well: a stack of 3 has 4 places to insert.
            target.insert(target.begin() + rng.Below(static_cast<std::uint32_t>(target.size() + 1)), id);
            break;
        }
    }
}

}  // namespace

// Builds the name that also seeds the random stream, so a change in its format changes every stage
// dealt. Layout g3x3 with 5 ropes and seed 7 ends in "-g3x3-r5-s7", and optional parts are added
// only when in use, which keeps plain names unchanged.
std::string Generator::RecipeName(const GeneratorOptions& options) {
    std::string name = std::string(Version) + "-" + options.Layout + "-r" + std::to_string(options.Ropes) + "-s" +
                       std::to_string(options.Seed);
    // Options that change what is dealt are part of the recipe.
    if (options.SlackMax > 0.0) {
        char b[48];
        std::snprintf(b, sizeof b, "-k%.2f-%.2f", options.SlackMin, options.SlackMax);
        name += b;
    }
    if (options.MinBlocking > 0) {
        name += "-b" + std::to_string(options.MinBlocking);
    }
    if (options.CrossBias > 0.0) {
        char b[24];
        std::snprintf(b, sizeof b, "-x%.2f", options.CrossBias);
        name += b;
    }
    return name;
}

double Generator::QuantisedLength(double span) { return std::ceil(1.2 * span / 0.25 - 1e-9) * 0.25; }

// Counts crossings in which at least one rope holds the other by the touch model. It reads the
// ropes' current lengths, so these must be fitted first.
int Generator::BlockingCrossings(const Stage& stage, const ModelParams& params) {
    const auto ends = RopeRods(stage);
    std::vector<double> lengths;
    for (const RopeSpec& r : stage.Ropes) {
        lengths.push_back(r.Length);
    }
    const TouchModel touch(stage.Rods, lengths, params);
    // One rope holds another only if the verdict is Touching with the first rope's rods given in
    // both orders; a single touching order is not enough.
    auto holds = [&](int a, int b) {
        const auto [a0, a1] = ends[a];
        const auto [b0, b1] = ends[b];
        return touch.PairVerdict(a, a0, a1, b, b0, b1, TouchModel::NoRod) == Verdict::Touching &&
               touch.PairVerdict(a, a1, a0, b, b0, b1, TouchModel::NoRod) == Verdict::Touching;
    };
    int n = 0;
    for (const Crossing& c : Readability::Crossings(stage)) {
        // The roles are tried both ways, yet a crossing counts once even when each rope holds the
        // other.
        if (holds(c.RopeA, c.RopeB) || holds(c.RopeB, c.RopeA)) {
            ++n;
        }
    }
    return n;
}

bool Generator::LayoutRods(const std::string& layout, std::vector<Vec2>& rods, std::string& error) {
    rods.clear();
    constexpr double Pi = 3.14159265358979323846;
    std::size_t letters = 0;
    // Splits the text into a kind and a size: "ringc8" becomes "ringc" and "8", and "g3x3" becomes
    // "g" and "3x3".
    while (letters < layout.size() && std::isalpha(static_cast<unsigned char>(layout[letters])) &&
           layout[letters] != 'x') {
        ++letters;
    }
    const std::string kind = layout.substr(0, letters);
    const std::string rest = layout.substr(letters);
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // Sizes are single digits, so "g3x10" matches neither form and ends at the general error
    // below.
    const bool grid = rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2]);
    const bool count = rest.size() == 1 && digit(rest[0]);
    const int cols = grid ? rest[0] - '0' : 0;
    const int rowsCount = grid ? rest[2] - '0' : 0;
    const int n = count ? rest[0] - '0' : 0;
    auto fits = [&](int rodCount) {
        if (rodCount < 2 || rodCount > Stage::MaxRods) {
            error = "layout \"" + layout + "\" needs 2 to " + std::to_string(Stage::MaxRods) + " rods";
            return false;
        }
        return true;
    };
    if ((kind == "g" || kind == "st" || kind == "u" || kind == "dm") && grid) {
        if (cols < 1 || rowsCount < 1 || !fits(cols * rowsCount)) {
            // With zero columns or rows the test stops before fits can write its message, so it is
            // filled in here.
            if (error.empty()) {
                error = "layout \"" + layout + "\" needs 2 to " + std::to_string(Stage::MaxRods) + " rods";
            }
            return false;
        }
        // Uneven gaps: narrow and wide in turn, so no two neighbours sit alike.
        const double gapX[2] = {1.9, 3.1};
        const double gapZ[2] = {2.2, 3.2};
        double z = 0.0;
        for (int r = 0; r < rowsCount; ++r) {
            double x = 0.0;
            for (int c = 0; c < cols; ++c) {
                Vec2 p{c * PitchX, r * PitchZ};
                if (kind == "st" && r % 2 == 1) {
                    p.X += PitchX / 2.0;
                } else if (kind == "u") {
                    p = {x, z};
                } else if (kind == "dm") {
                    // A square grid of 2.3 u turned by 45 degrees: neighbours lie on diagonals.
                    const double h = 2.3 / std::sqrt(2.0);
                    p = {(c - r) * h, (c + r) * h};
                }
                rods.push_back({Round3(p.X), Round3(p.Z)});
                // Columns of the uneven grid fall at 0, 1.9, 5.0 and 6.9, and the rows likewise at
                // 0, 2.2 and 5.4.
                x += gapX[c % 2];
            }
            z += gapZ[r % 2];
        }
        return true;
    }
    if ((kind == "ring" || kind == "ringc") && count && n >= 3) {
        if (!fits(n + (kind == "ringc" ? 1 : 0))) {
            return false;
        }
        // Neighbours 2.4 u apart on the circle.
        const double radius = 2.4 / (2.0 * std::sin(Pi / n));
        // The centre goes in first and so becomes rod 0. With 6 rods around it the radius is 2.4 /
        // (2 * 0.5) = 2.4, so the centre is as far from each of them as their neighbours are.
        if (kind == "ringc") {
            rods.push_back({0.0, 0.0});
        }
        for (int k = 0; k < n; ++k) {
            const double a = Pi / 2.0 + 2.0 * Pi * k / n;
            rods.push_back({Round3(radius * std::cos(a)), Round3(radius * std::sin(a))});
        }
        return true;
    }
    if (kind == "tri" && (n == 6 || n == 9) && count) {
        // Rows on a triangular lattice (2.4 u along a row, 2.1 u between rows).
        const int first = n == 6 ? 1 : 2;
        // Rows hold 1, 2 and 3 rods for tri6, and 2, 3 and 4 for tri9. Each is centred on X = 0,
        // so a row of two sits at -1.2 and 1.2.
        for (int r = 0; r < 3; ++r) {
            const int inRow = first + r;
            for (int c = 0; c < inRow; ++c) {
                rods.push_back({Round3((c - (inRow - 1) / 2.0) * 2.4), Round3(r * 2.1)});
            }
        }
        return true;
    }
    if (kind == "zig" && count && fits(n)) {
        for (int k = 0; k < n; ++k) {
            rods.push_back({Round3(k * 2.0), Round3((k % 2) * 2.3)});
        }
        return true;
    }
    if (kind == "arc" && count && fits(n)) {
        // An arc of radius 4 u: neighbours 2.3 u apart, opening toward the camera.
        const double step = 2.0 * std::asin(2.3 / 8.0);
        for (int k = 0; k < n; ++k) {
            // Subtracting half of n - 1 centres the arc on X = 0. With 5 rods, k = 2 gives the
            // angle -Pi / 2 and lands on (0, 0).
            const double a = -Pi / 2.0 + (k - (n - 1) / 2.0) * step;
            rods.push_back({Round3(4.0 * std::cos(a)), Round3(4.0 + 4.0 * std::sin(a))});
        }
        return true;
    }
    if (kind == "plus" && n == 5 && count) {
        rods = {{0.0, 0.0}, {-2.4, 0.0}, {2.4, 0.0}, {0.0, -2.4}, {0.0, 2.4}};
        return true;
    }
    error = "layout \"" + layout +
            "\" must be gCxR, stCxR, uCxR or dmCxR (one-digit columns x rows), ringN, ringcN, zigN, arcN, tri6, tri9 "
            "or plus5";
    return false;
}

GeneratorResult Generator::Generate(const GeneratorOptions& options) {
    GeneratorResult result;
    std::vector<Vec2> rods;
    if (!LayoutRods(options.Layout, rods, result.Error)) {
        return result;
    }
    const int rodCount = static_cast<int>(rods.size());
    // Each rope needs two slots: 4 rods of 3 slots hold 12 handles, so at most 6 ropes.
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
            // The small tolerance admits a pair lying exactly at the limit despite rounding.
            if (Distance(rods[a], rods[b]) > options.MaxSpan + 1e-9) {
                continue;
            }
            bool grazes = false;
            for (int g = 0; g < rodCount; ++g) {
                // The pair's own rods are left out because they lie on the segment, at distance
                // zero, and would rule out every pair.
                if (g != a && g != b && PointSegmentDistance(rods[g], rods[a], rods[b]) < GrazeDistance) {
                    grazes = true;
                }
            }
            if (!grazes) {
                eligible.push_back({a, b});
            }
        }
    }

    // The stage's own slack, and each rope's share of it (drawn once, so the climb refits alike).
    std::vector<double> factors;
    if (options.SlackMax > 0.0) {
        // Each rope gets 0.96 to 1.04 times the stage factor: with 1.2, from 1.152 to 1.248.
        // Nothing is drawn when slack is off.
        const double stageFactor = options.SlackMin + (options.SlackMax - options.SlackMin) * rng.Unit();
        for (int k = 0; k < options.Ropes; ++k) {
            factors.push_back(stageFactor * (0.96 + 0.08 * rng.Unit()));
        }
    }
    std::optional<Stage> found;
    // The random stream runs on from one attempt to the next, so a later deal depends on the draws
    // of all earlier ones.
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
                // A pair of rods carries at most one rope, and both rods need a free slot.
                if (used.count(p) == 0 && held[p.first] < options.MaxStack && held[p.second] < options.MaxStack) {
                    open.push_back(p);
                }
            }
            if (open.empty()) {
                dealt = false;
                break;
            }
            // The bias is tested first, so no number is drawn when it is zero.
            if (options.CrossBias > 0.0 && rng.Unit() < options.CrossBias) {
                // Tangles on purpose: keep the pairs whose chord crosses a rope already dealt.
                std::vector<std::pair<int, int>> crossing;
                for (const auto& q : open) {
                    for (const auto& u : used) {
                        // Chords that share a rod meet at that rod, which is not a tangle.
                        if (q.first != u.first && q.first != u.second && q.second != u.first && q.second != u.second &&
                            SegmentCrossing(rods[q.first], rods[q.second], rods[u.first], rods[u.second])) {
                            crossing.push_back(q);
                            break;
                        }
                    }
                }
                // When nothing crosses, as with the first rope, the full list stays in use.
                if (!crossing.empty()) {
                    open = crossing;
                }
            }
            const auto p = open[rng.Below(static_cast<std::uint32_t>(open.size()))];
            used.insert(p);
            ++held[p.first];
            ++held[p.second];
            // Ids start at 1 and follow the dealing order, and Colour overwrites the letter set
            // here.
            stage.Ropes.push_back(
                {k + 1, 'R', LengthFor(Distance(rods[p.first], rods[p.second]), factors.empty() ? 0.0 : factors[k])});
            stage.Stacks[p.first].push_back(k + 1);
            stage.Stacks[p.second].push_back(k + 1);
        }
        if (!dealt) {
            ++result.Rejections["deal"];
            continue;
        }
        // Handles were pushed in dealing order, so without this lower ids would always lie at the
        // bottom.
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
    // Robustness is measured only when the climb will test it.
    measure.Robustness = options.ClimbSteps > 0 && options.ClimbNeedsRobust;
    Stage current = *found;
    Measures figures = StageMeasures::Measure(current, measure);
    for (int step = 0; step < options.ClimbSteps; ++step) {
        // Edits go to a copy, so a refused step leaves the current stage untouched, though it
        // still uses up random draws.
        Stage candidate = current;
        Mutate(candidate, options, rng);
        // FitLengths comes first so that a rope it refuses costs no colouring and no draws.
        if (!FitLengths(candidate, options.MaxSpan, factors) || !Colour(candidate, rng)) {
            continue;
        }
        if (!Vet(candidate, options, nullptr).empty()) {
            continue;
        }
        const Measures m = StageMeasures::Measure(candidate, measure);
        // A candidate with an equal score is accepted, which lets the climb drift across level
        // ground; the score never falls.
        if (m.Status != ModelStatus::ModelSolvable || (measure.Robustness && !m.Robust) || m.Score < figures.Score) {
            continue;
        }
        current = candidate;
        figures = m;
        ++result.ClimbAccepted;
    }
    // Value and Figures are filled in only here, so they describe a stage only when Error is
    // empty.
    result.Value = current;
    result.Figures = figures;
    return result;
}

}  // namespace LevelTools
