#pragma once
// Runs the real headless binary on a play script and reads its trace back, the way a tester
// would; and a resources folder that is the shipped one with stages of the test's own.
#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace KwTest {

struct PlayResult {
    int Status = -1;
    std::vector<nlohmann::json> Lines;
    std::string Raw;
    std::string Err;
};

inline PlayResult Play(const std::string& script, const std::filesystem::path& data, const std::string& extra = "",
                       const std::string& resources = KW_RESOURCES_DIR, bool viaStdin = false) {
    TempDir tmp("knotwork-script");
    const auto scriptFile = tmp.Path() / "play.txt";
    std::ofstream(scriptFile) << script;
    const auto errFile = tmp.Path() / "stderr.txt";
    const std::string cmd = std::string(KW_BIN_DIR) + "/knotwork --headless --seed 7 --resources " + resources +
                            " --data-dir " + data.string() + (viaStdin ? " --script - <" : " --script ") +
                            scriptFile.string() + " --trace - " + extra + " 2>" + errFile.string();
    PlayResult r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) r.Raw += buf;
    const int status = p ? pclose(p) : -1;
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(r.Raw);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) r.Lines.push_back(nlohmann::json::parse(line));
    std::ifstream e(errFile);
    std::stringstream es;
    es << e.rdbuf();
    r.Err = es.str();
    return r;
}

// The shipped resources, linked, with Stages/ holding only the given stage files (template
// number -> file text).
class StageResources {
public:
    explicit StageResources(const std::map<int, std::string>& stages) {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(KW_RESOURCES_DIR))
            if (entry.path().filename() != "Stages")
                fs::create_symlink(entry.path(), m_dir.Path() / entry.path().filename());
        fs::create_directories(m_dir.Path() / "Stages");
        for (const auto& [n, text] : stages) {
            char name[32];
            std::snprintf(name, sizeof name, "Stage_%03d.json", n);
            std::ofstream(m_dir.Path() / "Stages" / name) << text;
        }
    }
    std::string Path() const { return m_dir.Path().string(); }

private:
    TempDir m_dir{"knotwork-resources"};
};

// Plays a script on the given level, its stage the given text, in a fresh data folder: the
// shape of every rule test on a stage of its own.
inline PlayResult PlayStage(int level, const std::string& stage, const std::string& script) {
    StageResources res({{level, stage}});
    TempDir data;
    return Play(script, data.Path(), "--level " + std::to_string(level), res.Path());
}

// The handles on each rod of a trace line, bottom first.
inline std::vector<std::vector<int>> Stacks(const nlohmann::json& line) {
    std::vector<std::vector<int>> out;
    for (auto& rod : line["rods"]) out.push_back(rod["handles"].get<std::vector<int>>());
    return out;
}

inline bool HasLog(const nlohmann::json& line, const std::string& text) {
    for (auto& l : line["log"])
        if (l["text"] == text) return true;
    return false;
}

}  // namespace KwTest
