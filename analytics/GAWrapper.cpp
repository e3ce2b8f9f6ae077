#include "analytics/GAWrapper.h"

#include <functional>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "framework/DecimalText.h"

namespace {

using Engine::ProgressionStatus;
using Engine::ResourceFlow;

Engine::IAnalyticsService& Service() { return Engine::Analytics::Service(); }

std::string Num(int value) { return std::to_string(value); }

// Bad remote texts already reported, so a getter asked every frame does not
// fill the log. Bounded: a remote value that keeps changing to new bad texts
// is reported until the set is full and then only the first ones are kept.
struct ReportedTexts {
    static constexpr size_t Limit = 256;
    std::mutex Mutex;
    // A text is kept as its length and hash: a remote value may be huge.
    std::set<std::tuple<std::string, size_t, size_t>> Seen;

    bool FirstTime(const std::string& key, const std::string& text) {
        std::lock_guard lock(Mutex);
        if (Seen.size() >= Limit) return false;
        return Seen.emplace(key, text.size(), std::hash<std::string>{}(text)).second;
    }
};

ReportedTexts& Reported() {
    static ReportedTexts reported;
    return reported;
}

}  // namespace

GAWrapper::~GAWrapper() { Unsubscribe(); }

void GAWrapper::Awake() {
    if (Instance && Instance.Get() != this) {
        GetWorld().Destroy(ObjectHandle());
        return;
    }
    // The engine has one scene for the whole run, so being Instance is all it
    // takes to survive scene changes.
    Instance = RefTo<GAWrapper>();

    Service().Initialize();

    // The service may announce new remote configuration on a thread of its
    // own; the relay hands it to the main thread first.
    m_relay = std::make_shared<MainThreadRelay>(GetWorld());
    std::weak_ptr<MainThreadRelay> relay = m_relay;
    m_updateListener = Service().AddRemoteConfigListener([relay] {
        if (auto r = relay.lock()) r->Post(&GAWrapper::onCommandCenterUpdate);
    });
    onCommandCenterUpdate();

    InitABTest();
}

void GAWrapper::OnDestroy() {
    Unsubscribe();
    if (Instance.Get() == this) Instance = {};
}

void GAWrapper::Unsubscribe() {
    if (m_relay) m_relay->Detach();
    if (m_updateListener != 0) {
        Service().RemoveRemoteConfigListener(m_updateListener);
        m_updateListener = 0;
    }
}

void GAWrapper::onCommandCenterUpdate() {
    Engine::Log::Info("onCommandCenterUpdate");
    if (!Service().IsRemoteConfigReady()) Engine::Log::Info("IsCommandCenterReady false");
}

void GAWrapper::InitABTest() {
    ABTest = std::make_unique<::ABTest>();
    ABTest->Init();
    Service().SetCustomDimension01(ABTest->UseALevel.Value() ? "level-a" : "level-b");
}

// ---- remote configuration ----

int GAWrapper::GetRemoteInt(const std::string& key, int defaultValue) {
    auto& service = Service();
    if (!service.IsRemoteConfigReady()) return defaultValue;
    const std::string text = service.GetRemoteConfigValue(key, Num(defaultValue));
    if (const auto value = DecimalText::ParseInt32(text)) return *value;
    if (Reported().FirstTime(key, text))
        Engine::Log::Warning("remote config: " + Engine::Log::Quote(key) + " has the value " +
                             Engine::Log::Quote(text) + ", which is not a 32-bit integer; using the default " +
                             Num(defaultValue));
    return defaultValue;
}

void GAWrapper::ResetWarningsForTests() {
    std::lock_guard lock(Reported().Mutex);
    Reported().Seen.clear();
}

bool GAWrapper::ShowAd() { return GetRemoteInt("show_ad", 1) != 0; }
int GAWrapper::InterstitialRuler() { return GetRemoteInt("in_ruler", 1); }
int GAWrapper::InterstitialStartLevel() { return GetRemoteInt("in_startlv", 3); }
int GAWrapper::InterstitialInterval() { return GetRemoteInt("in_interval", 25); }
int GAWrapper::InterstitialLevel() { return GetRemoteInt("in_played", 1); }
int GAWrapper::SkipStartLevel() { return GetRemoteInt("skip_lv", 3); }
int GAWrapper::DoubleRewardStartLevel() { return GetRemoteInt("d_rw_lv", 1); }
int GAWrapper::InterstitialOrderRuler() { return GetRemoteInt("in_order", 0); }

