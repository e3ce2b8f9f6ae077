#pragma once
// Collects what happened between two trace lines: log lines, analytics
// events, ad requests and their outcomes, vibrations. Each trace line takes
// (and empties) what was collected, so every event appears exactly once.
// Nothing here reads the wall clock: the same run gives the same trace.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/LocalServices.h"

namespace App {

class TraceRecorder {
public:
    explicit TraceRecorder(LocalServices& services);
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // {"log": [...], "analytics": [...], "ads": [...], "vibrations": [...]}
    nlohmann::json TakeEvents();
    size_t PendingCount() const;

private:
    LocalServices& m_services;
    int m_logSink = -1;
    int m_vibrationObserver = -1;
    nlohmann::json m_log = nlohmann::json::array();
    nlohmann::json m_analytics = nlohmann::json::array();
    nlohmann::json m_ads = nlohmann::json::array();
    nlohmann::json m_vibrations = nlohmann::json::array();
};

}  // namespace App
