// knotwork-levelsolve: reads a stage in the text notation and prints its
// shortest solution and difficulty measures in the plan-view model. The
// status is model-solvable, model-unsolvable or unknown; whether the game can
// be won is for a replay through the game to say.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/leveltools/CliArgs.h"
#include "tools/leveltools/Generator.h"
#include "tools/leveltools/Readability.h"
#include "tools/leveltools/Report.h"
#include "tools/leveltools/StageIdentity.h"
#include "tools/leveltools/StageMeasures.h"
#include "tools/leveltools/StageText.h"

using namespace LevelTools;

namespace {

// Standard error again, so that output piped into another tool does not pick up the help text.
void Usage() {
    std::fprintf(stderr,
                 "usage: knotwork-levelsolve STAGE_FILE [options]\n"
                 "  --mode cons|pred|opt     what an uncertain verdict counts as (default cons)\n"
                 "  --kappa K                fold reach factor (default 1)\n"
                 "  --fold-share F           a fold reaches at most F of the way back (default 1)\n"
                 "  --calibrated             kappa and fold share as measured in the game's rope solver\n"
                 "  --delta D                uncertain band (default 0.3)\n"
                 "  --max-states N           explore whole up to N states (default 5000000)\n"
                 "  --max-expansions N       A* budget beyond that (default 3000000)\n"
                 "  --greedy-runs N          runs of the greedy player (default 200)\n"
                 "  --seed N                 greedy player's seed (default 1)\n"
                 "  --no-robust              skip the model variants\n"
                 "  --json                   print JSON instead of text\n"
                 "  --check                  also print the readability findings\n"
                 "  --figures N              print only the line for knotwork-leveltable, as stage N\n"
                 "       knotwork-levelsolve --tangles STAGE_FILE\n"
                 "  prints the start's crossings and those that hold a match whichever end pairs, as JSON\n"
                 "       knotwork-levelsolve --duplicates STAGE_FILE...\n"
                 "  prints each pair of files that are the same puzzle (turned, mirrored, moved, recoloured\n"
                 "  or one rope length apart); exit status 1 when there is one\n");
}

// The status 2 means that the input or the arguments were bad. It stays apart from 1, which main
// uses for a stage without figures and Duplicates for a pair found.
int Bad(const std::string& message) {
    std::fprintf(stderr, "knotwork-levelsolve: %s\n", message.c_str());
    return 2;
}

}  // namespace

