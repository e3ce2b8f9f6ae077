#include "ads/Ads.h"

#include <algorithm>
#include <exception>
#include <string>

#include "ads/AdDispatcher.h"
#include "ads/AdMob.h"
#include "ads/AdSettings.h"
#include "ads/FBAd.h"
#include "ads/VendorAd.h"
#include "analytics/GAWrapper.h"
#include "platform/Engine.h"
#include "player/Game.h"

namespace {

std::function<int()>& LevelSource() {
    static std::function<int()> source;
    return source;
}

// Seconds since 1970-01-01 of a local calendar time (proleptic Gregorian),
// fractions included; only differences of two of them are ever used.
double ToSeconds(const Engine::LocalTime& t) {
    int64_t y = t.Year;
    const int64_t m = t.Month;
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.Day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    return static_cast<double>(days * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second) + t.Millisecond / 1000.0;
}

template <class Fn>
bool Guarded(const char* what, const AdBase& ad, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string(what) + " of " + AdvertiserName(ad.Advertiser()) + " failed: " + e.what());
    } catch (...) {
        Engine::Log::Warning(std::string(what) + " of " + AdvertiserName(ad.Advertiser()) + " failed");
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- start-up

void Ads::Awake() {
    if (Instance && Instance.Get() != this) {
        GetWorld().Destroy(ObjectHandle());
        return;
    }
    Instance = RefTo<Ads>();
    m_isLive = true;
    m_dispatcher = std::make_shared<AdDispatcher>(GetWorld());
    Init();
    Sort();
    InitControl();
}

void Ads::LoadFields(Engine::Fields& fields) {
    fields.Read("LastRewardVideoLevel", LastRewardVideoLevel);
    fields.Read("BannerTimeout", BannerTimeout);
    fields.Read("InterstitialTimeout", InterstitialTimeout);
    fields.Read("RewardedVideoTimeout", RewardedVideoTimeout);
}

void Ads::Init() {
    m_ads.clear();
    const AdSettings settings = AdSettings::Load();
    // Every adapter kind of the game. The audience network's adapter is kept
    // out of mediation: it is made and dropped, never initialised.
    std::vector<std::shared_ptr<AdBase>> made;
    made.push_back(std::make_shared<AdMob>(settings));
    made.push_back(std::make_shared<FBAd>(settings, ObjectHandle()));
    made.push_back(std::make_shared<VendorAd>(settings));
    for (auto& ad : made) {
        if (ad->Advertiser() == Advertiser::FBAd) continue;
        ad->SetDispatcher(m_dispatcher);
        Guarded("Init", *ad, [&] { ad->Init(); });
        m_ads.push_back(ad);
    }
}

void Ads::Sort() {
    for (auto* list : {m_bannerAds.get(), m_interstitialAds.get(), m_rewardedVideoAds.get()}) list->clear();
    for (auto& ad : m_ads) ad->BannerOrder = ad->InterstitialOrder = ad->RewardedVideoOrder = -1;
    static constexpr Advertiser kPriority[] = {Advertiser::AdMob, Advertiser::VendorAd, Advertiser::FBAd};
    struct Slot {
        AdBaseList* List;
        int32_t AdBase::*Order;
    };
    const Slot slots[] = {{m_bannerAds.get(), &AdBase::BannerOrder},
                          {m_interstitialAds.get(), &AdBase::InterstitialOrder},
                          {m_rewardedVideoAds.get(), &AdBase::RewardedVideoOrder}};
    for (const Slot& slot : slots) {
        std::vector<std::shared_ptr<AdBase>> entries;
        for (int32_t i = 0; i < 3; ++i) {
            auto it = std::find_if(m_ads.begin(), m_ads.end(),
                                   [&](const std::shared_ptr<AdBase>& a) { return a->Advertiser() == kPriority[i]; });
            if (it == m_ads.end()) continue;
            (**it).*slot.Order = i;
            entries.push_back(*it);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const auto& a, const auto& b) { return (*a).*slot.Order < (*b).*slot.Order; });
        for (auto& e : entries) slot.List->push_back(e);
    }
}

std::shared_ptr<const AdBaseList> Ads::ListOf(AdType type) const {
    switch (type) {
        case AdType::Banner: return m_bannerAds;
        case AdType::Interstitial: return m_interstitialAds;
        case AdType::RewardedVideo: return m_rewardedVideoAds;
    }
    return std::make_shared<AdBaseList>();
}

// ---------------------------------------------------------------- requests

