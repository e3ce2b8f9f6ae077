#pragma once
// The level numbers and the progress bar of the HUD and of the result
// screens; on a result screen also the "cleared" or "completed" line.
#include <glm/glm.hpp>

#include "platform/UI.h"

class ProgressUI : public Engine::Component {
public:
    Engine::Ref<Engine::UIText> CurrLevelNum1, CurrLevelNum2;
    Engine::Ref<Engine::UIText> NextLevelNum1, NextLevelNum2;
    Engine::Ref<Engine::UIImage> ProgressBar;
    // Fill amount of the bar at progress 0 (x) and at progress 1 (y).
    glm::vec2 ProgressBarRange{0.0f, 1.0f};
    Engine::Ref<Engine::UIText> CompletedText;
    Engine::Ref<Engine::UIText> CleardText;

    // Both current labels show lv, both next labels lv + 1.
    void SetLevel(int lv);
    // Fill = x + (y - x) * p, with p held to 0..1.
    void SetProgresss(float p);
    // Level and progress of the game being played, then the cleared line
    // (succ) or the completed line.
    void RefreshResultUI(bool succ);

    void LoadFields(Engine::Fields& f) override;
};
