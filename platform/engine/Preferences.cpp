#include "platform/Preferences.h"

namespace Engine {

// An int and a string entry may share a key only in the sense that the last
// write decides its kind: writing one kind removes the other, as a real
// key-value store has one value per key.
int32_t MemoryPreferences::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = m_entries.Ints.find(key);
    return it == m_entries.Ints.end() ? defaultValue : it->second;
}
void MemoryPreferences::SetInt(const std::string& key, int32_t value) {
    m_entries.Strings.erase(key);
    m_entries.Ints[key] = value;
}
std::string MemoryPreferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = m_entries.Strings.find(key);
    return it == m_entries.Strings.end() ? defaultValue : it->second;
}
void MemoryPreferences::SetString(const std::string& key, const std::string& value) {
    m_entries.Ints.erase(key);
    m_entries.Strings[key] = value;
}
bool MemoryPreferences::HasKey(const std::string& key) const {
    return m_entries.Ints.count(key) != 0 || m_entries.Strings.count(key) != 0;
}
void MemoryPreferences::DeleteKey(const std::string& key) {
    m_entries.Ints.erase(key);
    m_entries.Strings.erase(key);
}

namespace {
std::shared_ptr<IPreferences>& Installed() {
    static std::shared_ptr<IPreferences> store;
    return store;
}
}  // namespace

void Preferences::Install(std::shared_ptr<IPreferences> store) { Installed() = std::move(store); }

std::shared_ptr<IPreferences> Preferences::Shared() {
    Store();
    return Installed();
}

IPreferences& Preferences::Store() {
    auto& s = Installed();
    if (!s) s = std::make_shared<MemoryPreferences>();
    return *s;
}

}  // namespace Engine