void Ads::ShowBanner(AdCallback callback) {
    StartTask(std::make_shared<AdTask>(AdType::Banner, m_bannerAds, std::move(callback)));
}

void Ads::ShowInterstitial(AdCallback callback) {
    StartTask(std::make_shared<AdTask>(AdType::Interstitial, m_interstitialAds, std::move(callback)));
}

void Ads::ShowRewardedVideo(AdCallback callback, AdPlacement placement) {
    auto task = std::make_shared<AdTask>(AdType::RewardedVideo, m_rewardedVideoAds, std::move(callback));
    task->Placement = placement;
    StartTask(std::move(task));
}

namespace {
std::function<void(const Ads::RequestEvent&)>& RequestObserver() {
    static std::function<void(const Ads::RequestEvent&)> observer;
    return observer;
}
void NotifyRequest(const AdTask& task, bool outcome) {
    if (!RequestObserver()) return;
    Ads::RequestEvent e;
    e.Outcome = outcome;
    e.Type = task.AdType;
    e.Placement = task.Placement;
    e.IsReqSucc = outcome && task.IsReqSucc();
    e.IsRewarded = outcome && task.IsRewarded();
    RequestObserver()(e);
}
}  // namespace

void Ads::SetRequestObserver(std::function<void(const RequestEvent&)> observer) {
    RequestObserver() = std::move(observer);
}

void Ads::StartTask(std::shared_ptr<AdTask> task) {
    if (!task) return;
    NotifyRequest(*task, false);
    task->m_manager = RefTo<Ads>();
    m_tasks.push_back(task);
    task->ReqNextAd();
}

bool Ads::IsRewardedVideoReady(AdPlacement placement) {
    for (auto& weak : *m_rewardedVideoAds) {
        auto ad = weak.lock();
        bool ready = false;
        if (ad && Guarded("IsRewardedVideoReady", *ad, [&] { ready = ad->IsRewardedVideoReady(placement); }) && ready)
            return true;
    }
    return false;
}

void Ads::OnTaskCompleted(const std::shared_ptr<AdTask>& task) { std::erase(m_tasks, task); }

void Ads::ScheduleRequest(std::shared_ptr<AdTask> task) { StartRoutine(ReqNextAdCo(std::move(task))); }

void Ads::ScheduleCallback(std::shared_ptr<AdTask> task) { StartRoutine(CallbackCo(std::move(task))); }

Engine::Routine Ads::ReqNextAdCo(std::shared_ptr<AdTask> task) {
    co_await Engine::NextFrame();
    task->CurrentAdIdx += 1;
    const int32_t type = static_cast<int32_t>(task->AdType);
    const auto& list = task->AdList;
    if (type < 0 || type > 2 || !list || task->CurrentAdIdx < 0 ||
        static_cast<size_t>(task->CurrentAdIdx) >= list->size()) {
        task->OnFinished(false, false);
        co_return;
    }
    auto ad = (*list)[static_cast<size_t>(task->CurrentAdIdx)].lock();
    task->Current = ad;
    if (!ad) {
        task->ReqNextAd();
        co_return;
    }
    const uint64_t before = task->m_requests;
    task->m_opened = false;
    bool showing = false;
    const bool ok = Guarded("Show", *ad, [&] {
        switch (task->AdType) {
            case AdType::Banner: showing = ad->ShowBanner(task); break;
            case AdType::Interstitial: showing = ad->ShowInterstitial(task); break;
            case AdType::RewardedVideo: showing = ad->ShowRewardedVideo(task); break;
        }
    });
    if (task->m_requests != before || task->IsFinished()) co_return;
    if (!ok) {
        // It threw before passing the task on: treat it as unable to serve.
        task->ReqNextAd();
    } else if (showing) {
        // The ad is open: a full-screen ad the player may watch as long as
        // they like, or a banner view on screen that loads in place. Its
        // network reports the outcome (a reward, a loaded or failed banner)
        // and no clock may override it: a banner given up on while loading
        // would be asked for again, and the new request would destroy the
        // view just before it filled.
        task->m_opened = true;
        task->m_deadline = -1.0;
        if (task->AdType == AdType::Banner) EndReplacedBanners(*task, *ad);
    } else {
        // It took the task without showing anything or passing it on: it is
        // still loading. Do not wait for it forever.
        task->m_watchedRequests = task->m_requests;
        task->m_deadline = GetWorld().UnscaledTime() + TimeoutOf(task->AdType);
    }
}

