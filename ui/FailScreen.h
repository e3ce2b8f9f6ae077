#pragma once
// The fail screen: the level's progress and the score; a click anywhere
// replays the same level with the score cleared.
#include "platform/UI.h"
#include "ui/UISingletonScreen.h"

class ProgressUI;
class ResultScoreUI;

class FailScreen : public UISingletonScreen<FailScreen>, public Engine::IPointerClickHandler {
public:
    Engine::Ref<ProgressUI> Progress;
    Engine::Ref<::ResultScoreUI> ResultScoreUI;

    // Stores a score of 0 and replays the level the profile holds.
    void Restart();
    void OnPointerClick(const Engine::PointerEventData& e) override;

    void LoadFields(Engine::Fields& f) override;

protected:
    void Start() override;
};
