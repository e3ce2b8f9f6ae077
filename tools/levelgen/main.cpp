// knotwork-levelgen: generates one stage from a seed and the difficulty knobs
// and writes it in the stage text notation (default) and/or as JSON. The same
// arguments give the same bytes on every machine.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/leveltools/CliArgs.h"
#include "tools/leveltools/Generator.h"
#include "tools/leveltools/Report.h"
#include "tools/leveltools/StageText.h"

using namespace LevelTools;

namespace {

// Goes to standard error, even for --help, which keeps standard output for the stage itself.
void Usage() {
    std::fprintf(stderr,
                 "usage: knotwork-levelgen [options]\n"
                 "  --seed N             seed (default 1); the stage is named g1-LAYOUT-rROPES-sSEED\n"
                 "  --layout L           gCxR grid, stCxR staggered rows, uCxR uneven, dmCxR diagonal, ringN, ringcN,\n"
                 "                       zigN, arcN, tri6, tri9, plus5 (default g3x2)\n"
                 "  --ropes N            number of ropes (default 4)\n"
                 "  --min-crossings N    crossing band, lower end (default 0)\n"
                 "  --max-crossings N    crossing band, upper end (default 99)\n"
                 "  --kappa K            fold reach factor of the model (default 1)\n"
                 "  --fold-share F       a fold reaches at most F of the way back (default 1)\n"
                 "  --calibrated         kappa and fold share as measured in the game's rope solver\n"
                 "  --cross-bias P       deal a rope across an earlier one with chance P (default 0)\n"
                 "  --min-blocking N     crossings that hold a match whichever end pairs (default 0)\n"
                 "  --slack A-B          the stage's own rope slack, length over span (default: 1.2, 0.25 u steps)\n"
                 "  --max-span U         longest rope span dealt, world units (default 5.2)\n"
                 "  --max-stack N        handles per rod at the start, 1 to 3 (default 3)\n"
                 "  --climb N            hill-climb steps on the difficulty score (default 0)\n"
                 "  --climb-any          let the climb keep stages that are not robust\n"
                 "  --attempts N         random attempts before giving up (default 5000)\n"
                 "  --max-states N       solver budget per candidate (default 300000)\n"
                 "  --out FILE           write the stage text to FILE instead of standard output\n"
                 "  --json-out FILE      also write the stage as JSON to FILE\n"
                 "  --json               write JSON to standard output instead of the text\n"
                 "  --quiet              no summary on standard error\n");
}

// Returns the exit status 2 for main to pass on. It serves bad arguments, a generator that found
// no stage and a file that cannot be written alike, so the message is what tells them apart.
int Bad(const std::string& message) {
    std::fprintf(stderr, "knotwork-levelgen: %s\n", message.c_str());
    return 2;
}

// Binary mode stops the platform from changing line ends, without which the same arguments could
// give different bytes. If the file cannot be opened, the write does nothing and the stream's
// state comes back as false.
bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    GeneratorOptions options;
    std::string outPath;
    std::string jsonPath;
    bool json = false;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Takes the next argument as a whole number of at most max and moves i past it. n changes
        // on success alone, so an option passed in directly keeps its default on failure. There is
        // no lower limit: callers that cannot use 0 test for it themselves.
        auto number = [&](std::uint64_t& n, std::uint64_t max) -> bool {
            if (!hasValue) {
                return false;
            }
            const auto v = CliArgs::Unsigned(argv[++i]);
            if (!v || *v > max) {
                return false;
            }
            n = *v;
            return true;
        };
        std::uint64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (arg == "--seed") {
            // The limit is the largest 64-bit value, so the whole seed range is open.
            if (!number(options.Seed, ~0ull)) {
                return Bad("--seed takes a whole number");
            }
        } else if (arg == "--layout") {
            if (!hasValue) {
                return Bad("--layout takes a layout name");
            }
            options.Layout = argv[++i];
        } else if (arg == "--ropes") {
            // number has already refused anything above MaxRopes, which also makes the cast to int
            // below harmless; the second test catches 0, which number lets through.
            if (!number(n, Stage::MaxRopes) || n == 0) {
                return Bad("--ropes takes 1 to " + std::to_string(Stage::MaxRopes));
            }
            options.Ropes = static_cast<int>(n);
        } else if (arg == "--min-crossings" || arg == "--max-crossings") {
            // One branch serves both ends of the band, and the conditional below picks the field
            // to set. The ends are compared after the loop, once both are known.
            if (!number(n, 1000)) {
                return Bad(arg + " takes 0 to 1000");
            }
            (arg == "--min-crossings" ? options.MinCrossings : options.MaxCrossings) = static_cast<int>(n);
        } else if (arg == "--min-blocking") {
            if (!number(n, 1000)) {
                return Bad(arg + " takes 0 to 1000");
            }
            options.MinBlocking = static_cast<int>(n);
        } else if (arg == "--kappa") {
            // A missing value and one that is not a number both become nullopt, so the test below
            // covers them together with the range.
            const auto v = hasValue ? CliArgs::Double(argv[++i]) : std::nullopt;
            // Written as a negated range so that NaN is refused too: its comparisons are false,
            // whereas a test for "too small or too large" would let it pass.
            if (!v || !(*v > 0.0 && *v <= 4.0)) {
                return Bad("--kappa takes a number above 0 and at most 4");
            }
            options.Params.Kappa = *v;
        } else if (arg == "--fold-share") {
            const auto v = hasValue ? CliArgs::Double(argv[++i]) : std::nullopt;
            if (!v || !(*v > 0.0 && *v <= 1.0)) {
                return Bad("--fold-share takes a number above 0 and at most 1");
            }
            options.Params.FoldShare = *v;
        } else if (arg == "--calibrated") {
            // Copies these two fields and leaves the other parameters alone. Options apply in
            // order, so "--calibrated --kappa 2" ends with a kappa of 2, while "--kappa 2
            // --calibrated" ends with the calibrated one.
            const ModelParams c = ModelParams::Calibrated();
            options.Params.Kappa = c.Kappa;
            options.Params.FoldShare = c.FoldShare;
        } else if (arg == "--cross-bias") {
            const auto v = hasValue ? CliArgs::Double(argv[++i]) : std::nullopt;
            if (!v || !(*v >= 0.0 && *v <= 1.0)) {
                return Bad("--cross-bias takes a number from 0 to 1");
            }
            options.CrossBias = *v;
        } else if (arg == "--slack") {
            double lo = 0.0, hi = 0.0;
            char tail = 0;
            // The tail character catches leftovers: "1.2-1.4" fills two fields and passes,
            // "1.2-1.4x" fills three and is refused, and "1.2" fills one. Both limits are set
            // together, so the range cannot be half changed.
            if (!hasValue || std::sscanf(argv[++i], "%lf-%lf%c", &lo, &hi, &tail) != 2 || !(lo >= 1.05) ||
                !(hi >= lo) || !(hi <= 2.0)) {
                return Bad("--slack takes A-B with 1.05 <= A <= B <= 2 (rope length over span)");
            }
            options.SlackMin = lo;
            options.SlackMax = hi;
        } else if (arg == "--max-span") {
            const auto v = hasValue ? CliArgs::Double(argv[++i]) : std::nullopt;
            if (!v || !(*v > 0.0)) {
                return Bad("--max-span takes a positive number");
            }
            options.MaxSpan = *v;
        } else if (arg == "--max-stack") {
            // Needs the same extra test for 0 as --ropes, since number checks the upper end alone.
            if (!number(n, Stage::MaxStack) || n == 0) {
                return Bad("--max-stack takes 1 to 3");
            }
            options.MaxStack = static_cast<int>(n);
        } else if (arg == "--climb") {
            if (!number(n, 100000)) {
                return Bad("--climb takes 0 to 100000");
            }
            options.ClimbSteps = static_cast<int>(n);
        } else if (arg == "--climb-any") {
            // Drops the demand for robust stages during the climb; it has no effect on how many
            // steps the climb takes.
            options.ClimbNeedsRobust = false;
        } else if (arg == "--attempts") {
            if (!number(n, 10'000'000) || n == 0) {
                return Bad("--attempts takes 1 to 10000000");
            }
            options.MaxAttempts = static_cast<int>(n);
        } else if (arg == "--max-states") {
            if (!number(n, 100'000'000)) {
                return Bad("--max-states takes a whole number");
            }
            // One figure sets both solver budgets, the states and the expansions, so they cannot
            // be set apart from this command line.
            options.MaxStates = n;
            options.MaxExpansions = n;
        } else if (arg == "--out" || arg == "--json-out") {
            if (!hasValue) {
                return Bad(arg + " takes a file name");
            }
            (arg == "--out" ? outPath : jsonPath) = argv[++i];
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            Usage();
            return Bad("unknown option " + arg);
        }
    }
    // Waits until the options are all read, because the two may come in either order or alone.
    // With the default upper end of 99 that the usage text gives, "--min-crossings 120" by itself
    // stops here.
    if (options.MinCrossings > options.MaxCrossings) {
        return Bad("--min-crossings is above --max-crossings");
    }
    const GeneratorResult result = Generator::Generate(options);
    // Printed before the result is tested, so a run that found no stage still shows which
    // rejections used up its attempts and which knob to loosen.
    if (!quiet) {
        std::fprintf(stderr, "%s: %d attempts", Generator::RecipeName(options).c_str(), result.Attempts);
        for (const auto& [reason, count] : result.Rejections) {
            std::fprintf(stderr, ", %s %d", reason.c_str(), count);
        }
        std::fprintf(stderr, "\n");
    }
    // Below this point the stage exists; the reference taken next stays valid because result lives
    // to the end of main.
    if (!result.Value) {
        return Bad(result.Error);
    }
    const Stage& stage = *result.Value;
    const std::string text = StageText::Print(stage);
    // Both forms are built from the one stage, whichever is asked for, so text and JSON describe
    // the same puzzle.
    const std::string stageJson = Report::StageJson(stage) + "\n";
    if (!quiet) {
        const Measures& m = result.Figures;
        // The score goes through StageText::Number and not a printf format, so it has the
        // notation's own number form. The temporary string lives until the call is over, which is
        // long enough for its c_str.
        std::fprintf(stderr, "%s: d %d, extra %d, crossings %d, score %s, climb kept %d, status %s\n",
                     stage.Name.c_str(), m.D, m.Extra, m.Crossings, StageText::Number(m.Score).c_str(),
                     result.ClimbAccepted, ModelStatusName(m.Status));
    }
    // The files are written before anything goes to standard output, so a failed write ends the
    // run with no stage printed there.
    if (!jsonPath.empty() && !WriteFile(jsonPath, stageJson)) {
        return Bad(jsonPath + ": cannot be written");
    }
    if (!outPath.empty()) {
        if (!WriteFile(outPath, text)) {
            return Bad(outPath + ": cannot be written");
        }
    }
    // --json decides what goes to standard output and --out does not cancel it: together they put
    // the text in the file and the JSON on the output. With neither, the text is printed, even if
    // --json-out has written a file.
    if (json) {
        std::fputs(stageJson.c_str(), stdout);
    } else if (outPath.empty()) {
        std::fputs(text.c_str(), stdout);
    }
    return 0;
}
