#pragma once
// Start-up shared by every front end: where the resources and the player's
// data live, the preferences store, the device the game believes it runs on,
// and the end-of-frame save. Returns what went wrong instead of throwing.
#include <filesystem>
#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace Engine {
class World;
class FilePreferences;
class DataDirectoryLock;
}  // namespace Engine

namespace App {

struct Platform {
    std::filesystem::path ResourcesRoot;
    std::filesystem::path DataDir;
    bool Durable = false;  // false: the store lives in memory only
};

struct BootstrapResult {
    BootstrapResult();
    BootstrapResult(BootstrapResult&&) noexcept;
    ~BootstrapResult();
    Platform Where;
    std::string Error;  // non-empty: print it and exit with ExitFailure
    // This game's hold on the data directory; keep the result for the run.
    std::unique_ptr<Engine::DataDirectoryLock> Lock;
    bool Ok() const { return Error.empty(); }
};

// Sets up resources, device and preferences from the options. The shipped
// resources are looked for beside the running program (/proc/self/exe);
// exePath, argv[0], stands in where that link cannot be read.
BootstrapResult Bootstrap(const Options& opts, const std::filesystem::path& exePath);

// Saves the preferences at the end of every frame of this world.
void InstallEndOfFrameSave(Engine::World& world);

}  // namespace App
