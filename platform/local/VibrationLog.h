#pragma once
// The desktop's vibrator: nothing shakes, so every vibration is written to
// the log and offered to the observers (the trace writer subscribes here).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Vibration.h"

namespace Local {

class VibrationLog final : public Engine::IDeviceVibration {
public:
    struct Event {
        std::string Kind;              // "default" or "pattern"
        std::vector<int64_t> Pattern;  // empty for "default"
        int32_t Repeat = -1;
    };
    using Observer = std::function<void(const Event&)>;

    void Vibrate() override;
    void PlayPattern(const std::vector<int64_t>& pattern, int32_t repeat) override;

    // Observers are called in the order added, on the main thread.
    int AddObserver(Observer observer);
    void RemoveObserver(int id);

private:
    void Publish(const Event& event);

    std::map<int, Observer> m_observers;
    int m_lastId = 0;
};

}  // namespace Local
