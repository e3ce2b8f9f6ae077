#pragma once
// Data files the game loads by resource path: "Table/level" is the file
// <root>/Table/level (or Table/level.txt), "Stages/Stage_001" is
// <root>/Stages/Stage_001.json. The root is set once by the app (--resources)
// or by a test.
#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();
    // The file a resource path names, trying the path as given, then with
    // ".txt" and ".json"; empty when none exists. Paths that try to leave the
    // root ("..", absolute paths) resolve to nothing.
    static std::optional<std::filesystem::path> Resolve(const std::string& resourcePath);
    // The text of a resource, or nullopt (with a warning naming the path).
    static std::optional<std::string> LoadText(const std::string& resourcePath);
    // Finds the shipped resources folder: $KNOTWORK_RESOURCES, then the
    // installed <exe dir>/../share/games/knotwork, then <exe dir>/resources,
    // <exe dir>/../resources, ..., then ./resources.
    static std::filesystem::path FindDefaultRoot(const std::filesystem::path& exeDir);
};

}  // namespace Engine
