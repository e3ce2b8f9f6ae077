#pragma once
// The success screen: "Level n" over "Completed" for the level just won, and
// the moves it took beside the fewest that win it. A
// click anywhere goes on to the next level, after an interstitial advert
// when the pacing allows one.
#include "platform/UI.h"
#include "ui/UISingletonScreen.h"

class SuccScreen : public UISingletonScreen<SuccScreen>, public Engine::IPointerClickHandler {
public:
    Engine::Ref<Engine::UIText> LevelText;
    Engine::Ref<Engine::UIText> MovesText;  // this level's moves and the fewest that win it

    // Builds the next level now.
    void NextLevel();
    void OnPointerClick(const Engine::PointerEventData& e) override;

    void LoadFields(Engine::Fields& f) override;

protected:
    void Start() override;
};
