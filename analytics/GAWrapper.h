#pragma once
// The game's side of the analytics service: starts it, reports the player's
// A/B group as custom dimension 01, answers remote-configuration questions
// (integers keyed by short names, each with a built-in default) and turns the
// game's moments into analytics events with fixed names.
//
// The remote getters are class-wide and read the service on every call: a
// value that changes remotely applies at the next call. They work with or
// without a live wrapper (the service is reached through Engine::Analytics).
// Event operations are reached through Instance.
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/MainThreadRelay.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "player/ABTest.h"

class GAWrapper : public Engine::Component {
public:
    GAWrapper() = default;
    ~GAWrapper() override;

    // The live wrapper; a second one destroys its own scene object.
    static inline Engine::Ref<GAWrapper> Instance;

    // The player's A/B assignment, created by InitABTest.
    std::unique_ptr<::ABTest> ABTest;

    // ---- remote configuration (class-wide, read-only) ----
    static bool ShowAd();                 // "show_ad", default 1; true when non-zero
    static int InterstitialRuler();       // "in_ruler", default 1; non-zero: by levels, 0: by time
    static int InterstitialStartLevel();  // "in_startlv", default 3
    static int InterstitialInterval();    // "in_interval", default 25 (seconds)
    static int InterstitialLevel();       // "in_played", default 1 (levels)
    static int SkipStartLevel();          // "skip_lv", default 3
    static int DoubleRewardStartLevel();  // "d_rw_lv", default 1
    static int InterstitialOrderRuler();  // "in_order", default 0

    // The remote value of key as a strict 32-bit integer, or defaultValue when
    // the configuration is not ready or the text is not such an integer (that
    // case is reported once per key and text on the warning log).
    static int GetRemoteInt(const std::string& key, int defaultValue);

    // The service's remote-configuration-updated notification (main thread).
    static void onCommandCenterUpdate();

    // Draws (first run) or loads the A/B group and reports it as custom
    // dimension 01: "level-a" for group A, "level-b" otherwise.
    void InitABTest();

    // ---- design events ----
    void DE_Enter();
    void DE_Sound();
    void DE_Vibrate();
    void DE_Shop();
    void DE_ShopRandom();
    void DE_ShopSelect(int id);
    void DE_PushEnter();
    // Our own play aids: a move taken back, a hint shown (level played).
    void DE_Undo(int level);
    void DE_Hint(int level);
    void HomePageGamePageLevelRepeatDead(int level, int dead);
    void OnUserEnterMainPageClickButtonDesignEvent();

    // ---- progression events ----
    void OnProgressionStart(int levelNumber);
    void OnProgressionComplete(int levelNumber);
    void OnProgressionFailScore(int levelNumber);
    void OnProgressionClickNextLevel(int levelNumber);
    void PE_ResetClick(int level);
    void PE_ResetClickCount(int level, int count);
    void PE_SkinRewardClick(bool b, int level);
    void PE_SKinRewardGet(int level);
    void PE_CoinReviveClick(bool b, int level);
    void PE_VideoReviveClick(bool b, int level);
    void PE_VideoRevive(int level);
    void PE_SuccessPageInterstitialOnClickNext(int level);
    void PE_FailPageInterstitialOnClickRestart(int level);
    void PE_DoubleCoinClick(bool b, int level);
    void PE_TreasureClick(bool b, int level);
    void PE_DoubleCoinGet(int level);
    void PE_TreasureGet(int level);
    void PE_CoinReive(int level);
    void PE_SkipClick(int level);
    void PE_ParkClick(int level);
    void PE_GoldClick(int level, bool click);
    void PE_Skip(int level);
    void PE_ReviveTimeClick(bool b, int level);
    void PE_ReviveTime(int level);
    void PE_ChallengeFail(int level, bool isTimeout);

    // ---- resource events ----
    void RE_VideoSkin();
    void RE_VideRevive();
    void RE_TimeRevive();
    void RE_ShopBuySkin(int skinid, int cost);
    void RE_VideoDoubleCoin();
    void RE_VideoTwoKey();
    void RE_ShopVideoSkin();
    void RE_CoinRevive();
    void RE_VideoSkip();

    // ---- business events: accepted and not sent ----
    void NewBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                          const std::string& productId, const std::string& cardType, const std::string& receipt,
                          const std::string& signature);
    void NewBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                          const std::string& productId, const std::string& cardType, const std::string& receipt);

    // For tests: forgets which bad remote texts were already reported.
    static void ResetWarningsForTests();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static void SendProgression(Engine::ProgressionStatus status, const std::string& p1, const std::string& p2);
    static void SendProgression(Engine::ProgressionStatus status, const std::string& p1, const std::string& p2,
                                const std::string& p3);
    static void SendResource(Engine::ResourceFlow flow, const std::string& currency, float amount,
                             const std::string& itemType, const std::string& itemId);

    void Unsubscribe();

    std::shared_ptr<MainThreadRelay> m_relay;
    Engine::Analytics::ListenerId m_updateListener = 0;
};
