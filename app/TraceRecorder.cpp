/*
 * Collects what happens between two trace lines: log messages, analytics events, ad requests and
 * vibrations. The constructor hooks a callback into each source, each callback appends to its own
 * list, and TakeEvents hands the lists over and starts new ones. The destructor takes the hooks
 * off again.
 */
#include "app/TraceRecorder.h"

#include "ads/Ads.h"
#include "platform/Log.h"
#include "platform/local/AnalyticsLocal.h"
#include "platform/local/VibrationLog.h"

namespace App {

// The callbacks capture this, so the recorder must stay at one address while they are hooked in.
// The services are kept by reference and must outlive it, as the destructor uses them.
TraceRecorder::TraceRecorder(LocalServices& services) : m_services(services) {
    m_logSink = Engine::Log::AddSink([this](Engine::LogLevel level, const std::string& text) {
        m_log.push_back({{"level", Engine::LogLevelName(level)}, {"text", text}});
    });
    if (m_services.Analytics)
        m_services.Analytics->Events().SetObserver([this](const nlohmann::json& e) {
            // The event log stamps wall-clock time; the trace leaves it out so
            // that a replay gives the same bytes.
            nlohmann::json copy = e;
            copy.erase("time");
            m_analytics.push_back(std::move(copy));
        });
    if (m_services.Vibration)
        m_vibrationObserver = m_services.Vibration->AddObserver([this](const Local::VibrationLog::Event& e) {
            m_vibrations.push_back({{"kind", e.Kind}, {"pattern", e.Pattern}, {"repeat", e.Repeat}});
        });
    Ads::SetRequestObserver([this](const Ads::RequestEvent& e) {
        nlohmann::json j = {{"event", e.Outcome ? "outcome" : "request"},
                            {"type", AdTypeName(e.Type)},
                            {"placement", AdPlacementName(e.Placement)}};
        // Only an outcome has a result, so a request entry carries neither of these keys.
        if (e.Outcome) {
            j["success"] = e.IsReqSucc;
            j["rewarded"] = e.IsRewarded;
        }
        m_ads.push_back(std::move(j));
    });
}

// Without this the sources would go on calling into a destroyed object. The null tests mirror
// those in the constructor.
TraceRecorder::~TraceRecorder() {
    Engine::Log::RemoveSink(m_logSink);
    if (m_services.Analytics) m_services.Analytics->Events().SetObserver(nullptr);
    if (m_services.Vibration) m_services.Vibration->RemoveObserver(m_vibrationObserver);
    Ads::SetRequestObserver(nullptr);
}

nlohmann::json TraceRecorder::TakeEvents() {
    nlohmann::json out = {{"log", std::move(m_log)},
                          {"analytics", std::move(m_analytics)},
                          {"ads", std::move(m_ads)},
                          {"vibrations", std::move(m_vibrations)}};
    // A moved-from json value is null, so each list is made an array again; otherwise a quiet
    // stretch would be written as null instead of an empty list. Each event is thus handed out
    // once.
    m_log = nlohmann::json::array();
    m_analytics = nlohmann::json::array();
    m_ads = nlohmann::json::array();
    m_vibrations = nlohmann::json::array();
    return out;
}

size_t TraceRecorder::PendingCount() const {
    return m_log.size() + m_analytics.size() + m_ads.size() + m_vibrations.size();
}

}  // namespace App
