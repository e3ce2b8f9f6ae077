#include "ui/GameScreen.h"

#include <vector>

#include "ads/Ads.h"
#include "analytics/GAWrapper.h"
#include "framework/PlayAidSettings.h"
#include "player/Game.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/MoveHistory.h"
#include "ui/ProgressUI.h"
#include "ui/ScreenTexts.h"
#include "ui/UIManager.h"

namespace {
constexpr double kSkipPauseAfterClick = 2.0;
constexpr double kSkipCheckInterval = 0.5;
constexpr float kHintWorkingOpacity = 0.45f;
}  // namespace

void GameScreen::Awake() {
    // One callback serves every skip request. It holds nothing of the HUD, so
    // a reward that arrives after the HUD has gone is still paid.
    m_skipCallback = &GameScreen::OnSkipVideoFinished;
    SetLevel(1);
    SetProgresss(0.0f);
    const PlayAidSettings& aids = PlayAidSettings::Current();
    if (Engine::GameObject* b = UndoButton.Get()) b->SetActive(aids.Undo);
    if (Engine::GameObject* b = HintButton.Get()) b->SetActive(aids.Hint);
}

void GameScreen::SetLevel(int lv) {
    if (ProgressUI* p = Progress.Get()) p->SetLevel(lv);
    if (Engine::UIText* t = LevelText.Get()) t->SetText(ScreenTexts::LevelCaption(lv));
}

void GameScreen::SetProgresss(float p) {
    if (ProgressUI* progress = Progress.Get()) progress->SetProgresss(p);
}

void GameScreen::OnClickUndo() {
    if (MoveHistory* history = MoveHistory::Instance.Get()) history->Undo();
}

void GameScreen::OnClickHint() {
    if (HintAdvisor* hints = HintAdvisor::Instance.Get()) hints->RequestHint();
}

void GameScreen::OnClickReset() {
    GamePlay* game = GamePlay::Instance.Get();
    if (!game || game->RefusesLevelChange("reset")) return;
    game->ResetCount += 1;
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->PE_ResetClick(game->CurrentLevel);
    game->Restart();
}

void GameScreen::OnClickSkip() {
    if (const GamePlay* g = GamePlay::Instance.Get(); g && g->RefusesLevelChange("skip")) return;
    m_lastClickSkipTime = Engine::Time::GameTime();
    if (Engine::GameObject* skip = SkipButton.Get()) skip->SetActive(false);
    const GamePlay* game = GamePlay::Instance.Get();
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->PE_SkipClick(game ? game->CurrentLevel : 0);
    if (Ads* ads = Ads::Instance.Get())
        ads->ShowRewardedVideo(m_skipCallback, AdPlacement::SkipReward);
    else
        OnSkipVideoFinished(false, false);  // no ads manager: no video, no reward
}

void GameScreen::OnSkipVideoFinished(bool isReqSucc, bool isRewarded) {
    if (!isReqSucc || !isRewarded) return;
    // A level won while the video played has stored its successor already.
    if (const GamePlay* g = GamePlay::Instance.Get(); g && g->RefusesLevelChange("skip")) return;
    GamePlay* game = GamePlay::Instance.Get();
    // Skipping a replayed level goes back to the stored level; only a skip of that one raises it.
    if (game && game->ReplayLevel() > 0) {
        game->LeaveReplay();
    } else if (game && !game->DailyDate().empty()) {
        game->LeaveDaily();  // the daily is no level: skipping it goes back to the stored one
    } else {
        User& user = GGame::Game::User();
        user.SetLevelNum(user.LevelNum() + 1);
    }
    if (game) game->NextLevel();
}

void GameScreen::OnClickPause() {
    if (UIManager* ui = UIManager::Instance.Get()) ui->ShowPausedScreen();
}

bool GameScreen::ShouldShowSkip(int currentLevel) {
    if (currentLevel < GAWrapper::SkipStartLevel()) return false;
    if (!GAWrapper::ShowAd()) return false;
    Ads* ads = Ads::Instance.Get();
    return ads && ads->IsRewardedVideoReady(AdPlacement::SkipReward);
}

void GameScreen::UpdateSkipButton() {
    Engine::GameObject* skip = SkipButton.Get();
    if (!skip) return;
    const GamePlay* game = GamePlay::Instance.Get();
    const bool shown = game && ShouldShowSkip(game->CurrentLevel);
    if (skip->ActiveSelf() != shown) skip->SetActive(shown);
}

bool GameScreen::IsSkipShown() const {
    const Engine::GameObject* skip = SkipButton.Get();
    return skip && skip->ActiveInHierarchy();
}

void GameScreen::UpdateHintButton() {
    // While a hint is worked out the button and its label are dimmed: pressed, not yet answered.
    Engine::GameObject* button = HintButton.Get();
    if (!button) return;
    const HintAdvisor* hints = HintAdvisor::Instance.Get();
    const bool working = hints && hints->Working();
    if (working == m_hintDimmed) return;
    m_hintDimmed = working;
    // Dimmed from the opacities it had, and given those back exactly.
    std::vector<Engine::UIGraphic*> parts;
    if (auto image = button->GetComponent<Engine::UIImage>()) parts.push_back(image.Get());
    for (const Engine::ObjectRef& child : button->GetTransform().Children())
        if (Engine::GameObject* go = child.Get())
            if (auto label = go->GetComponent<Engine::UIText>()) parts.push_back(label.Get());
    if (working) m_hintOpacity.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (working) {
            m_hintOpacity.push_back(parts[i]->Opacity());
            parts[i]->SetOpacity(parts[i]->Opacity() * kHintWorkingOpacity);
        } else if (i < m_hintOpacity.size()) {
            parts[i]->SetOpacity(m_hintOpacity[i]);
        }
    }
}

void GameScreen::Update() {
    UpdateHintButton();
    const double now = Engine::Time::GameTime();
    if (!(now - m_lastClickSkipTime > kSkipPauseAfterClick)) return;
    if (now - m_lastCheckVideoTime > kSkipCheckInterval) {
        UpdateSkipButton();
        m_lastCheckVideoTime = now;
    }
}

void GameScreen::LoadFields(Engine::Fields& f) {
    f.ReadRef("LevelText", LevelText);
    f.ReadRef("Progress", Progress);
    f.ReadRef("SkipButton", SkipButton);
    f.ReadRef("UndoButton", UndoButton);
    f.ReadRef("HintButton", HintButton);
}
