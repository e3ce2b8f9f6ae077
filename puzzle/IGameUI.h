#pragma once
// What the gameplay controller asks of the game's screens, without depending on the screens'
// code. The UI manager implements it and installs itself when it wakes:
//
//   void UIManager::Awake() { IGameUI::Install(RefTo<Engine::Component>(), this); ... }
//
// The controller calls through IGameUI::Current() and does nothing when no UI is installed or
// the installing component is gone (a headless test without screens plays the same). The
// installed object is reached only while its owner component is alive, so no dangling pointer
// survives the UI manager. A test may install a plain object it owns with a shared pointer.
#include <memory>
#include <string>

#include "platform/Engine.h"

class IGameUI {
public:
    virtual ~IGameUI() = default;

    virtual void ShowGameUI() = 0;
    virtual void ShowResultUI() = 0;
    virtual void ShowSuccScreen() = 0;
    virtual void ShowFailUI() = 0;
    virtual void ShowGuideScreen() = 0;
    virtual void ResetGameScreen(int level, float progress, int score) = 0;
    // The HUD's level caption in place of "Level N" (the daily stage), until the next reset.
    virtual void SetLevelCaption(const std::string& caption) { (void)caption; }
    // The level HUD's skip-button refresh.
    virtual void UpdateSkipButton() = 0;
    virtual void SetScore(int score) = 0;
    // The level HUD's progress bar.
    virtual void SetProgresss(float progress) = 0;
    // The tutorial guide, when the UI manager holds one.
    virtual bool HasGuideScreen() const = 0;
    // The lowest screen row (pixels, origin bottom left) of cards laid over
    // the play area, so the camera frames the stage below them; a negative
    // value when none is.
    virtual float CardsBottomPx() const { return -1.0f; }
    virtual void OnHandleClick() = 0;
    virtual void OnHandleRelease() = 0;
    // The guide's class-wide flag IsEnterGame.
    virtual void SetGuideIsEnterGame(bool value) = 0;

    // Installs the UI a component owns; it counts only while that component lives.
    static void Install(Engine::Ref<Engine::Component> owner, IGameUI* ui);
    // Installs a UI kept alive by the caller's shared pointer (tests, tools).
    static void Install(std::shared_ptr<IGameUI> ui);
    // Removes the installed UI (only if it is `ui`, when given).
    static void Uninstall(const IGameUI* ui = nullptr);
    // The installed UI, or null.
    static IGameUI* Current();
};
