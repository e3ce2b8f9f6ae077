#pragma once
// emscripten's libc++ has no floating-point from_chars/to_chars; the browser
// build of the level tools reads their numbers through the C library instead.
// Only that build includes this.
#include <cstdlib>
#include <string>
#include <string_view>

namespace LevelTools {

// Reads all of s as one number, as from_chars would: no leading space or '+'.
inline bool WebReadDouble(std::string_view s, double& out) {
    const std::string copy(s);
    char* e = nullptr;
    out = std::strtod(copy.c_str(), &e);
    return !copy.empty() && e == copy.c_str() + copy.size() && copy[0] != ' ' && copy[0] != '+';
}

}  // namespace LevelTools
