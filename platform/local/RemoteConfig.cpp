/*
 * Answers key lookups from two maps, the overrides first and then the values read from the file.
 * Get drives the file polling: there is no background thread, so an edit is noticed on the first
 * lookup after the interval, or by an explicit Reload. One non-recursive mutex guards both maps
 * and the file's stamps. Each public path releases it before calling the change handler, because a
 * handler that calls Get would otherwise deadlock.
 */
#include "platform/local/RemoteConfig.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace Local {

namespace {

// Line ends are stripped only at the back, which covers lines ending in CR LF. The result is a
// view into the caller's text and lives no longer than that text.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// An empty clock is replaced here, since calling an empty std::function throws. The first read
// cannot notify anyone, as no handler can be set yet.
RemoteConfig::RemoteConfig(std::filesystem::path dataDir, SteadyClock clock)
    : m_path(std::move(dataDir) / FileName),
      m_clock(clock ? std::move(clock) : SteadyClock([] { return std::chrono::steady_clock::now(); })) {
    std::lock_guard lock(m_mutex);
    ReloadLocked();
    m_lastCheck = m_clock();
}

std::optional<std::string> RemoteConfig::Get(const std::string& key) {
    // Must come before the lock below: it takes the same mutex and may run the change handler.
    MaybeReload();
    std::lock_guard lock(m_mutex);
    if (auto it = m_overrides.find(key); it != m_overrides.end()) return it->second;
    if (auto it = m_fileValues.find(key); it != m_fileValues.end()) return it->second;
    return std::nullopt;
}

void RemoteConfig::SetOverride(const std::string& key, const std::string& value) {
    {
        std::lock_guard lock(m_mutex);
        m_overrides[key] = value;
    }
    Engine::Log::Info("remote config: " + Engine::Log::Quote(key) + " = " + Engine::Log::Quote(value) + " (override)");
    // Runs even when the new value equals the old one.
    if (m_onChanged) m_onChanged();
}

void RemoteConfig::ClearOverride(const std::string& key) {
    {
        std::lock_guard lock(m_mutex);
        // The key falls back to its file value, if it has one.
        m_overrides.erase(key);
    }
    if (m_onChanged) m_onChanged();
}

bool RemoteConfig::ParseOverride(std::string_view pair, std::string& key, std::string& value, std::string& error) {
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Nothing is trimmed, and
    // key and value stay untouched on failure.
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
        error = "--remote " + Engine::Log::Quote(pair) + ": expected KEY=VALUE";
        return false;
    }
    if (eq == 0) {
        error = "--remote " + Engine::Log::Quote(pair) + ": the key is empty";
        return false;
    }
    key = std::string(pair.substr(0, eq));
    value = std::string(pair.substr(eq + 1));
    return true;
}

void RemoteConfig::ApplyOverrides(const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (pairs.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, value] : pairs) m_overrides[key] = value;
    }
    for (const auto& [key, value] : pairs)
        Engine::Log::Info("remote config: " + Engine::Log::Quote(key) + " = " + Engine::Log::Quote(value) +
                          " (override)");
    // One call for the whole batch, after every pair is in place, so the handler never sees half
    // of it.
    if (m_onChanged) m_onChanged();
}

std::string RemoteConfig::RunScriptCommand(std::string_view line) {
    line = TrimSpaces(line);
    constexpr std::string_view verb = "remote";
    // The character after the verb is checked too, so "remotely x y" is not taken for a command.
    if (line.substr(0, verb.size()) != verb ||
        (line.size() > verb.size() && line[verb.size()] != ' ' && line[verb.size()] != '\t'))
        return "not a remote command: \"" + std::string(line) + "\"";
    std::string_view rest = TrimSpaces(line.substr(verb.size()));
    const size_t space = rest.find_first_of(" \t");
    // The rest is already trimmed, so a blank found in it has a value after it: "remote speed 1 2"
    // sets "speed" to "1 2", while "remote speed" is rejected. A script therefore cannot set an
    // empty value.
    if (rest.empty() || space == std::string_view::npos)
        return "remote: expected \"remote KEY VALUE\", got \"" + std::string(line) + "\"";
    const std::string key(rest.substr(0, space));
    const std::string value(TrimSpaces(rest.substr(space)));
    SetOverride(key, value);
    return {};
}

void RemoteConfig::MaybeReload() {
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        const auto now = m_clock();
        if (m_lastCheck && now - *m_lastCheck < m_interval) return;
        // Stamped whatever the read finds, so a missing file is also looked for only once per
        // interval.
        m_lastCheck = now;
        changed = ReloadLocked();
    }
    if (changed && m_onChanged) m_onChanged();
}

bool RemoteConfig::Reload() {
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        m_lastCheck = m_clock();
        changed = ReloadLocked();
    }
    if (changed && m_onChanged) m_onChanged();
    return changed;
}

bool RemoteConfig::ReloadLocked() {
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(m_path, ec);
    if (!exists) {
        // Forgetting the file makes it read afresh if it returns, even with the same time and
        // size. A change is reported only if there were values to lose.
        if (!m_fileSeen) return false;
        m_fileSeen = false;
        const bool had = !m_fileValues.empty();
        m_fileValues.clear();
        return had;
    }
    const auto mtime = std::filesystem::last_write_time(m_path, ec);
    const auto size = std::filesystem::file_size(m_path, ec);
    if (m_fileSeen && mtime == m_mtime && size == m_size) return false;
    // The stamps are stored before parsing, so a broken file is warned about once per edit and not
    // at every check.
    m_fileSeen = true;
    m_mtime = mtime;
    m_size = size;

    // Filled apart from the live map. After a parse failure it stays empty, and the comparison
    // below then drops the old values.
    std::map<std::string, std::string> values;
    std::ifstream in(m_path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Engine::Log::Warning("remote config: " + m_path.string() +
                             " is not a JSON object of key to value; its values are ignored until it is fixed");
    } else {
        for (const auto& [key, value] : root.items()) {
            if (value.is_string())
                values[key] = value.get<std::string>();
            else if (value.is_number() || value.is_boolean())
                values[key] = value.dump();
            else
                Engine::Log::Warning("remote config: " + m_path.string() + ": " + Engine::Log::Quote(key) +
                                     " must be a string or a number; ignored");
        }
    }
    // A file saved again with the same pairs ends here, without a notification.
    if (values == m_fileValues) return false;
    m_fileValues = std::move(values);
    Engine::Log::Info("remote config: read " + std::to_string(m_fileValues.size()) + " values from " + m_path.string());
    return true;
}

}  // namespace Local
