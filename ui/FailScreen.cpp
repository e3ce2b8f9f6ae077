/*
 * Refreshes both result widgets once at Start; a click then restarts through the GamePlay
 * instance, or does nothing without one.
 */
#include "ui/FailScreen.h"

#include "puzzle/GamePlay.h"
#include "ui/ProgressUI.h"
#include "ui/ResultScoreUI.h"

void FailScreen::Start() {
    if (ProgressUI* p = Progress.Get()) p->RefreshResultUI(false);
    // The leading :: is needed because the member ResultScoreUI hides the type here.
    if (::ResultScoreUI* r = ResultScoreUI.Get()) r->Refresh(false);
}

void FailScreen::Restart() {
    GamePlay* game = GamePlay::Instance.Get();
    if (!game) return;
    game->SetScore(0);
    game->EnterHallState();
}

void FailScreen::OnPointerClick(const Engine::PointerEventData&) { Restart(); }

void FailScreen::LoadFields(Engine::Fields& f) {
    f.ReadRef("Progress", Progress);
    f.ReadRef("ResultScoreUI", ResultScoreUI);
}
