/*
 * Turns each vibration request into a log line, then an Event passed synchronously to the
 * observers.
 */
#include "platform/local/VibrationLog.h"

#include "platform/Log.h"

namespace Local {

void VibrationLog::Vibrate() {
    Engine::Log::Info("vibration: default");
    Publish({"default", {}, -1});
}

void VibrationLog::PlayPattern(const std::vector<int64_t>& pattern, int32_t repeat) {
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) text += (i ? "," : "") + std::to_string(pattern[i]);
    Engine::Log::Info("vibration: pattern " + text + " repeat " + std::to_string(repeat));
    Publish({"pattern", pattern, repeat});
}

int VibrationLog::AddObserver(Observer observer) {
    // Ids start at 1 and grow, and the map iterates by id, which gives the order of adding.
    m_observers[++m_lastId] = std::move(observer);
    return m_lastId;
}

void VibrationLog::RemoveObserver(int id) { m_observers.erase(id); }

void VibrationLog::Publish(const Event& event) {
    // An observer removed during the loop still receives this event from the copy.
    const auto observers = m_observers;  // an observer may remove itself
    for (const auto& [id, observer] : observers)
        if (observer) observer(event);
}

}  // namespace Local