// --duplicates: every pair of the files that is the same puzzle.
int Duplicates(int argc, char** argv) {
    // Entry a comes from argv[a + 2], as the file names start after the program and the option.
    // This holds because each file either adds exactly one stage or ends the run.
    std::vector<Stage> stages;
    for (int i = 2; i < argc; ++i) {
        const auto text = CliArgs::ReadFile(argv[i]);
        if (!text) {
            return Bad(std::string(argv[i]) + ": cannot be read");
        }
        const StageText::Result parsed = StageText::Parse(*text);
        if (!parsed.Value) {
            // A line number of 0 means that the error belongs to no single line, and the number is
            // then left out of the message.
            return Bad(std::string(argv[i]) +
                       (parsed.ErrorLine ? ":" + std::to_string(parsed.ErrorLine) : std::string()) + ": " +
                       parsed.Error);
        }
        stages.push_back(*parsed.Value);
    }
    int found = 0;
    for (std::size_t a = 0; a < stages.size(); ++a) {
        // Starting after a compares each pair once and no stage with itself: three files give the
        // pairs 0-1, 0-2 and 1-2. The work grows with the square of the number of files.
        for (std::size_t b = a + 1; b < stages.size(); ++b) {
            std::string why;
            if (StageIdentity::SamePuzzle(stages[a], stages[b], &why)) {
                // Adding 2 turns the index back into the file's place in argv.
                std::printf("same puzzle: %s %s (%s)\n", argv[a + 2], argv[b + 2], why.c_str());
                ++found;
            }
        }
    }
    // A pair found gives 1, so a script can use the check without reading the output. With fewer
    // than two files there is nothing to compare and the answer is 0.
    return found == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    // Looked for in first place alone, since the arguments after it are all file names and must
    // not reach the option loop.
    if (argc > 1 && std::string(argv[1]) == "--duplicates") {
        return Duplicates(argc, argv);
    }
    // Takes exactly one file. With any other count the option falls through to the loop below,
    // which reports it as unknown.
    if (argc == 3 && std::string(argv[1]) == "--tangles") {
        const auto text = CliArgs::ReadFile(argv[2]);
        // An unreadable file becomes a default Result, so one test of Value covers both failures,
        // and text then tells which message to print.
        const StageText::Result parsed = text ? StageText::Parse(*text) : StageText::Result{};
        if (!parsed.Value) {
            return Bad(std::string(argv[2]) + ": " + (text ? parsed.Error : "cannot be read"));
        }
        // Blocking as the game's rope solver holds a match (the calibrated reach), and as the
        // uncalibrated model would have it.
        std::printf("{\"crossings\":%zu,\"blocking\":%d,\"blockingNominal\":%d}\n",
                    Readability::Crossings(*parsed.Value).size(),
                    Generator::BlockingCrossings(*parsed.Value, ModelParams::Calibrated()),
                    Generator::BlockingCrossings(*parsed.Value, ModelParams{}));
        return 0;
    }
    std::string path;
    MeasureOptions options;
    bool json = false;
    bool check = false;
    // 0 means that no figures were asked for; the option accepts 1 to 50, so a real stage number
    // cannot be mistaken for it.
    int figuresStage = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Hands over the next argument and moves i past it, or gives nullopt at the end of the
        // line. It does not look at the text, so a following option would be taken as the value.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            (void)name;
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--figures") {
            const auto v = value("--figures");
            // A missing value passes through as nullopt, so the test below deals with missing,
            // malformed and out-of-range numbers in one place.
            const auto n = v ? CliArgs::Unsigned(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 50) {
                return Bad("--figures takes a stage number from 1 to 50");
            }
            figuresStage = static_cast<int>(*n);
        } else if (arg == "--no-robust") {
            options.Robustness = false;
        } else if (arg == "--mode") {
            const auto v = value("--mode");
            // ParseTouchMode writes the mode into the options itself, so there is nothing left to
            // assign on success.
            if (!v || !ParseTouchMode(*v, options.Params.Mode)) {
                return Bad("--mode takes cons, pred or opt");
            }
        } else if (arg == "--calibrated") {
            // Sets the two measured factors and keeps the mode and the delta. A --kappa or
            // --fold-share given later on the line overrides it, and one given earlier is lost.
            const ModelParams c = ModelParams::Calibrated();
            options.Params.Kappa = c.Kappa;
            options.Params.FoldShare = c.FoldShare;
        } else if (arg == "--fold-share") {
            const auto v = value(arg.c_str());
            const auto d = v ? CliArgs::Double(*v) : std::nullopt;
            // The negated form also refuses NaN, for which both comparisons are false.
            if (!d || !(*d > 0.0 && *d <= 1.0)) {
                return Bad("--fold-share takes a number above 0 and at most 1");
            }
            options.Params.FoldShare = *d;
        } else if (arg == "--kappa" || arg == "--delta") {
            const auto v = value(arg.c_str());
            const auto d = v ? CliArgs::Double(*v) : std::nullopt;
            // The two options share a lower limit of 0, with 0 itself allowed, and the conditional
            // below picks the field. NaN fails this test as well.
            if (!d || !(*d >= 0.0)) {
                return Bad(arg + " takes a number of at least 0");
            }
            (arg == "--kappa" ? options.Params.Kappa : options.Params.Delta) = *d;
        } else if (arg == "--max-states" || arg == "--max-expansions" || arg == "--greedy-runs" || arg == "--seed") {
            const auto v = value(arg.c_str());
            const auto n = v ? CliArgs::Unsigned(*v) : std::nullopt;
            if (!n) {
                return Bad(arg + " takes a whole number");
            }
            if (arg == "--max-states") {
                options.MaxStates = *n;
            } else if (arg == "--max-expansions") {
                options.MaxExpansions = *n;
            } else if (arg == "--greedy-runs") {
                // The limit keeps the cast to int within range. The other three options of this
                // branch are stored without a cast and have no limit here.
                if (*n > 100000) {
                    return Bad("--greedy-runs takes at most 100000");
                }
                options.GreedyRuns = static_cast<int>(*n);
            } else {
                options.GreedySeed = *n;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            Usage();
            return Bad("unknown option " + arg);
        } else if (path.empty()) {
            path = arg;
        } else {
            return Bad("one stage file at a time (got " + path + " and " + arg + ")");
        }
    }
    if (path.empty()) {
        Usage();
        return 2;
    }
    // The file is read after the whole command line has been accepted, so a bad option is reported
    // first even when the file is missing as well.
    const auto text = CliArgs::ReadFile(path);
    if (!text) {
        return Bad(path + ": cannot be read");
    }
    const StageText::Result parsed = StageText::Parse(*text);
    if (!parsed.Value) {
        return Bad(path + (parsed.ErrorLine ? ":" + std::to_string(parsed.ErrorLine) : std::string()) + ": " +
                   parsed.Error);
    }
    const Stage& stage = *parsed.Value;
    // The one measurement that the figures, the JSON, the text and the solution check below all
    // draw on, made with the options gathered above.
    const Measures m = StageMeasures::Measure(stage, options);
    // Figures stand alone: this branch returns in both cases, so --json and --check have no effect
    // beside --figures.
    if (figuresStage > 0) {
        // Both model-unsolvable and unknown end here with status 1 and nothing on standard output,
        // so a table built from these lines gets no row for a stage without a proven solution.
        if (m.Status != ModelStatus::ModelSolvable) {
            std::fprintf(stderr, "knotwork-levelsolve: %s: %s, no figures\n", path.c_str(), ModelStatusName(m.Status));
            return 1;
        }
        std::printf("%s\n", Report::FiguresLine(figuresStage, m).c_str());
        return 0;
    }
    if (json) {
        std::printf("%s\n", Report::MeasuresJson(stage, m).c_str());
    } else {
        // The report goes through a fixed "%s" format, so a percent sign in a stage's text is
        // printed and not read as a conversion.
        std::printf("%s", Report::MeasuresText(stage, m).c_str());
    }
    if (check) {
        // Uses the same model parameters as the measurement, so the findings and the measures
        // speak of the same model, including changes made by --mode or --calibrated.
        std::vector<Finding> findings = Readability::Check(stage, options.Params);
        // The findings about the solution's moves are added behind those about the stage, and the
        // loop prints both kinds in that order.
        const auto more = Readability::CheckSolution(stage, options.Params, m.Solution);
        findings.insert(findings.end(), more.begin(), more.end());
        for (const Finding& f : findings) {
            std::printf("readability    %s: %s\n", f.Rule.c_str(), f.Detail.c_str());
        }
        // Says outright that nothing was found, so that a clear result can be told from a check
        // that was not asked for.
        if (findings.empty()) {
            std::printf("readability    all rules kept\n");
        }
    }
    // The status says that the stage was read and measured, not that it is good: an unsolvable
    // stage or one with readability findings also ends with 0, and a script has to look at the
    // output.
    return 0;
}
