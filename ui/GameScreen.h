#pragma once
// The level HUD: "LEVEL n", the level progress, a reset button that
// restarts the level and a skip button that skips it after a rewarded video.
//
// The skip button shows only from the remote "skip_lv" level on, while
// adverts are on ("show_ad") and a skip video can play now. Besides the
// refresh at each level start, the rule is checked about twice a second
// while the HUD is shown, and not within 2 seconds of a click on skip.
#include <vector>

#include "ads/AdTypes.h"
#include "platform/UI.h"
#include "ui/UIScreen.h"

class ProgressUI;

class GameScreen : public UIScreen {
public:
    Engine::Ref<Engine::UIText> LevelText;
    Engine::Ref<ProgressUI> Progress;
    Engine::ObjectRef SkipButton;
    // Our play aids' buttons; hidden when their switch in the settings file is off.
    Engine::ObjectRef UndoButton;
    Engine::ObjectRef HintButton;

    void SetLevel(int lv);
    void SetProgresss(float p);
    void OnClickReset();
    void OnClickSkip();
    // The HUD's pause button: opens the pause screen.
    void OnClickPause();
    // Our play aids beside the specified buttons: take the last move back, show a hint.
    void OnClickUndo();
    void OnClickHint();
    // Shows or hides the skip button by the rule above.
    void UpdateSkipButton();
    // The rule itself: what UpdateSkipButton makes the button.
    static bool ShouldShowSkip(int currentLevel);

    // The outcome of a skip video: only a video that was served and watched
    // to its reward moves the player on a level.
    static void OnSkipVideoFinished(bool isReqSucc, bool isRewarded);

    bool IsSkipShown() const;
    // The Hint button dims while a hint is worked out.
    bool IsHintDimmed() const { return m_hintDimmed; }

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void UpdateHintButton();
    bool m_hintDimmed = false;
    std::vector<float> m_hintOpacity;
    double m_lastClickSkipTime = 0.0;
    double m_lastCheckVideoTime = 0.0;
    AdCallback m_skipCallback;
};
