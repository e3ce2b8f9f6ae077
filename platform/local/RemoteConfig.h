#pragma once
// The desktop's remote configuration: values from <data dir>/remote_config.json
// (an object of key to value; strings are taken as they stand, numbers and
// booleans as their JSON text), with overrides on top, which win: the
// command line's --remote KEY=VALUE pairs and the scripts' "remote KEY VALUE".
//
// The file is reloaded when its modification time or size changes; it is
// looked at no more often than once per CheckInterval of real time, so a
// getter asked every frame does not cost a stat each time. A file that is not
// a JSON object is reported with its path and gives no values until it is
// fixed. Values are handed out as text; whether they are integers is the
// caller's business.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Local {

class RemoteConfig {
public:
    static constexpr const char* FileName = "remote_config.json";
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RemoteConfig(std::filesystem::path dataDir, SteadyClock clock = {});

    // The value of key (override, then file), or nullopt.
    std::optional<std::string> Get(const std::string& key);

    void SetOverride(const std::string& key, const std::string& value);
    void ClearOverride(const std::string& key);

    // "KEY=VALUE" as given to --remote. The key must be non-empty; the value
    // may be empty. On a bad pair sets error and returns false.
    static bool ParseOverride(std::string_view pair, std::string& key, std::string& value, std::string& error);
    // Applies parsed command-line pairs in order (a later pair of one key wins).
    void ApplyOverrides(const std::vector<std::pair<std::string, std::string>>& pairs);
    // A script line "remote KEY VALUE" (VALUE is the rest of the line, trimmed).
    // Returns an empty text on success, else what is wrong with the line.
    std::string RunScriptCommand(std::string_view line);

    // Looks at the file now, whatever the interval. True when the values
    // changed.
    bool Reload();
    void SetCheckInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    // Called (on the caller's thread, outside the lock) when values change.
    void SetChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }

    const std::filesystem::path& FilePath() const { return m_path; }

private:
    bool ReloadLocked();  // m_mutex held
    void MaybeReload();

    std::filesystem::path m_path;
    SteadyClock m_clock;
    std::chrono::milliseconds m_interval{1000};
    std::optional<std::chrono::steady_clock::time_point> m_lastCheck;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_fileValues;
    std::map<std::string, std::string> m_overrides;
    // What the file looked like when last read: missing, or mtime and size.
    bool m_fileSeen = false;
    std::filesystem::file_time_type m_mtime{};
    uintmax_t m_size = 0;
    std::function<void()> m_onChanged;
};

}  // namespace Local
