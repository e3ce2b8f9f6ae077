#pragma once
// Small command-line helpers shared by the level tools: numbers read
// strictly, files read whole.
#include <cstdint>
#include <optional>
#include <string>

namespace LevelTools {

class CliArgs {
public:
    static std::optional<double> Double(const std::string& text);
    static std::optional<std::uint64_t> Unsigned(const std::string& text);
    // Whole file, or nothing when it cannot be read.
    static std::optional<std::string> ReadFile(const std::string& path);
};

}  // namespace LevelTools
