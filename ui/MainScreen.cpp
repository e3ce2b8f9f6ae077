#include "ui/MainScreen.h"

#include "puzzle/GamePlay.h"

void MainScreen::Awake() {
    if (AnimationEvent* ev = SettingAnimEvent.Get()) {
        const Engine::Ref<MainScreen> self = RefTo<MainScreen>();
        m_finishedId = ev->onAnimFinished.Subscribe([self] {
            if (MainScreen* s = self.Get()) s->OnSettingAnimFinished();
        });
    }
}

void MainScreen::OnDestroy() {
    if (AnimationEvent* ev = SettingAnimEvent.Get()) ev->onAnimFinished.Unsubscribe(m_finishedId);
    m_finishedId = 0;
}

void MainScreen::OnEnable() { CloseAtOnce(); }
void MainScreen::OnDisable() { CloseAtOnce(); }

void MainScreen::CloseAtOnce() {
    // The end of the closing clip: the panel shows closed with no animation.
    if (Engine::Animator* a = SettingAnimator.Get()) a->Play("Close", 1.0f);
    m_settingClose = true;
    m_settingAniming = false;
}

void MainScreen::OnSettingAnimFinished() { m_settingAniming = false; }

void MainScreen::ClickSetting() {
    if (m_settingAniming) return;
    Engine::Animator* a = SettingAnimator.Get();
    if (m_settingClose) {
        if (a) a->Play("Open");
        m_settingClose = false;
    } else {
        if (a) a->Play("Close");
        m_settingClose = true;
    }
    // Without an animator no end would ever clear this and the button would stay dead.
    m_settingAniming = a != nullptr;
}

void MainScreen::OnPointerDown(const Engine::PointerEventData&) {
    if (GamePlay* game = GamePlay::Instance.Get()) game->Play();
}

void MainScreen::LoadFields(Engine::Fields& f) {
    f.ReadRef("SettingAnimator", SettingAnimator);
    f.ReadRef("SettingAnimEvent", SettingAnimEvent);
}
