/*
 * Converts stages to and from a line-based text form. Parse strips comments, picks a branch by the
 * first word of each line and gathers the data in a local stage, which is validated once all lines
 * are read and handed out only if that succeeds. Print writes the same keywords back, with numbers
 * in a form that reads back to the same value. The helpers pass views into the caller's text, and
 * whatever the stage keeps is copied out of it.
 */
#include "tools/leveltools/StageText.h"

#include <cctype>
#include <charconv>
#include <vector>

#if defined(__EMSCRIPTEN__)
#include <cstdio>

#include "tools/leveltools/WebNumbers.h"
#endif

namespace LevelTools {

namespace {

// The casts to unsigned char matter: std::isspace is undefined for negative values, which plain
// char can give for bytes outside ASCII.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

bool ReadDouble(std::string_view s, double& out) {
    s = Trim(s);
    if (s.empty()) {
        return false;
    }
#if defined(__EMSCRIPTEN__)
    return WebReadDouble(s, out);
#else
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // The whole text must be used up, so "1.5x" fails although a number was read. out may already
    // have been written by then, so use it only on true.
    return ec == std::errc() && ptr == end;
#endif
}

bool ReadInt(std::string_view s, int& out) {
    s = Trim(s);
    if (s.empty()) {
        return false;
    }
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // A value too large for int fails through ec, and "3.0" fails because reading stops at the
    // dot.
    return ec == std::errc() && ptr == end;
}

std::vector<std::string_view> SplitSpaces(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) {
            ++j;
        }
        // Blanks at the end of the text leave an empty range here, which is not an item. Runs of
        // blanks therefore produce no empty entries.
        if (j > i) {
            out.push_back(s.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

// Items between open and close brackets, e.g. "(0,0) (1, 2)"; blanks inside
// the brackets are allowed. Gives an error text for stray characters.
std::string Bracketed(std::string_view s, char open, char close, std::vector<std::string_view>& items) {
    // The returned text is empty on success. On an error, items may already hold the entries
    // before the bad spot.
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        if (s[i] != open) {
            return std::string("expected '") + open + "' at \"" + std::string(s.substr(i, 12)) + "\"";
        }
        // The first closing bracket ends the item, so brackets do not nest.
        const std::size_t end = s.find(close, i + 1);
        if (end == std::string_view::npos) {
            return std::string("missing '") + close + "'";
        }
        // The brackets are left off and an empty pair yields an empty item, which the stacks line
        // needs for a rod without handles.
        items.push_back(s.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return {};
}

}  // namespace

std::string StageText::Number(double value) {
    char buffer[64];
#if defined(__EMSCRIPTEN__)
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string out(buffer);
#else
    // Without a precision, to_chars gives the shortest text that reads back to the same double, so
    // 0.1 prints as "0.1".
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        return "0";
    }
    std::string out(buffer, ptr);
#endif
    // Negative zero equals zero, so both print alike.
    if (out == "-0") {
        out = "0";
    }
    return out;
}

StageText::Result StageText::Parse(std::string_view text) {
    Result result;
    Stage stage;
    bool haveRods = false;
    bool haveRopes = false;
    bool haveStacks = false;
    int rodsLine = 0;
    int ropesLine = 0;
    int stacksLine = 0;
    int lineNo = 0;
    // Every error leaves through here, which clears the value so that a result does not carry both
    // a stage and an error.
    auto fail = [&](int line, std::string message) {
        result.Value.reset();
        result.ErrorLine = line;
        result.Error = std::move(message);
        return result;
    };
    std::size_t pos = 0;
    // The test is <= so that empty text still passes through once as an empty line. After a final
    // newline pos equals the size, and one last empty line is read before the break.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Cut before the keyword is looked at, so a '#' ends the data on every line, names and
        // origins included.
        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = Trim(line);
        if (line.empty()) {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        std::size_t split = 0;
        while (split < line.size() && !std::isspace(static_cast<unsigned char>(line[split]))) {
            ++split;
        }
        const std::string_view keyword = line.substr(0, split);
        const std::string_view rest = Trim(line.substr(split));
        // A later stage or origin line replaces an earlier one, while rods, ropes and stacks are
        // refused the second time.
        if (keyword == "stage") {
            if (rest.empty() || SplitSpaces(rest).size() != 1) {
                return fail(lineNo, "stage needs one name without blanks");
            }
            stage.Name = std::string(rest);
        } else if (keyword == "origin") {
            // Free text: it may contain blanks or be empty.
            stage.Origin = std::string(rest);
        } else if (keyword == "rods") {
            if (haveRods) {
                return fail(lineNo, "rods given twice");
            }
            haveRods = true;
            rodsLine = lineNo;
            std::vector<std::string_view> items;
            if (std::string e = Bracketed(rest, '(', ')', items); !e.empty()) {
                return fail(lineNo, "rods: " + e);
            }
            for (std::string_view item : items) {
                // Splits at the first comma; in "1,2,3" the second part is "2,3", which is not a
                // number, so the item is refused.
                const std::size_t comma = item.find(',');
                Vec2 p;
                if (comma == std::string_view::npos || !ReadDouble(item.substr(0, comma), p.X) ||
                    !ReadDouble(item.substr(comma + 1), p.Z)) {
                    return fail(lineNo, "rods: \"(" + std::string(item) + ")\" is not a position (x,z)");
                }
                stage.Rods.push_back(p);
            }
        } else if (keyword == "ropes") {
            if (haveRopes) {
                return fail(lineNo, "ropes given twice");
            }
            haveRopes = true;
            ropesLine = lineNo;
            for (std::string_view item : SplitSpaces(rest)) {
                const std::size_t c1 = item.find(':');
                const std::size_t c2 = c1 == std::string_view::npos ? c1 : item.find(':', c1 + 1);
                RopeSpec rope;
                // Requiring c2 to be c1 + 2 makes the colour exactly one character. In "3:r:4.5"
                // the colons are at 1 and 3, the colour at 2, and the length starts at 4.
                if (c2 == std::string_view::npos || c2 != c1 + 2 || !ReadInt(item.substr(0, c1), rope.Id) ||
                    !ReadDouble(item.substr(c2 + 1), rope.Length)) {
                    return fail(lineNo, "ropes: \"" + std::string(item) + "\" is not id:colour:length");
                }
                rope.Colour = item[c1 + 1];
                stage.Ropes.push_back(rope);
            }
        } else if (keyword == "stacks") {
            if (haveStacks) {
                return fail(lineNo, "stacks given twice");
            }
            haveStacks = true;
            stacksLine = lineNo;
            std::vector<std::string_view> items;
            if (std::string e = Bracketed(rest, '[', ']', items); !e.empty()) {
                return fail(lineNo, "stacks: " + e);
            }
            for (std::string_view item : items) {
                std::vector<int> stack;
                // Blank brackets mean an empty rod; without this test the loop below would try to
                // read an id from nothing and fail.
                if (!Trim(item).empty()) {
                    std::size_t p = 0;
                    // Running up to and including the size means a trailing comma, as in "1,",
                    // leaves one more empty item, which ReadInt refuses. For "1,2" p goes 0, 2, 4
                    // and the loop ends.
                    while (p <= item.size()) {
                        std::size_t comma = item.find(',', p);
                        if (comma == std::string_view::npos) {
                            comma = item.size();
                        }
                        int id = 0;
                        if (!ReadInt(item.substr(p, comma - p), id)) {
                            return fail(lineNo, "stacks: \"[" + std::string(item) + "]\" is not a list of rope ids");
                        }
                        // Ids run from the bottom of the rod to the top, the order in which
                        // StageRules fills its slots.
                        stack.push_back(id);
                        p = comma + 1;
                    }
                }
                stage.Stacks.push_back(std::move(stack));
            }
        } else {
            return fail(lineNo, "unknown keyword \"" + std::string(keyword) +
                                    "\" (expected stage, origin, rods, ropes or stacks)");
        }
        if (end == text.size()) {
            break;
        }
    }
    if (!haveRods || !haveRopes || !haveStacks) {
        return fail(0, std::string("missing ") + (!haveRods ? "rods" : !haveRopes ? "ropes" : "stacks") + " line");
    }
    Stage::Part where = Stage::Part::Stacks;
    // Runs after all lines are read, so they may come in any order. The part it reports in where
    // is mapped back to the line that gave it.
    if (std::string e = stage.Validate(where); !e.empty()) {
        return fail(where == Stage::Part::Rods ? rodsLine : where == Stage::Part::Ropes ? ropesLine : stacksLine, e);
    }
    result.Value = std::move(stage);
    return result;
}

std::string StageText::Print(const Stage& stage) {
    std::string out;
    // Parse demands a name on the stage line, so an unnamed stage gets a placeholder to stay
    // readable.
    out += "stage  " + (stage.Name.empty() ? std::string("unnamed") : stage.Name) + "\n";
    if (!stage.Origin.empty()) {
        out += "origin " + stage.Origin + "\n";
    }
    out += "rods  ";
    for (const Vec2& p : stage.Rods) {
        out += " (" + Number(p.X) + "," + Number(p.Z) + ")";
    }
    out += "\nropes ";
    for (const RopeSpec& rope : stage.Ropes) {
        out += " " + std::to_string(rope.Id) + ":" + std::string(1, rope.Colour) + ":" + Number(rope.Length);
    }
    out += "\nstacks";
    // An empty stack prints as "[]" and so keeps its place; dropping it would shift the later
    // stacks onto the wrong rods.
    for (const auto& stack : stage.Stacks) {
        out += " [";
        for (std::size_t i = 0; i < stack.size(); ++i) {
            out += (i ? "," : "") + std::to_string(stack[i]);
        }
        out += "]";
    }
    out += "\n";
    return out;
}

}  // namespace LevelTools
