/*
 * Turns the parsed options into the process-wide state a run starts from: the resource root, then
 * the device, then the preferences store. A step that ends start-up puts its reason in Error and
 * returns at once, so later steps have not run. On the durable path the result also owns the data
 * directory's lock, which is why the caller has to keep it.
 */
#include "app/Bootstrap.h"

#include <system_error>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "platform/engine/DataDirectory.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/World.h"

namespace App {

// Defaulted here, not in the header, because destroying the unique_ptr member needs the complete
// DataDirectoryLock type, which the header only forward-declares.
BootstrapResult::BootstrapResult() = default;
BootstrapResult::BootstrapResult(BootstrapResult&&) noexcept = default;
BootstrapResult::~BootstrapResult() = default;

BootstrapResult Bootstrap(const Options& opts, const std::filesystem::path& exePath) {
    BootstrapResult r;
    std::error_code ec;
    // Started through PATH (as a desktop menu starts it), argv[0] is a bare
    // name; the kernel's link names the file itself, wherever it is installed.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = std::filesystem::weakly_canonical(exePath, ec);
    const std::filesystem::path exeDir = exe.parent_path();
    r.Where.ResourcesRoot =
        opts.ResourcesDir ? std::filesystem::path(*opts.ResourcesDir) : Engine::Resources::FindDefaultRoot(exeDir);
    // With ec passed in, a path that cannot be examined gives false instead of throwing, so it
    // ends in the same message as a missing folder.
    if (!std::filesystem::is_directory(r.Where.ResourcesRoot, ec)) {
        r.Error = "resources folder not found: " + r.Where.ResourcesRoot.string() + " (use --resources DIR)";
        return r;
    }
    Engine::Resources::SetRoot(r.Where.ResourcesRoot);

    Engine::Device::SetScreenSize(opts.ScreenWidth, opts.ScreenHeight);
    Engine::Device::SetPlatform(opts.Platform == "android" ? Engine::RuntimePlatform::Android
                                                           : Engine::RuntimePlatform::Desktop);
    Engine::Device::SetModel(opts.Platform == "android" ? "Android Device" : "Desktop");

    std::optional<std::filesystem::path> overrideDir;
    if (opts.DataDir) overrideDir = *opts.DataDir;
    auto dir = Engine::DataDirectory(overrideDir);
    if (!dir.Error.empty()) {
        // Without a data directory the game still plays, but nothing it
        // stores outlives the run; say so plainly.
        if (opts.DataDir) {
            r.Error = dir.Error;
            return r;
        }
        Engine::Log::Warning(dir.Error + "; progress will not be saved this run");
        Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
        // Ok() is true here although Lock is null and Durable is false, so a null Lock alone does
        // not mean failure.
        return r;
    }
    // The lock comes before the file store is built, so a run that fails to get it never installs
    // a store on that directory.
    r.Lock = Engine::DataDirectoryLock::Acquire(dir.Path, r.Error);
    if (!r.Lock) return r;
    r.Where.DataDir = dir.Path;
    Engine::Preferences::Install(std::make_shared<Engine::FilePreferences>(dir.Path));
    r.Where.Durable = true;
    return r;
}

void InstallEndOfFrameSave(Engine::World& world) {
    world.AddEndOfFrameHandler([] { Engine::Preferences::Flush(); });
}

}  // namespace App
