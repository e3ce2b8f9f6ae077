/*
 * Maps resource names to files under one process-wide root and reads them as text. Resolve vets
 * the name and tries a few endings; LoadText builds on it and logs a warning on failure.
 * FindDefaultRoot only suggests a directory, and the root stays as it is until SetRoot is called.
 */
#include "platform/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

namespace Engine {
namespace {
std::filesystem::path& RootRef() {
    static std::filesystem::path root = "resources";
    return root;
}

// A name with a ".." part is refused, even one like "a/../b" that would stay under the root.
bool IsSafeRelative(const std::string& p) {
    if (p.empty()) return false;
    std::filesystem::path path(p);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (auto& part : path)
        if (part == "..") return false;
    return true;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) { RootRef() = std::move(root); }
const std::filesystem::path& Resources::Root() { return RootRef(); }

std::optional<std::filesystem::path> Resources::Resolve(const std::string& resourcePath) {
    if (!IsSafeRelative(resourcePath)) return std::nullopt;
    const std::filesystem::path base = RootRef() / resourcePath;
    std::error_code ec;
    // The name as given wins. The endings are appended, not swapped in, so "level.1" goes on to
    // try "level.1.txt".
    for (const char* ext : {"", ".txt", ".json"}) {
        std::filesystem::path candidate = base;
        candidate += ext;
        // The error code form makes a failed lookup count as no match instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& resourcePath) {
    auto file = Resolve(resourcePath);
    if (!file) {
        Log::Warning("resource \"" + resourcePath + "\" not found under " + RootRef().string());
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        Log::Warning("resource \"" + resourcePath + "\" could not be read: " + file->string());
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::filesystem::path Resources::FindDefaultRoot(const std::filesystem::path& exeDir) {
    // A non-empty override is returned without checking that it exists.
    if (const char* env = std::getenv("KNOTWORK_RESOURCES"); env && *env) return env;
    std::error_code ec;
    // An installed game: <prefix>/games/knotwork reads <prefix>/share/games/knotwork.
    // Looked at before the walk up, so that a package unpacked under some
    // checkout never picks up that checkout's resources.
    const std::filesystem::path installed = exeDir.parent_path() / "share" / "games" / "knotwork";
    if (!exeDir.empty() && std::filesystem::is_directory(installed, ec)) return installed;
    std::filesystem::path dir = exeDir;
    // Looks in exeDir and up to four directories above it, stopping at the filesystem root, which
    // is its own parent.
    for (int i = 0; i < 5 && !dir.empty(); ++i) {
        if (std::filesystem::is_directory(dir / "resources", ec)) return dir / "resources";
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return "resources";
}

}  // namespace Engine
