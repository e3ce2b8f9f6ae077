/*
 * Parses the level table line by line in one pass. A "stage" header opens a row, the lines after
 * it add number lists, and the next header or the end of the text closes it. A bad header stops
 * the reading with an error, while bad data cells are tolerated.
 */
#include "player/LevelTableReader.h"

#include <cstdint>
#include <memory>

#include "framework/DecimalText.h"

namespace {

// Empty cells are kept: "1,,3" gives three cells and an empty line gives one, so cells[0] exists
// for every line. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// Quotes a piece of the file for an error message, shortened and with
// control bytes shown as "?" so that a broken file cannot garble the log.
std::string Quote(std::string_view text) {
    constexpr size_t kMax = 40;
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    if (text.size() > kMax) out += "...";
    return out + "\"";
}

}  // namespace

LevelTableReader::Result LevelTableReader::Read(std::string_view text, const std::string& fileName) {
    Result result;
    std::optional<StageInfo> open;
    StageInfo::BallStackList lines;

    auto closeRow = [&]() {
        // Does nothing before the first header, when there is no row to close.
        if (!open) return;
        open->BallStacks = std::make_shared<const StageInfo::BallStackList>(std::move(lines));
        result.Rows.push_back(std::move(*open));
        open.reset();
        // A moved-from vector has an unspecified content, so it is reset before the next row
        // collects its lines.
        lines = {};
    };
    auto fail = [&](int lineNumber, std::string what) {
        // Rows already read are dropped, so an error never comes with part of a table.
        result.Rows.clear();
        result.Error = LevelTableError{fileName, lineNumber, std::move(what)};
        return result;
    };

    int lineNumber = 0;
    size_t start = 0;
    // With <=, a text ending in a newline yields one last empty line, skipped below; without a
    // final newline, start becomes size + 1 and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        // Blank lines still count towards the line number in errors but add no empty list to the
        // row.
        if (DecimalText::Trim(line).empty()) continue;
        const auto cells = SplitCells(line);

        if (DecimalText::Trim(cells[0]) == "stage") {
            if (cells.size() < 2)
                return fail(lineNumber, "header line has no second cell (expected stage,<difficulty>-<id>)");
            const std::string_view numbers = DecimalText::Trim(cells[1]);
            const size_t dash = numbers.find('-');
            if (dash == std::string_view::npos)
                return fail(lineNumber, "header " + Quote(numbers) + " has no \"-\" between difficulty and id");
            const std::string_view first = numbers.substr(0, dash);
            std::string_view second = numbers.substr(dash + 1);
            // Anything from a second dash on is ignored: "3-12-7" gives difficulty 3 and id 12.
            // Without one, find returns npos and substr keeps the whole text.
            second = second.substr(0, second.find('-'));
            const auto difficult = DecimalText::ParseInt32(first);
            if (!difficult) return fail(lineNumber, "header difficulty " + Quote(first) + " is not an integer");
            const auto id = DecimalText::ParseInt32(second);
            if (!id) return fail(lineNumber, "header id " + Quote(second) + " is not an integer");

            closeRow();
            open = StageInfo{};
            open->Difficult = *difficult;
            open->Id = *id;
            continue;
        }

        if (!open) continue;  // data before the first header belongs to no row
        std::vector<int32_t> numbersOfLine;
        numbersOfLine.reserve(cells.size());
        // A cell that does not parse becomes 0 rather than being left out, so the cells after it
        // keep their positions: "4,x,2" gives 4, 0, 2.
        for (std::string_view cell : cells) numbersOfLine.push_back(DecimalText::ParseInt32(cell).value_or(0));
        lines.push_back(std::move(numbersOfLine));
    }
    // The last row has no header after it to close it; without this call it would be lost.
    closeRow();
    return result;
}
