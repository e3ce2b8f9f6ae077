// The layers, as the build cannot enforce them while every library publishes
// the repository root: each source file's includes are checked against what
// its folder may see. Dependencies point one way, downwards:
//   platform/physics   the rope solver: itself, glm and the standard library
//   platform/engine    the engine core: itself and the platform headers
//   platform/rope      the solver's engine components: engine, physics, itself
//   platform/local     outside-service stand-ins: the engine and itself
//   platform/desktop   the window: the engine and itself; the only home of
//                      SDL and OpenGL
//   platform (headers) the game's one door: anything under platform/
//   framework          the game's own library: itself and the platform headers
//   player ads analytics puzzle ui haptics   the game: each other, framework,
//                      the stage model and the platform headers, never a header
//                      inside platform/'s folders
//   tools/leveltools   the level tools' stage model (rules, solver): itself and the
//                      standard library; the game plans its hints on it
//   tools/baker        the baker and the bridge from plans to stage files: the game, the
//                      stage model and the platform headers; the app makes the daily stage on it
//   app                anything but tools (tools/baker aside), tests, benchmarks and fuzzers
//   tools              anything but tests, benchmarks and fuzzers
//   tests bench fuzz   anything
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kGame = {"framework", "player", "ads", "analytics", "puzzle", "ui", "haptics"};
const std::set<std::string> kPlatformDirs = {"platform/physics", "platform/engine", "platform/rope", "platform/local",
                                             "platform/desktop"};

// The layer a repository path belongs to: its first folder, or for platform/
// its second ("platform" alone for the headers at its top).
std::string LayerOf(const std::string& path) {
    const size_t a = path.find('/');
    if (a == std::string::npos) return "";
    const std::string first = path.substr(0, a);
    if (path.rfind("tools/leveltools/", 0) == 0) return "tools/leveltools";
    if (path.rfind("tools/baker/", 0) == 0) return "tools/baker";
    if (first != "platform") return first;
    const size_t b = path.find('/', a + 1);
    return b == std::string::npos ? "platform" : path.substr(0, b);
}

bool MaySee(const std::string& from, const std::string& to) {
    if (from == to) return true;
    if (from == "tests" || from == "bench" || from == "fuzz") return true;
    if (from == "tools") return to != "tests" && to != "bench" && to != "fuzz";
    if (from == "tools/leveltools") return false;
    if (from == "app") return to != "tools" && to != "tests" && to != "bench" && to != "fuzz";
    if (from == "tools/baker") return to == "platform" || to == "tools/leveltools" || kGame.count(to) > 0;
    if (from == "platform") return to == "platform" || kPlatformDirs.count(to) > 0;
    if (from == "platform/physics") return false;
    if (from == "platform/engine") return to == "platform";
    if (from == "platform/rope") return to == "platform" || to == "platform/engine" || to == "platform/physics";
    if (from == "platform/local" || from == "platform/desktop") return to == "platform" || to == "platform/engine";
    if (from == "framework") return to == "platform";
    if (kGame.count(from)) return to == "platform" || to == "tools/leveltools" || kGame.count(to) > 0;
    return false;
}

// Outside libraries by the folder or name their headers go by.
bool IsWindowingOrGl(const std::string& header) {
    return header.rfind("SDL", 0) == 0 || header.rfind("GL/", 0) == 0 || header.rfind("epoxy/", 0) == 0 ||
           header.rfind("GLES", 0) == 0;
}

struct Finding {
    std::string File;
    int Line;
    std::string Include;
    std::string Why;
};

std::vector<Finding> CheckRepository(const fs::path& root) {
    std::vector<Finding> found;
    const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
    for (const char* top :
         {"app", "framework", "player", "puzzle", "ads", "analytics", "ui", "haptics", "platform", "tools"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp")) continue;
            const std::string rel = fs::relative(entry.path(), root).generic_string();
            const std::string from = LayerOf(rel);
            std::ifstream in(entry.path());
            int lineNo = 0;
            for (std::string line; std::getline(in, line);) {
                ++lineNo;
                std::smatch m;
                if (std::regex_search(line, m, quoted)) {
                    const std::string inc = m[1];
                    if (inc.find('/') == std::string::npos || !fs::exists(root / inc)) continue;  // beside the file
                    const std::string to = LayerOf(inc);
                    if (!MaySee(from, to)) found.push_back({rel, lineNo, inc, from + " may not include " + to});
                } else if (std::regex_search(line, m, angled)) {
                    const std::string inc = m[1];
                    if (IsWindowingOrGl(inc) && from != "platform/desktop" && from != "tools")
                        found.push_back({rel, lineNo, inc, "SDL and OpenGL belong to platform/desktop"});
                    if (from == "platform/physics" && inc.find('/') != std::string::npos && inc.rfind("glm/", 0) != 0)
                        found.push_back({rel, lineNo, inc, "the rope solver takes glm and the standard library only"});
                }
            }
        }
    }
    return found;
}

TEST(Layer, EveryIncludeStaysWithinWhatItsLayerMaySee) {
    const auto found = CheckRepository(KW_SOURCE_ROOT);
    for (const Finding& f : found)
        ADD_FAILURE() << f.File << ":" << f.Line << ": #include " << f.Include << ": " << f.Why;
    EXPECT_TRUE(found.empty());
}

// The check itself on a small tree with one fault of each kind, so that a
// green run above means the rules were applied, not skipped.
TEST(Layer, TheCheckFindsEachKindOfFault) {
    const fs::path root = fs::temp_directory_path() /
                          ("knotwork-layer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("platform/Engine.h", "#pragma once\n#include \"platform/engine/World.h\"\n");
    write("platform/engine/World.h", "#pragma once\n#include \"platform/Log.h\"\n");
    write("platform/Log.h", "#pragma once\n");
    write("platform/physics/Solver.h", "#pragma once\n#include <glm/glm.hpp>\n#include <nlohmann/json.hpp>\n");
    write("ads/AdTask.h", "#pragma once\n#include \"platform/Engine.h\"\n#include \"platform/engine/World.h\"\n");
    write("framework/CUtils.h", "#pragma once\n#include \"ads/AdTask.h\"\n");
    write("ui/Screen.cpp", "#include <SDL2/SDL.h>\n#include \"ads/AdTask.h\"\n");
    write("platform/engine/Time.cpp", "#include \"app/Main.h\"\n");
    write("app/Main.h", "#pragma once\n");
    write("tools/leveltools/Stage.h", "#pragma once\n#include \"platform/Log.h\"\n");
    write("puzzle/Hint.cpp", "#include \"tools/leveltools/Stage.h\"\n");
    const auto found = CheckRepository(root);
    std::set<std::string> where;
    for (const Finding& f : found) where.insert(f.File + ":" + std::to_string(f.Line));
    EXPECT_EQ(where,
              (std::set<std::string>{"platform/physics/Solver.h:3", "ads/AdTask.h:3", "framework/CUtils.h:2",
                                     "ui/Screen.cpp:1", "platform/engine/Time.cpp:1", "tools/leveltools/Stage.h:2"}));
    fs::remove_all(root);
}

}  // namespace
