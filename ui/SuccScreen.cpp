#include "ui/SuccScreen.h"

#include "ads/Ads.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Stage.h"
#include "ui/ScreenTexts.h"

namespace {
// Runs when the interstitial request has finished, one frame later. It holds
// nothing of the screen: the screen may be gone by then, and the player must
// still reach the next level.
void AfterInterstitial(bool isReqSucc, bool /*isRewarded*/) {
    if (isReqSucc)
        if (Ads* ads = Ads::Instance.Get()) ads->PlayedInterstitialAds();
    if (GamePlay* game = GamePlay::Instance.Get()) game->NextLevel();
}
}  // namespace

void SuccScreen::Start() {
    // The controller still holds the number of the level just won.
    const GamePlay* game = GamePlay::Instance.Get();
    if (Engine::UIText* t = LevelText.Get())
        if (game) t->SetText(ScreenTexts::LevelCompleted(game->CurrentLevel));
    if (Engine::UIText* t = MovesText.Get()) {
        const ::Stage* stage = game ? game->Stage.Get() : nullptr;
        t->SetText(stage ? ScreenTexts::MovesAndBest(stage->Moves, stage->FewestMoves) : std::string());
    }
}

void SuccScreen::NextLevel() {
    if (GamePlay* game = GamePlay::Instance.Get()) game->NextLevel();
}

void SuccScreen::OnPointerClick(const Engine::PointerEventData&) {
    Ads* ads = Ads::Instance.Get();
    if (!ads || !ads->CanPlayInterstitial()) {
        NextLevel();
        return;
    }
    Engine::Log::Info("Play ads");
    ads->ShowInterstitial(&AfterInterstitial);
}

void SuccScreen::LoadFields(Engine::Fields& f) {
    f.ReadRef("LevelText", LevelText);
    f.ReadRef("MovesText", MovesText);
}
