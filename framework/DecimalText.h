#pragma once
// Reading decimal integers out of stored and shipped text (preference lists,
// the level table): the same rules everywhere, so a number that reads in one
// place reads the same in another.
#include <cstdint>
#include <optional>
#include <string_view>

class DecimalText {
public:
    // True for space, tab, line feed, vertical tab, form feed and carriage return.
    static bool IsSpace(char c);
    // The text without white space at either end.
    static std::string_view Trim(std::string_view text);
    // A 32-bit signed decimal integer: white space around it and one leading
    // "+" or "-" are accepted; anything else (empty text, inner blanks,
    // letters, a value outside the 32-bit range) gives nullopt.
    static std::optional<int32_t> ParseInt32(std::string_view text);
};
