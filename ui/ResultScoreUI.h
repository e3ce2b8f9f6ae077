#pragma once
// The score, the best score and the new-record badge of the fail screen.
#include "platform/UI.h"

class ResultScoreUI : public Engine::Component {
public:
    Engine::Ref<Engine::UIText> ScoreText;
    Engine::ObjectRef NewRecord;
    Engine::Ref<Engine::UIText> BestScoreText;

    // The stored score and "Best score: " with the best; on a failed level
    // (not succ) the badge replaces the best-score line after a new record.
    void Refresh(bool succ);

    void LoadFields(Engine::Fields& f) override;
};