// ---- senders ----

void GAWrapper::SendProgression(ProgressionStatus status, const std::string& p1, const std::string& p2) {
    Service().AddProgressionEvent(status, p1, p2);
}

void GAWrapper::SendProgression(ProgressionStatus status, const std::string& p1, const std::string& p2,
                                const std::string& p3) {
    Service().AddProgressionEvent(status, p1, p2, p3);
}

void GAWrapper::SendResource(ResourceFlow flow, const std::string& currency, float amount, const std::string& itemType,
                             const std::string& itemId) {
    Service().AddResourceEvent(flow, currency, amount, itemType, itemId);
}

// ---- design events ----

void GAWrapper::DE_Enter() { Service().AddDesignEvent("homepage:enter"); }
void GAWrapper::DE_Sound() { Service().AddDesignEvent("homepage:set:sound"); }
void GAWrapper::DE_Vibrate() { Service().AddDesignEvent("homepage:set:vibrate"); }
void GAWrapper::DE_Shop() { Service().AddDesignEvent("homepage:shop"); }
void GAWrapper::DE_ShopRandom() { Service().AddDesignEvent("homepage:shop:random"); }
void GAWrapper::DE_ShopSelect(int id) { Service().AddDesignEvent("homepage:shop:skin_" + Num(id)); }
void GAWrapper::DE_PushEnter() { Service().AddDesignEvent("push:enter"); }
void GAWrapper::DE_Undo(int level) { Service().AddDesignEvent("gamePage:undo:level_" + Num(level)); }
void GAWrapper::DE_Hint(int level) { Service().AddDesignEvent("gamePage:hint:level_" + Num(level)); }
void GAWrapper::HomePageGamePageLevelRepeatDead(int level, int dead) {
    Service().AddDesignEvent("homePage:gamePage:repeat:repeat_" + Num(level) + ":" + Num(dead));
}
void GAWrapper::OnUserEnterMainPageClickButtonDesignEvent() { Service().AddDesignEvent("homePage: enter"); }

// ---- progression events ----

