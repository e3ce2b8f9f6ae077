/*
 * Fills the score lines from the stored user data and, after a failed level, chooses between the
 * best-score line and the new-record badge.
 */
#include "ui/ResultScoreUI.h"

#include <string>

#include "player/Game.h"
#include "puzzle/GamePlay.h"
#include "ui/ScreenTexts.h"

void ResultScoreUI::Refresh(bool succ) {
    User& user = GGame::Game::User();
    if (Engine::UIText* t = ScoreText.Get()) t->SetText(std::to_string(user.Score.Value()));
    if (Engine::UIText* t = BestScoreText.Get()) t->SetText(ScreenTexts::BestScore(user.BestScore.Value()));
    // On a won level the texts are up to date by now, but the visibility of the line and badge is
    // left as it was.
    if (succ) return;
    const GamePlay* game = GamePlay::Instance.Get();
    // Without a game this counts as no new record, so the best-score line shows.
    const bool newRecord = game && game->IsNewRecord;
    if (Engine::UIText* t = BestScoreText.Get()) t->Object().SetActive(!newRecord);
    if (Engine::GameObject* badge = NewRecord.Get()) badge->SetActive(newRecord);
}

void ResultScoreUI::LoadFields(Engine::Fields& f) {
    f.ReadRef("ScoreText", ScoreText);
    f.ReadRef("NewRecord", NewRecord);
    f.ReadRef("BestScoreText", BestScoreText);
}
