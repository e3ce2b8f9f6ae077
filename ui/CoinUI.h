#pragma once
// The player's coin count, kept current by listening to the profile from
// before its first frame until its teardown, with the coin icon's and the
// number's clips.
#include "framework/ListenerList.h"
#include "platform/UI.h"

class CoinUI : public Engine::Component {
public:
    Engine::Ref<Engine::ClipAnimation> Icon;
    Engine::Ref<Engine::ClipAnimation> Num;
    Engine::Ref<Engine::UIText> CoinNum;

    void SetNum(int num);
    void PlayIconAnim();
    void PlayNumAnim();
    void StopIconAnim();
    void StopNumAnim();

    bool IsListening() const { return m_listener != 0; }
    void LoadFields(Engine::Fields& f) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    ListenerId m_listener = 0;
};
