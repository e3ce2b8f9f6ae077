#pragma once
// Asks the ads manager for the banner when the game starts (if adverts are
// switched on) and again half a second of game time after every failed
// request, until some network serves one.
#include "ads/AdTypes.h"
#include "platform/Engine.h"

class BannerAd : public Engine::Component {
public:
    static inline Engine::Ref<BannerAd> Instance;

    void Require();
    void Callback(bool succ, bool reward);
    bool IsRequiring() const { return m_isRequiring; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool m_isRequiring = false;
    bool m_isLive = false;
};
