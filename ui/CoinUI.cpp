/*
 * Shows the profile's coin count as text. Start writes the current value and subscribes, each
 * later change goes through SetNum, and OnDestroy ends the subscription.
 */
#include "ui/CoinUI.h"

#include <string>

#include "framework/EngineExtension.h"
#include "player/Game.h"

namespace {
void PlayFromStart(const Engine::Ref<Engine::ClipAnimation>& clip) {
    if (Engine::ClipAnimation* c = clip.Get()) EngineExtension::PlayFromStart(*c);
}
// Rewinds as well as stops, so the clip rests at its beginning instead of wherever it was
// interrupted, and leaves it disabled.
void StopAtStart(const Engine::Ref<Engine::ClipAnimation>& clip) {
    Engine::ClipAnimation* c = clip.Get();
    if (!c) return;
    c->Stop();
    EngineExtension::MoveToNormalizedTime(*c, 0.0f);
    c->SetEnabled(false);
    c->Stop();
}
}  // namespace

void CoinUI::Start() {
    IntAttrValue& coins = GGame::Game::User().Coins;
    SetNum(coins.Value());
    // The listener holds a handle: a change after this widget has gone does nothing.
    const Engine::Ref<CoinUI> self = RefTo<CoinUI>();
    m_listener = coins.onChanged.Subscribe([self](const int32_t& v) {
        if (CoinUI* ui = self.Get()) ui->SetNum(v);
    });
    StopIconAnim();
}

void CoinUI::OnDestroy() {
    // An id of 0 means not subscribed, so a teardown before Start, or a second one, leaves the
    // profile's listeners alone.
    if (m_listener != 0) GGame::Game::User().Coins.onChanged.Unsubscribe(m_listener);
    m_listener = 0;
}

void CoinUI::SetNum(int num) {
    if (Engine::UIText* t = CoinNum.Get()) t->SetText(std::to_string(num));
}

void CoinUI::PlayIconAnim() { PlayFromStart(Icon); }
void CoinUI::PlayNumAnim() { PlayFromStart(Num); }
void CoinUI::StopIconAnim() { StopAtStart(Icon); }
void CoinUI::StopNumAnim() { StopAtStart(Num); }

void CoinUI::LoadFields(Engine::Fields& f) {
    f.ReadRef("Icon", Icon);
    f.ReadRef("Num", Num);
    f.ReadRef("CoinNum", CoinNum);
}
