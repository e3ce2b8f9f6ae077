#pragma once
// The desktop's stand-in for the ad networks: house adverts for the game
// itself. An interstitial is a full-screen card with a countdown, closable
// once it reaches 0; a rewarded video is a card that pays only when watched
// to its end and pays nothing when closed early; a banner is a strip at the
// bottom. Each network can be set to fill, to have no fill, to fail to load
// or to be slow, so that the fallback from one network to the next shows.
//
// Until a front end draws it, the state is written to the log and handed to
// observers (the trace writer, later the renderer). Time runs on the world's
// real (unscaled) clock, at the end of each frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class World;
}

namespace Local {

enum class HouseAdFill { Fill, NoFill, FailToLoad, Slow };
enum class HouseAdCard { None, Interstitial, Rewarded };

// What the stand-in shows now.
struct HouseAdView {
    HouseAdCard Card = HouseAdCard::None;
    std::string CardNetwork;
    double SecondsLeft = 0.0;  // countdown (interstitial) or time to the reward (rewarded)
    bool CloseButton = false;
    bool RewardEarned = false;
    std::string BannerNetwork;  // empty: no banner strip
    bool operator==(const HouseAdView&) const = default;
};

class HouseAds {
public:
    explicit HouseAds(Engine::World& world);
    ~HouseAds();
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    double LoadSeconds = 0.5;
    double SlowLoadSeconds = 6.0;
    double InterstitialSeconds = 5.0;
    double RewardedSeconds = 5.0;
    // Headless runs have nobody to press the close button: close cards by
    // themselves when their time is up.
    bool AutoClose = true;

    // Network names: "admob", "vendor", "fbad".
    void SetFill(const std::string& network, HouseAdFill fill);
    HouseAdFill Fill(const std::string& network) const;

    // ---- used by the stand-in SDKs ----
    using LoadDone = std::function<void(bool loaded, const std::string& message)>;
    void StartLoad(const std::string& network, LoadDone done);
    void ShowCard(const std::string& network, HouseAdCard card, std::function<void()> onReward,
                  std::function<void()> onClosed);
    void ShowBanner(const std::string& network);
    void HideBanner(const std::string& network);

    // The player's close button (or back). Ignored while an interstitial
    // counts down; a rewarded card closed early pays nothing.
    bool Close();

    const HouseAdView& View() const { return m_view; }
    int AddObserver(std::function<void(const HouseAdView&)> observer);
    void RemoveObserver(int id);

    // A scripted SDK event ("ad NETWORK EVENT"): loaded/failed finish the
    // network's pending loads; closed closes its card (at once) or banner;
    // rewarded pays its rewarded card now; opened/shown/clicked are logged.
    // False, with *error naming the problem, for an unknown network or event.
    bool ScriptEvent(const std::string& network, const std::string& event, std::string* error);

    // Advances loads and cards; the constructor hooks it to the world's end
    // of frame, tests may call it directly.
    void Tick(double realSeconds);

private:
    struct PendingLoad {
        std::string Network;
        double Remaining;
        bool Succeeds;
        std::string Message;
        LoadDone Done;
    };
    void Publish();
    void FinishCard(bool rewardedPaid);

    Engine::World* m_world;
    uint64_t m_hook = 0;
    std::map<std::string, HouseAdFill> m_fill;
    std::vector<PendingLoad> m_loads;
    HouseAdView m_view;
    std::function<void()> m_onReward, m_onClosed;
    std::map<int, std::function<void(const HouseAdView&)>> m_observers;
    int m_nextObserver = 1;
    int m_lastWholeSecond = -1;
};

bool IsHouseAdNetwork(const std::string& network);

}  // namespace Local
