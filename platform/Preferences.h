#pragma once
// The key-value preferences store: integer and string entries with
// caller-given defaults. Writes go to memory at once; the durable store puts
// them on disk at the end of the frame (Flush), so a kill never loses a write
// of an earlier frame. The game reaches the installed store through
// Preferences::Get*/Set* (the engine installs one per run, tests their own).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Engine {

class IPreferences {
public:
    virtual ~IPreferences() = default;
    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) const = 0;
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    // Writes pending changes to permanent storage; returns false (and logs) on
    // failure. A store with nothing pending does nothing.
    virtual bool Flush() = 0;
};

// Entries as they are held in memory and on disk.
struct PreferenceEntries {
    std::map<std::string, int32_t> Ints;
    std::map<std::string, std::string> Strings;
    bool operator==(const PreferenceEntries&) const = default;
};

// A store that lives only in memory (tests, and the fallback when the data
// directory cannot be written).
class MemoryPreferences final : public IPreferences {
public:
    int32_t GetInt(const std::string& key, int32_t defaultValue) const override;
    void SetInt(const std::string& key, int32_t value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    bool Flush() override { return true; }
    const PreferenceEntries& Entries() const { return m_entries; }

private:
    PreferenceEntries m_entries;
};

// Static facade over the installed store. With nothing installed, a
// MemoryPreferences is used so that code never meets a null store.
class Preferences {
public:
    static void Install(std::shared_ptr<IPreferences> store);
    static IPreferences& Store();
    // The installed store itself, so that a caller that installs another for a while (a game
    // played aside on a fresh profile) can put it back.
    static std::shared_ptr<IPreferences> Shared();
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static void SetInt(const std::string& key, int32_t value) { Store().SetInt(key, value); }
    static std::string GetString(const std::string& key, const std::string& defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static bool Flush() { return Store().Flush(); }
};

}  // namespace Engine
