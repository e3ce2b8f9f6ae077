/*
 * Reads the measured figures of the stages from comma-separated text and writes them out again as
 * rows, one per level. Reading checks each line in full and gives up at the first bad one, leaving
 * an error and no stages. Writing walks the levels in order, maps each to a stage and looks up its
 * figures, so a stage can appear in several rows. It hands back no partial table: a missing stage
 * fails the whole call.
 */
#include "tools/leveltools/LevelTable.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

#if defined(__EMSCRIPTEN__)
#include "tools/leveltools/WebNumbers.h"
#endif

namespace LevelTools {

namespace {

// The cast matters because isspace is undefined for negative char values. Trimming a line also
// drops the carriage return of a Windows line ending.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// Accepts a cell only if the number fills it after trimming: "12x", an empty cell and an integer
// too large for its type all fail. Under Emscripten, floating-point cells go through WebReadDouble
// while integers still use from_chars.
template <typename T>
bool ReadCell(std::string_view cell, T& out) {
    cell = Trim(cell);
#if defined(__EMSCRIPTEN__)
    if constexpr (std::is_floating_point_v<T>) {
        double v = 0.0;
        const bool ok = WebReadDouble(cell, v);
        out = T(v);
        return ok;
    } else {
#endif
        const char* end = cell.data() + cell.size();
        auto [ptr, ec] = std::from_chars(cell.data(), end, out);
        return !cell.empty() && ec == std::errc() && ptr == end;
#if defined(__EMSCRIPTEN__)
    }
#endif
}

}  // namespace

LevelTable::ReadResult LevelTable::ReadFigures(std::string_view text) {
    ReadResult result;
    static const char* names[] = {"stage", "d", "extra", "ropes", "crossings", "waits", "backward", "greedy", "score"};
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline ends at the end of the text, and pos then lands past it,
        // which stops the loop.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string_view> cells;
        std::size_t p = 0;
        // A trailing comma yields one more, empty cell, so the count below notices it.
        while (true) {
            const std::size_t comma = line.find(',', p);
            cells.push_back(line.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p));
            if (comma == std::string_view::npos) {
                break;
            }
            p = comma + 1;
        }
        // Clears the stages read so far, so a caller never sees half a file beside an error.
        auto fail = [&](std::string message) {
            result.Stages.clear();
            result.ErrorLine = lineNo;
            result.Error = std::move(message);
            return result;
        };
        if (cells.size() != 9) {
            return fail("expected 9 cells (stage,d,extra,ropes,crossings,waits,backward,greedy,score), found " +
                        std::to_string(cells.size()));
        }
        StageFigures f;
        // The order must match both names and the columns, as one index serves all three.
        int* ints[] = {&f.Stage, &f.D, &f.Extra, &f.Ropes, &f.Crossings, &f.Waits, &f.Backward};
        for (int i = 0; i < 7; ++i) {
            if (!ReadCell(cells[i], *ints[i])) {
                return fail(std::string(names[i]) + " \"" + std::string(Trim(cells[i])) + "\" is not a whole number");
            }
        }
        if (!ReadCell(cells[7], f.Greedy) || f.Greedy < 0.0 || f.Greedy > 1.0) {
            return fail("greedy \"" + std::string(Trim(cells[7])) + "\" is not a share from 0 to 1");
        }
        if (!ReadCell(cells[8], f.Score)) {
            return fail("score \"" + std::string(Trim(cells[8])) + "\" is not a number");
        }
        if (f.Stage < 1 || f.Stage > StageCount) {
            return fail("stage " + std::to_string(f.Stage) + " is outside 1 to " + std::to_string(StageCount));
        }
        if (result.Stages.count(f.Stage) != 0) {
            return fail("stage " + std::to_string(f.Stage) + " is given twice");
        }
        result.Stages[f.Stage] = f;
    }
    return result;
}

// Level 50 plays stage 50, level 51 goes back to 11, level 90 reaches 11 + 39 = 50 and level 91
// starts again at 11.
int LevelTable::StageOfLevel(int level) {
    if (level - 1 < StageCount) {
        return level;
    }
    return 11 + (level - 51) % 40;
}

std::optional<std::string> LevelTable::Write(const std::map<int, StageFigures>& stages, int rows, std::string& error) {
    // Enough rows to play every stage at least once, so a table that gets written has found
    // figures for all of them.
    if (rows < MinRows) {
        error = "the table needs at least " + std::to_string(MinRows) + " rows, asked for " + std::to_string(rows);
        return std::nullopt;
    }
    std::string out;
    for (int level = 1; level <= rows; ++level) {
        const int stage = StageOfLevel(level);
        const auto it = stages.find(stage);
        if (it == stages.end()) {
            error =
                "level " + std::to_string(level) + " plays stage " + std::to_string(stage) + ", which has no figures";
            return std::nullopt;
        }
        const StageFigures& f = it->second;
        // Levels 1 to 10 get the prefix 0 and level 11 gets 1, as in "0-10" and "1-11".
        out += "stage," + std::to_string((level - 1) / 10) + "-" + std::to_string(level) + "\n";
        // The two fractional figures become whole numbers: greedy in thousandths and score in
        // tenths, so 0.254 is written as 254 and 12.34 as 123.
        out += std::to_string(f.Stage) + "," + std::to_string(f.D) + "," + std::to_string(f.Extra) + "," +
               std::to_string(f.Ropes) + "," + std::to_string(f.Crossings) + "," + std::to_string(f.Waits) + "," +
               std::to_string(f.Backward) + "," +
               std::to_string(static_cast<long long>(std::lround(f.Greedy * 1000.0))) + "," +
               std::to_string(static_cast<long long>(std::lround(f.Score * 10.0))) + "\n";
    }
    return out;
}

}  // namespace LevelTools
