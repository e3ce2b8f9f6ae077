#include "platform/local/HouseAds.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/engine/World.h"

namespace Local {

namespace {
const char* CardName(HouseAdCard card) {
    switch (card) {
        case HouseAdCard::None: return "none";
        case HouseAdCard::Interstitial: return "interstitial";
        case HouseAdCard::Rewarded: return "rewarded video";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new card kind is not handled.
    return "none";
}
}  // namespace

bool IsHouseAdNetwork(const std::string& network) {
    return network == "admob" || network == "vendor" || network == "fbad";
}

HouseAds::HouseAds(Engine::World& world) : m_world(&world) {
    // The handler captures this, so the object must stay at one address until the destructor
    // removes the hook.
    m_hook = world.AddEndOfFrameHandler([this] { Tick(m_world->Time().UnscaledDeltaTime); });
}

HouseAds::~HouseAds() {
    // The world may be gone or replaced by now, so the pointer is only compared until it proves to
    // be the current world.
    if (Engine::World::HasCurrent() && &Engine::World::Current() == m_world) m_world->RemoveHandler(m_hook);
}

void HouseAds::SetFill(const std::string& network, HouseAdFill fill) { m_fill[network] = fill; }

HouseAdFill HouseAds::Fill(const std::string& network) const {
    auto it = m_fill.find(network);
    // A network that was never configured fills.
    return it == m_fill.end() ? HouseAdFill::Fill : it->second;
}

void HouseAds::StartLoad(const std::string& network, LoadDone done) {
    // The outcome is settled here, not when the load ends: a later SetFill affects only later
    // loads. With the default times, Fill succeeds after 0.5 s, Slow succeeds after 6 s, and
    // NoFill and FailToLoad fail after 0.5 s with their own message.
    const HouseAdFill fill = Fill(network);
    PendingLoad load{network, fill == HouseAdFill::Slow ? SlowLoadSeconds : LoadSeconds,
                     fill == HouseAdFill::Fill || fill == HouseAdFill::Slow,
                     fill == HouseAdFill::NoFill       ? "No fill"
                     : fill == HouseAdFill::FailToLoad ? "Network error"
                                                       : "",
                     std::move(done)};
    m_loads.push_back(std::move(load));
}

void HouseAds::ShowCard(const std::string& network, HouseAdCard card, std::function<void()> onReward,
                        std::function<void()> onClosed) {
    // Finishing the old card runs its closed callback and clears both stored callbacks, so it has
    // to come before the new ones are stored.
    if (m_view.Card != HouseAdCard::None) FinishCard(false);  // one card at a time
    m_view.Card = card;
    m_view.CardNetwork = network;
    m_view.SecondsLeft = card == HouseAdCard::Rewarded ? RewardedSeconds : InterstitialSeconds;
    m_view.CloseButton = card == HouseAdCard::Rewarded;  // a rewarded card may be left at any time
    m_view.RewardEarned = false;
    m_onReward = std::move(onReward);
    m_onClosed = std::move(onClosed);
    m_lastWholeSecond = static_cast<int>(std::ceil(m_view.SecondsLeft));
    Engine::Log::Info(std::string("house ad: ") + CardName(card) + " card of " + network + ", " +
                      std::to_string(m_lastWholeSecond) + " s");
    Publish();
}

void HouseAds::ShowBanner(const std::string& network) {
    if (m_view.BannerNetwork == network) return;
    m_view.BannerNetwork = network;
    Engine::Log::Info("house ad: banner strip of " + network);
    Publish();
}

void HouseAds::HideBanner(const std::string& network) {
    // A network can take down only its own strip; one that another network has put up since stays.
    if (m_view.BannerNetwork != network) return;
    m_view.BannerNetwork.clear();
    Engine::Log::Info("house ad: banner strip of " + network + " removed");
    Publish();
}

bool HouseAds::Close() {
    // The CloseButton flag decides: it is set from the start on a rewarded card, and on an
    // interstitial once the countdown ends.
    if (m_view.Card == HouseAdCard::None || !m_view.CloseButton) return false;
    FinishCard(false);
    return true;
}

void HouseAds::FinishCard(bool rewardedPaid) {
    if (rewardedPaid && !m_view.RewardEarned) {
        m_view.RewardEarned = true;
        Engine::Log::Info("house ad: reward earned on " + m_view.CardNetwork);
        if (auto pay = m_onReward) pay();
    }
    Engine::Log::Info(std::string("house ad: ") + CardName(m_view.Card) + " card of " + m_view.CardNetwork + " closed" +
                      (m_view.Card == HouseAdCard::Rewarded && !m_view.RewardEarned ? " early, no reward" : ""));
    // Moved out so that the view and callbacks are already reset when it runs, which lets it show
    // the next card straight away. The explicit nullptr is needed because a moved-from
    // std::function has no specified content.
    auto closed = std::move(m_onClosed);
    m_onClosed = nullptr;
    m_onReward = nullptr;
    // The strip is independent of the card and outlives it.
    const std::string banner = m_view.BannerNetwork;
    m_view = HouseAdView{};
    m_view.BannerNetwork = banner;
    Publish();
    if (closed) closed();
}

void HouseAds::Tick(double realSeconds) {
    // Loads finish in the order they were asked for.
    std::vector<PendingLoad> due;
    // Time is taken off all loads before any callback runs, so a load started from a callback
    // keeps its full time until the next tick.
    for (auto& l : m_loads) l.Remaining -= realSeconds;
    for (auto it = m_loads.begin(); it != m_loads.end();) {
        if (it->Remaining <= 0) {
            due.push_back(std::move(*it));
            it = m_loads.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& l : due)
        if (l.Done) l.Done(l.Succeeds, l.Message);

    if (m_view.Card == HouseAdCard::None) return;
    m_view.SecondsLeft = std::max(0.0, m_view.SecondsLeft - realSeconds);
    // Observers hear about whole seconds only, not each frame. From 5.0 s, a tick of 0.4 leaves
    // 4.6, which still rounds up to 5 and is not published; a further 0.6 leaves 4.0 and
    // publishes.
    const int whole = static_cast<int>(std::ceil(m_view.SecondsLeft));
    if (whole != m_lastWholeSecond) {
        m_lastWholeSecond = whole;
        Publish();
    }
    if (m_view.SecondsLeft > 0) return;
    if (m_view.Card == HouseAdCard::Rewarded && !m_view.RewardEarned) {
        // Set before paying, so the reward cannot be paid twice for one card. The callback is
        // copied because it may close the card, which clears m_onReward while it is still running.
        m_view.RewardEarned = true;
        Engine::Log::Info("house ad: reward earned on " + m_view.CardNetwork);
        if (auto pay = m_onReward) pay();
        Publish();
    }
    if (!m_view.CloseButton) {
        m_view.CloseButton = true;
        Publish();
    }
    // The card is checked again because a reward callback or an observer may have closed it above.
    // Without AutoClose it stays up until Close, a scripted event or another card ends it.
    if (AutoClose && m_view.Card != HouseAdCard::None) FinishCard(false);
}

int HouseAds::AddObserver(std::function<void(const HouseAdView&)> observer) {
    const int id = m_nextObserver++;
    m_observers[id] = std::move(observer);
    return id;
}

void HouseAds::RemoveObserver(int id) { m_observers.erase(id); }

void HouseAds::Publish() {
    // An observer removed during this round is still called from the copy; one added during it
    // waits for the next change.
    auto observers = m_observers;  // an observer may remove itself
    for (auto& [id, fn] : observers)
        if (fn) fn(m_view);
}

bool HouseAds::ScriptEvent(const std::string& network, const std::string& event, std::string* error) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!IsHouseAdNetwork(network))
        return fail("ad: unknown network \"" + network + "\" (expected admob, vendor or fbad)");
    static const char* kEvents[] = {"loaded", "failed", "opened", "closed", "rewarded", "shown", "clicked"};
    bool known = false;
    for (const char* e : kEvents) known = known || event == e;
    if (!known)
        return fail("ad: unknown event \"" + event +
                    "\" (expected loaded, failed, opened, closed, rewarded, shown or clicked)");
    Engine::Log::Info("house ad: scripted " + event + " on " + network);
    if (event == "loaded" || event == "failed") {
        const bool ok = event == "loaded";
        // The network's loads are taken out first, so a callback can start a new load without
        // finishing it in the same event. The scripted result overrides the fill setting: "loaded"
        // succeeds even for a load begun under NoFill.
        std::vector<PendingLoad> mine;
        for (auto it = m_loads.begin(); it != m_loads.end();) {
            if (it->Network == network) {
                mine.push_back(std::move(*it));
                it = m_loads.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& l : mine)
            if (l.Done) l.Done(ok, ok ? "" : "Network error");
    } else if (event == "closed") {
        // The card goes before the strip: with both up for one network, the first "closed" ends
        // the card and a second removes the banner. The close button is not consulted.
        if (m_view.Card != HouseAdCard::None && m_view.CardNetwork == network)
            FinishCard(false);
        else
            HideBanner(network);
    } else if (event == "rewarded") {
        if (m_view.Card == HouseAdCard::Rewarded && m_view.CardNetwork == network && !m_view.RewardEarned) {
            // The card stays up and its countdown goes on; when it reaches 0, this flag stops Tick
            // from paying again.
            m_view.RewardEarned = true;
            if (auto pay = m_onReward) pay();
            Publish();
        }
    }
    return true;
}

}  // namespace Local
