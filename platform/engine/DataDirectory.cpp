#include "platform/engine/DataDirectory.h"

#include <cstdlib>
#include <system_error>

namespace Engine {

DataDirectoryEnvironment DataDirectoryEnvironment::FromProcess() {
    DataDirectoryEnvironment env;
    if (const char* v = std::getenv("XDG_DATA_HOME")) env.XdgDataHome = v;
    if (const char* v = std::getenv("HOME")) env.Home = v;
    return env;
}

namespace {

DataDirectoryResult Ensure(const std::filesystem::path& dir, const std::string& origin) {
    namespace fs = std::filesystem;
    DataDirectoryResult result;
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    if (ec) absolute = dir;
    if (fs::exists(absolute, ec) && !fs::is_directory(absolute, ec)) {
        result.Error = "the data directory " + absolute.string() + " (" + origin + ") exists but is not a directory";
        return result;
    }
    fs::create_directories(absolute, ec);
    if (ec) {
        result.Error = "cannot create the data directory " + absolute.string() + " (" + origin + "): " + ec.message();
        return result;
    }
    result.Path = absolute;
    return result;
}

}  // namespace

DataDirectoryResult DataDirectory(std::optional<std::filesystem::path> overrideDir,
                                  const DataDirectoryEnvironment& environment) {
    if (overrideDir) {
        if (overrideDir->empty()) return {{}, "--data-dir was given an empty path"};
        return Ensure(*overrideDir, "from --data-dir");
    }
    if (environment.XdgDataHome && !environment.XdgDataHome->empty()) {
        std::filesystem::path base(*environment.XdgDataHome);
        if (base.is_absolute()) return Ensure(base / "knotwork", "from XDG_DATA_HOME");
    }
    if (environment.Home && !environment.Home->empty()) {
        return Ensure(std::filesystem::path(*environment.Home) / ".local" / "share" / "knotwork", "from HOME");
    }
    return {{}, "cannot find the data directory: neither XDG_DATA_HOME (absolute) nor HOME is set; "
                "give one with --data-dir DIR"};
}

DataDirectoryResult DataDirectory(std::optional<std::filesystem::path> overrideDir) {
    return DataDirectory(std::move(overrideDir), DataDirectoryEnvironment::FromProcess());
}

}  // namespace Engine