void Ads::EndReplacedBanners(const AdTask& current, const AdBase& ad) {
    // A network keeps one banner: the view it just put up replaced the one an
    // earlier request was waiting on, whose report can no longer come.
    const auto tasks = m_tasks;  // finishing one schedules work; walk a copy
    for (auto& other : tasks) {
        if (other.get() == &current || other->AdType != AdType::Banner || !other->IsOpen()) continue;
        if (other->Current.lock().get() != &ad) continue;
        Engine::Log::Info(std::string("banner request replaced by a newer one on ") + AdvertiserName(ad.Advertiser()));
        other->OnFinished(false, false);
    }
}

Engine::Routine Ads::CallbackCo(std::shared_ptr<AdTask> task) {
    co_await Engine::NextFrame();
    OnTaskCompleted(task);
    NotifyRequest(*task, true);
    task->RunCallback();
}

double Ads::TimeoutOf(AdType type) const {
    switch (type) {
        case AdType::Banner: return BannerTimeout;
        case AdType::Interstitial: return InterstitialTimeout;
        case AdType::RewardedVideo: return RewardedVideoTimeout;
    }
    return BannerTimeout;
}

void Ads::Update() {
    const double now = GetWorld().UnscaledTime();
    // Walk a copy: finishing a task schedules work but must not disturb the walk.
    const auto tasks = m_tasks;
    for (auto& task : tasks) {
        if (task->m_deadline < 0 || task->IsFinished()) continue;
        if (task->m_requests != task->m_watchedRequests) {
            task->m_deadline = -1.0;  // the network answered by passing it on
            continue;
        }
        if (now < task->m_deadline) continue;
        task->m_deadline = -1.0;
        auto ad = task->Current.lock();
        Engine::Log::Warning(std::string("ad request timed out: ") + (ad ? AdvertiserName(ad->Advertiser()) : "?") +
                             " did not report on its " + AdTypeName(task->AdType) + " within " +
                             std::to_string(static_cast<int>(TimeoutOf(task->AdType))) + " s");
        task->OnFinished(false, false);
    }
}

// ---------------------------------------------------------------- pacing

void Ads::SetCurrentLevelSource(std::function<int()> source) { LevelSource() = std::move(source); }

int Ads::CurrentLevel() {
    if (LevelSource()) return LevelSource()();
    return GGame::Game::User().LevelNum();
}

bool Ads::CanPlayInterstitial() const {
    if (!GAWrapper::ShowAd()) return false;
    const int32_t level = CurrentLevel();
    if (level == LastRewardVideoLevel) return false;
    if (level < GAWrapper::InterstitialStartLevel()) return false;
    if (GAWrapper::InterstitialRuler() != 0) {
        // Wider arithmetic: a far-off record must not wrap into "allowed".
        return static_cast<int64_t>(level) - m_lastInterstitialLevel >=
               static_cast<int64_t>(GAWrapper::InterstitialLevel());
    }
    const double elapsed = ToSeconds(Engine::LocalClock::Now()) - ToSeconds(m_lastInterstitialTime);
    return elapsed > static_cast<double>(GAWrapper::InterstitialInterval());
}

void Ads::PlayedInterstitialAds() {
    m_lastInterstitialTime = Engine::LocalClock::Now();
    m_lastInterstitialLevel = CurrentLevel();
}

void Ads::InitControl() {
    m_lastInterstitialTime = Engine::LocalClock::Now();
    m_lastInterstitialLevel = -100;
}

// ---------------------------------------------------------------- shut-down

Ads::~Ads() {
    // A world torn down without destruction steps: SDK threads must no
    // longer post into it.
    if (m_dispatcher) m_dispatcher->Close();
}

void Ads::OnDestroy() {
    if (!m_isLive) return;
    if (Instance.Get() == this) Instance = {};
    m_isLive = false;
    // The routines of this manager end with it; pending requests fail, and
    // each callback that has not run yet runs at the start of the next frame.
    auto tasks = std::move(m_tasks);
    m_tasks.clear();
    size_t failed = 0;
    for (auto& task : tasks) {
        if (!task->IsFinished()) ++failed;
        if (task->FinishWithoutManager()) GetWorld().Post([task] { task->RunCallback(); });
    }
    if (failed > 0)
        Engine::Log::Info("ads manager destroyed with " + std::to_string(failed) + " unanswered request(s): they fail");
    for (auto& ad : m_ads) Guarded("OnDestroy", *ad, [&] { ad->OnDestroy(); });
    if (m_dispatcher) m_dispatcher->Close();
    for (auto* list : {m_bannerAds.get(), m_interstitialAds.get(), m_rewardedVideoAds.get()}) list->clear();
    m_ads.clear();
}
