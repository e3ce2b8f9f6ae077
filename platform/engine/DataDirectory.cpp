/*
 * Picks the directory for the player's data, creates it if needed, and locks it for one process.
 * DataDirectory settles on one candidate and hands it to Ensure, whose failure is final: no other
 * candidate is tried after it. DataDirectoryLock::Acquire expects the directory to exist, so it
 * comes after a successful lookup.
 */
#include "platform/engine/DataDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace Engine {

DataDirectoryEnvironment DataDirectoryEnvironment::FromProcess() {
    DataDirectoryEnvironment env;
    if (const char* v = std::getenv("XDG_DATA_HOME")) env.XdgDataHome = v;
    if (const char* v = std::getenv("HOME")) env.Home = v;
    return env;
}

namespace {

// The origin text goes into each message so the player can tell which setting led to the
// directory.
DataDirectoryResult Ensure(const std::filesystem::path& dir, const std::string& origin) {
    namespace fs = std::filesystem;
    DataDirectoryResult result;
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    if (ec) absolute = dir;
    // Checked first so that a plain file at this path gets a clear message of its own.
    if (fs::exists(absolute, ec) && !fs::is_directory(absolute, ec)) {
        result.Error = "the data directory " + absolute.string() + " (" + origin + ") exists but is not a directory";
        return result;
    }
    // An existing directory is no error here, so later runs pass through unchanged.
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
        // With "/data" the result is "/data/knotwork"; a relative "data" falls through to HOME.
        if (base.is_absolute()) return Ensure(base / "knotwork", "from XDG_DATA_HOME");
    }
    if (environment.Home && !environment.Home->empty()) {
        return Ensure(std::filesystem::path(*environment.Home) / ".local" / "share" / "knotwork", "from HOME");
    }
    return {{},
            "cannot find the data directory: neither XDG_DATA_HOME (absolute) nor HOME is set; "
            "give one with --data-dir DIR"};
}

DataDirectoryResult DataDirectory(std::optional<std::filesystem::path> overrideDir) {
    return DataDirectory(std::move(overrideDir), DataDirectoryEnvironment::FromProcess());
}

std::unique_ptr<DataDirectoryLock> DataDirectoryLock::Acquire(const std::filesystem::path& dir, std::string& error) {
    const std::filesystem::path file = dir / ".lock";
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to programs started by
    // exec. O_NOFOLLOW refuses a symbolic link in place of the lock file.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    int rc;
    // LOCK_NB fails at once instead of waiting for the other holder; only an interrupting signal
    // causes a retry.
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved because close may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            error =
                "the data folder " + dir.string() + " is in use by another game; close it or pass another --data-dir";
        else
            error = "cannot lock the data folder " + dir.string() + ": " + std::strerror(err);
        return nullptr;
    }
    return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(fd));
}

DataDirectoryLock::~DataDirectoryLock() {
    // Closing the descriptor gives up the lock. The file stays on disk, since the lock and not the
    // file's presence marks the folder as taken.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace Engine