void GAWrapper::OnProgressionStart(int levelNumber) {
    SendProgression(ProgressionStatus::Start, "game", "level", Num(levelNumber));
}
void GAWrapper::OnProgressionComplete(int levelNumber) {
    SendProgression(ProgressionStatus::Complete, "game", "level", Num(levelNumber));
}
void GAWrapper::OnProgressionFailScore(int levelNumber) {
    SendProgression(ProgressionStatus::Fail, "game", "level", Num(levelNumber));
}
void GAWrapper::OnProgressionClickNextLevel(int levelNumber) {
    Engine::Log::Info("next level:" + Num(levelNumber));
    SendProgression(ProgressionStatus::Complete, "resultPage", "next level", Num(levelNumber));
}
void GAWrapper::PE_ResetClick(int level) {
    SendProgression(ProgressionStatus::Complete, "continuePage", "replay", Num(level));
}
void GAWrapper::PE_ResetClickCount(int level, int count) {
    SendProgression(ProgressionStatus::Complete, "continuePage2", Num(count), Num(level));
}
void GAWrapper::PE_SkinRewardClick(bool b, int level) {
    SendProgression(ProgressionStatus::Complete, "Skin_get", b ? "use" : "no", Num(level));
}
void GAWrapper::PE_SKinRewardGet(int level) {
    SendProgression(ProgressionStatus::Complete, "SkinGet_page", Num(level));
}
void GAWrapper::PE_CoinReviveClick(bool b, int level) {
    SendProgression(ProgressionStatus::Fail, "continuePage", b ? "gold" : "no", Num(level));
}
void GAWrapper::PE_VideoReviveClick(bool b, int level) {
    SendProgression(ProgressionStatus::Fail, "Continue_get", b ? "video" : "no", Num(level));
}
void GAWrapper::PE_VideoRevive(int level) {
    SendProgression(ProgressionStatus::Fail, "ContinueGet_page", "life_video", Num(level));
}
void GAWrapper::PE_SuccessPageInterstitialOnClickNext(int level) {
    SendProgression(ProgressionStatus::Complete, "ReplayPage", "carry", Num(level));
}
void GAWrapper::PE_FailPageInterstitialOnClickRestart(int level) {
    SendProgression(ProgressionStatus::Fail, "ReplayPage2", "replay", Num(level));
}
void GAWrapper::PE_DoubleCoinClick(bool b, int level) {
    SendProgression(ProgressionStatus::Complete, "resultPage", b ? "rewardVideo" : "no", Num(level));
}
void GAWrapper::PE_TreasureClick(bool b, int level) {
    SendProgression(ProgressionStatus::Complete, "treasurePage", b ? "video" : "no", Num(level));
}
void GAWrapper::PE_DoubleCoinGet(int level) {
    SendProgression(ProgressionStatus::Complete, "rewardVideo_page", Num(level));
}
void GAWrapper::PE_TreasureGet(int level) {
    SendProgression(ProgressionStatus::Complete, "treasureGet_page", Num(level));
}
void GAWrapper::PE_CoinReive(int level) {
    SendProgression(ProgressionStatus::Fail, "continuePage", "life_get", Num(level));
}
void GAWrapper::PE_SkipClick(int level) {
    SendProgression(ProgressionStatus::Complete, "skip_get", "click", Num(level));
}
void GAWrapper::PE_ParkClick(int level) {
    SendProgression(ProgressionStatus::Complete, "park_get", "click", Num(level));
}
void GAWrapper::PE_GoldClick(int level, bool click) {
    SendProgression(ProgressionStatus::Complete, "gold_get", click ? "rewardVideo" : "no", Num(level));
}
void GAWrapper::PE_Skip(int level) { SendProgression(ProgressionStatus::Complete, "skip_get", "videoAd", Num(level)); }
void GAWrapper::PE_ReviveTimeClick(bool b, int level) {
    SendProgression(ProgressionStatus::Fail, "timePage", b ? "timevideo" : "no", Num(level));
}
void GAWrapper::PE_ReviveTime(int level) {
    SendProgression(ProgressionStatus::Fail, "timevideo_Page", "time_video", Num(level));
}
void GAWrapper::PE_ChallengeFail(int level, bool isTimeout) {
    SendProgression(ProgressionStatus::Fail, "continuePage3", isTimeout ? "time" : "bomb", Num(level));
}

// ---- resource events ----

void GAWrapper::RE_VideoSkin() { SendResource(ResourceFlow::Source, "skin", 1, "Skin_get", "videoAd"); }
void GAWrapper::RE_VideRevive() { SendResource(ResourceFlow::Source, "life", 1, "Continue", "videoAd"); }
void GAWrapper::RE_TimeRevive() { SendResource(ResourceFlow::Source, "time", 5, "continue", "videoAd"); }
void GAWrapper::RE_ShopBuySkin(int skinid, int cost) {
    SendResource(ResourceFlow::Sink, "gold", static_cast<float>(cost), "skin", "skin_" + Num(skinid));
}
void GAWrapper::RE_VideoDoubleCoin() { SendResource(ResourceFlow::Source, "chance", 1, "bonus_coins", "videoAd"); }
void GAWrapper::RE_VideoTwoKey() { SendResource(ResourceFlow::Source, "key", 2, "key_get", "videoAd"); }
void GAWrapper::RE_ShopVideoSkin() { SendResource(ResourceFlow::Source, "skin", 1, "skin_get", "ramdom_video"); }
void GAWrapper::RE_CoinRevive() { SendResource(ResourceFlow::Source, "life", 1, "continue", "gold"); }
void GAWrapper::RE_VideoSkip() { SendResource(ResourceFlow::Source, "skip", 1, "skip_get", "videoAd"); }

// ---- business events ----

void GAWrapper::NewBusinessEvent(const std::string&, int, const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::string&) {}
void GAWrapper::NewBusinessEvent(const std::string&, int, const std::string&, const std::string&, const std::string&,
                                 const std::string&) {}
