#pragma once
// Where the player's data lives: the directory given by --data-dir, else
// $XDG_DATA_HOME/knotwork, else ~/.local/share/knotwork. The directory is
// created when missing; a failure comes back as a message for the caller to
// report, never as an exception.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

struct DataDirectoryResult {
    std::filesystem::path Path;  // set when Ok()
    std::string Error;           // names the directory and the reason otherwise
    bool Ok() const { return Error.empty(); }
};

// The two variables the lookup depends on, so that tests need not touch the
// process environment. An unset variable is std::nullopt.
struct DataDirectoryEnvironment {
    std::optional<std::string> XdgDataHome;
    std::optional<std::string> Home;
    static DataDirectoryEnvironment FromProcess();
};

// An empty or relative XDG_DATA_HOME is ignored, as the XDG base directory
// rules ask, and HOME is used instead; an empty HOME counts as unset.
DataDirectoryResult DataDirectory(std::optional<std::filesystem::path> overrideDir,
                                  const DataDirectoryEnvironment& environment);
DataDirectoryResult DataDirectory(std::optional<std::filesystem::path> overrideDir);

// Holds the data directory for one game at a time: an exclusive flock on its
// ".lock" file, kept until the object goes away (or the process ends, so a
// killed game leaves nothing stale behind). Two games on one folder would
// each save over the other's progress.
class DataDirectoryLock {
public:
    // Nothing, with error naming the folder, when another game holds it or
    // the lock file cannot be opened.
    static std::unique_ptr<DataDirectoryLock> Acquire(const std::filesystem::path& dir, std::string& error);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

private:
    explicit DataDirectoryLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace Engine
