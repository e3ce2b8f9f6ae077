/*
 * Turns the controller's requests into changes on screen. The lasting screens are switched on and
 * off through Show, while popups are instantiated under the popup layer by OpenPopup and removed
 * together by ClearPopup. Calls for the HUD or the guide go through handles and do nothing when
 * the target is missing. Awake installs the manager as the game's UI, and m_isLive records that,
 * so that OnDestroy or the destructor withdraws it once.
 */
#include "ui/UIManager.h"

#include "framework/TransformExtension.h"
#include "ui/FailScreen.h"
#include "ui/GameScreen.h"
#include "ui/GuideScreen.h"
#include "ui/MainScreen.h"
#include "ui/PausedScreen.h"
#include "ui/SuccScreen.h"
#include "ui/TouchPad.h"

namespace {
// An empty handle is skipped, so a screen that could not be created does not stop the others from
// switching.
template <class T>
void Show(const Engine::Ref<T>& screen, bool shown) {
    if (T* s = screen.Get()) s->Object().SetActive(shown);
}
}  // namespace

UIManager::~UIManager() {
    // A manager torn down with its world without OnDestroy must not stay installed.
    if (m_isLive) IGameUI::Uninstall(this);
}

void UIManager::Awake() {
    if (Instance && !(Instance == RefTo<UIManager>())) {
        // Returning with m_isLive still false matters: the duplicate's teardown then leaves the
        // first manager installed.
        GetWorld().Destroy(ObjectHandle());
        return;
    }
    Instance = RefTo<UIManager>();
    m_isLive = true;
    IGameUI::Install(RefTo<Engine::Component>(), this);
}

void UIManager::OnDestroy() {
    if (!m_isLive) return;
    IGameUI::Uninstall(this);
    // Cleared so that the destructor does not uninstall a second time.
    m_isLive = false;
    if (Instance == RefTo<UIManager>()) Instance = {};
}

void UIManager::ShowHallUI() {
    Show(GameScreen, false);
    Show(MainScreen, true);
    Show(TouchPad, true);
    ClearPopup();
}

void UIManager::ShowGameUI() {
    Show(GameScreen, true);
    Show(MainScreen, false);
    Show(TouchPad, true);
    ClearPopup();
}

// Leaves the HUD as it is; ShowSuccScreen and ShowFailUI hide it when they run. With the touch pad
// inactive, the pad passes no drags or presses to the controller.
void UIManager::ShowResultUI() {
    Show(MainScreen, false);
    Show(TouchPad, false);
    ClearPopup();
}

void UIManager::ShowSuccScreen() {
    Show(GameScreen, false);
    if (!SuccScreen::Instance()) OpenPopup(SuccScreenTemplate);
}

void UIManager::ShowFailUI() {
    Show(GameScreen, false);
    if (!FailScreen::Instance()) OpenPopup(FailScreenTemplate);
}

void UIManager::ShowPausedScreen() {
    if (!PausedScreen::Instance()) OpenPopup(PausedScreenTemplate);
}

void UIManager::ShowGuideScreen() {
    // Unlike the other popups, there is no check for a guide already open, so each call opens
    // another. The GuideScreen handle moves to the new one only when its root has the component;
    // otherwise the earlier handle stays.
    Engine::ObjectRef guide = OpenPopup(GuideScreenTemplate);
    if (Engine::GameObject* go = guide.Get()) {
        if (auto screen = go->GetComponent<::GuideScreen>())
            GuideScreen = screen;
        else
            Engine::Log::Error("the guide screen template \"" + GuideScreenTemplate.ResourcePath +
                               "\" has no GuideScreen component on its root");
    }
}

void UIManager::ResetGameScreen(int levelNum, float progress, int /*score*/) {
    if (::GameScreen* hud = GameScreen.Get()) {
        hud->SetLevel(levelNum);
        hud->SetProgresss(progress);
    }
}

void UIManager::SetLevelCaption(const std::string& caption) {
    if (::GameScreen* hud = GameScreen.Get())
        if (Engine::UIText* t = hud->LevelText.Get()) t->SetText(caption);
}

void UIManager::SetProgresss(float p) {
    if (::GameScreen* hud = GameScreen.Get()) hud->SetProgresss(p);
}

void UIManager::SetScore(int /*score*/) {}
void UIManager::ShowScoreTip(glm::vec3 /*worldPos*/, int /*score*/) {}
void UIManager::ShowReviveUI() {}

void UIManager::UpdateSkipButton() {
    if (::GameScreen* hud = GameScreen.Get()) hud->UpdateSkipButton();
}

bool UIManager::HasGuideScreen() const { return static_cast<bool>(GuideScreen); }

float UIManager::CardsBottomPx() const {
    const ::GuideScreen* g = GuideScreen.Get();
    // Returns -1 when there is no guide or it is already marked destroyed, so callers must treat a
    // negative value as no position.
    return g && !g->IsDestroyed ? g->CardsBottomPx() : -1.0f;
}

void UIManager::OnHandleClick() {
    if (::GuideScreen* g = GuideScreen.Get()) g->OnHandleClick();
}

void UIManager::OnHandleRelease() {
    if (::GuideScreen* g = GuideScreen.Get()) g->OnHandleRelease();
}

// The flag is static in the guide class, so it can be set before any guide has been opened.
void UIManager::SetGuideIsEnterGame(bool value) { ::GuideScreen::IsEnterGame = value; }

void UIManager::ClearPopup() {
    if (Engine::GameObject* layer = Popup.Get()) TransformExtension::DestroyChildren(layer->GetTransform());
}

Engine::ObjectRef UIManager::OpenPopup(const Engine::TemplateRef& screen) {
    Engine::GameObject* layer = Popup.Get();
    if (!layer) {
        Engine::Log::Error("UIManager has no popup layer to open \"" + screen.ResourcePath + "\" in");
        return {};
    }
    return TransformExtension::AddChildFromTemplate(layer->GetTransform(), screen);
}

void UIManager::LoadFields(Engine::Fields& f) {
    f.ReadRef("Popup", Popup);
    f.ReadRef("MainScreen", MainScreen);
    f.ReadRef("GameScreen", GameScreen);
    f.ReadRef("TouchPad", TouchPad);
    f.Read("GuideScreenTemplate", GuideScreenTemplate);
    f.Read("SuccScreenTemplate", SuccScreenTemplate);
    f.Read("FailScreenTemplate", FailScreenTemplate);
    f.Read("PausedScreenTemplate", PausedScreenTemplate);
}
