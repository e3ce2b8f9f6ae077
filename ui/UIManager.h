#pragma once
// The root of the game's UI. Holds the screens that live in the scene for
// the whole run (the main screen, the level HUD and the full-screen touch
// surface), opens the popup screens from templates into its popup layer, and
// switches between the hall, in-game and result presentations when the
// gameplay controller asks (it installs itself as the controller's IGameUI).
//
// Clearing the popup layer destroys every screen in it at the end of the
// frame; a screen opened after the clear in the same frame stays.
#include "platform/UI.h"
#include "puzzle/IGameUI.h"

class MainScreen;
class GameScreen;
class TouchPad;
class GuideScreen;

class UIManager : public Engine::Component, public IGameUI {
public:
    // The live manager; a second one destroys its own scene object.
    static inline Engine::Ref<UIManager> Instance;

    // The popup layer: parent of every screen opened from a template.
    Engine::ObjectRef Popup;
    Engine::Ref<::MainScreen> MainScreen;
    Engine::Ref<::GameScreen> GameScreen;
    Engine::Ref<::TouchPad> TouchPad;
    Engine::TemplateRef GuideScreenTemplate{"UI/GuideScreen"};
    Engine::TemplateRef SuccScreenTemplate{"UI/SuccScreen"};
    Engine::TemplateRef FailScreenTemplate{"UI/FailScreen"};
    Engine::TemplateRef PausedScreenTemplate{"UI/PausedScreen"};
    // The guide opened last. Never emptied here: the controller calls the
    // guide through it, and a guide that has gone ignores those calls.
    Engine::Ref<::GuideScreen> GuideScreen;

    UIManager() = default;
    ~UIManager() override;

    void ShowHallUI();
    void ShowGameUI() override;
    void ShowResultUI() override;
    void ShowSuccScreen() override;
    void ShowFailUI() override;
    void ShowPausedScreen();
    void ShowGuideScreen() override;
    void ResetGameScreen(int levelNum, float progress, int score) override;
    void SetLevelCaption(const std::string& caption) override;
    void SetProgresss(float p) override;
    void SetScore(int score) override;
    void ShowScoreTip(glm::vec3 worldPos, int score);
    void ShowReviveUI();

    // IGameUI: the level HUD's skip button and the guide.
    void UpdateSkipButton() override;
    bool HasGuideScreen() const override;
    float CardsBottomPx() const override;
    void OnHandleClick() override;
    void OnHandleRelease() override;
    void SetGuideIsEnterGame(bool value) override;

    // Destroys every screen that is a direct child of Popup now (at the end
    // of the frame).
    void ClearPopup();

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Opens a screen template under Popup; empty (with the reason logged)
    // when it cannot.
    Engine::ObjectRef OpenPopup(const Engine::TemplateRef& screen);
    bool m_isLive = false;
};
