/*
 * Fills the two name tables that link screen data to code: component types by type name, and
 * methods by action name. The engine's and the framework's own registrations run first, then those
 * of the screens and widgets, then the actions. The names are plain strings that the compiler does
 * not check against their users, so renaming a class or method here does not rename it in the data
 * that refers to it.
 */
#include "ui/ScreenComponents.h"

#include "framework/AnimationEvent.h"
#include "framework/FrameworkComponents.h"
#include "platform/UI.h"
#include "ui/AlignToView.h"
#include "ui/CoinUI.h"
#include "ui/FailScreen.h"
#include "ui/GameScreen.h"
#include "ui/GuideScreen.h"
#include "ui/MainScreen.h"
#include "ui/PausedScreen.h"
#include "ui/ProgressUI.h"
#include "ui/ResultScoreUI.h"
#include "ui/SoundButton.h"
#include "ui/SuccScreen.h"
#include "ui/TouchPad.h"
#include "ui/UIManager.h"
#include "ui/UIRectLayout.h"
#include "ui/VibratorButton.h"

void RegisterScreenComponents() {
    Engine::RegisterUIComponents();
    RegisterFrameworkComponents();

    auto& r = Engine::ComponentRegistry::Instance();
    r.Register<UIManager>("UIManager");
    r.Register<MainScreen>("MainScreen");
    r.Register<TouchPad>("TouchPad");
    r.Register<GameScreen>("GameScreen");
    r.Register<SuccScreen>("SuccScreen");
    r.Register<FailScreen>("FailScreen");
    r.Register<PausedScreen>("PausedScreen");
    r.Register<GuideScreen>("GuideScreen");
    r.Register<ProgressUI>("ProgressUI");
    r.Register<ResultScoreUI>("ResultScoreUI");
    r.Register<CoinUI>("CoinUI");
    r.Register<SoundButton>("SoundButton");
    r.Register<VibratorButton>("VibratorButton");
    r.Register<UIRectLayout>("UIRectLayout");
    r.Register<AlignToView>("AlignToView");

    using Engine::UIActions;
    // Each action pairs a "Class.Method" name with a method that takes no arguments. MainScreen's
    // ChooseLevel needs a level number, so it has no entry; ShowPage connects it to each cell in
    // code. PausedScreen has none either, since it closes through its own click handler.
    UIActions::Register<MainScreen>("MainScreen.ClickSetting", &MainScreen::ClickSetting);
    UIActions::Register<MainScreen>("MainScreen.OpenLevels", &MainScreen::OpenLevels);
    UIActions::Register<MainScreen>("MainScreen.ClickDaily", &MainScreen::ClickDaily);
    UIActions::Register<MainScreen>("MainScreen.CloseLevels", &MainScreen::CloseLevels);
    UIActions::Register<MainScreen>("MainScreen.PreviousPage", &MainScreen::PreviousPage);
    UIActions::Register<MainScreen>("MainScreen.NextPage", &MainScreen::NextPage);
    UIActions::Register<GameScreen>("GameScreen.OnClickReset", &GameScreen::OnClickReset);
    UIActions::Register<GameScreen>("GameScreen.OnClickSkip", &GameScreen::OnClickSkip);
    UIActions::Register<GameScreen>("GameScreen.OnClickPause", &GameScreen::OnClickPause);
    UIActions::Register<GameScreen>("GameScreen.OnClickUndo", &GameScreen::OnClickUndo);
    UIActions::Register<GameScreen>("GameScreen.OnClickHint", &GameScreen::OnClickHint);
    UIActions::Register<SuccScreen>("SuccScreen.NextLevel", &SuccScreen::NextLevel);
    UIActions::Register<FailScreen>("FailScreen.Restart", &FailScreen::Restart);
    UIActions::Register<UIManager>("UIManager.ShowHallUI", &UIManager::ShowHallUI);
    UIActions::Register<UIManager>("UIManager.ShowPausedScreen", &UIManager::ShowPausedScreen);
    UIActions::Register<CoinUI>("CoinUI.PlayIconAnim", &CoinUI::PlayIconAnim);
    UIActions::Register<CoinUI>("CoinUI.PlayNumAnim", &CoinUI::PlayNumAnim);
    // The end of a settings clip tells the main screen through its notifier.
    if (!UIActions::Has("AnimationEvent.OnAnimFinished"))
        UIActions::Register<AnimationEvent>("AnimationEvent.OnAnimFinished", &AnimationEvent::OnAnimFinished);
}
