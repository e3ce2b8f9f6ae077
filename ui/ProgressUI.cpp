/*
 * Writes level numbers and progress into whichever labels and bar are assigned; an empty reference
 * is skipped, so the same component can serve layouts that lack some of them. SetLevel and
 * SetProgresss show the values they are given, while RefreshResultUI takes both from the current
 * game and then picks the result line.
 */
#include "ui/ProgressUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "puzzle/GamePlay.h"
#include "ui/ScreenTexts.h"

namespace {
void SetText(const Engine::Ref<Engine::UIText>& label, const std::string& text) {
    if (Engine::UIText* t = label.Get()) t->SetText(text);
}
void Show(const Engine::Ref<Engine::UIText>& label, bool shown) {
    if (Engine::UIText* t = label.Get()) t->Object().SetActive(shown);
}
}  // namespace

void ProgressUI::SetLevel(int lv) {
    const std::string current = std::to_string(lv);
    // lv + 1 in 64 bits: the last level number must not wrap to a negative one.
    const std::string next = std::to_string(static_cast<long long>(lv) + 1);
    SetText(CurrLevelNum1, current);
    SetText(CurrLevelNum2, current);
    SetText(NextLevelNum1, next);
    SetText(NextLevelNum2, next);
}

void ProgressUI::SetProgresss(float p) {
    // NaN is caught first because std::clamp would pass it through. With a range of 0.1 to 0.9, p
    // = 0.25 fills 0.1 + 0.8 * 0.25 = 0.3.
    const float t = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
    if (Engine::UIImage* bar = ProgressBar.Get())
        bar->SetFillAmount(ProgressBarRange.x + (ProgressBarRange.y - ProgressBarRange.x) * t);
}

void ProgressUI::RefreshResultUI(bool succ) {
    GamePlay* game = GamePlay::Instance.Get();
    // Without a game nothing is touched, and the labels keep their last text and visibility.
    if (!game) return;
    SetLevel(game->CurrentLevel);
    SetProgresss(game->Progress());
    // Exactly one of the two lines is shown, and only that one gets new text. A failed level at
    // progress 0.5 reads "50% completed".
    Show(CleardText, succ);
    Show(CompletedText, !succ);
    if (succ)
        SetText(CleardText, ScreenTexts::LevelCleared(game->CurrentLevel));
    else
        SetText(CompletedText, ScreenTexts::PercentCompleted(game->Progress()));
}

void ProgressUI::LoadFields(Engine::Fields& f) {
    f.ReadRef("CurrLevelNum1", CurrLevelNum1);
    f.ReadRef("CurrLevelNum2", CurrLevelNum2);
    f.ReadRef("NextLevelNum1", NextLevelNum1);
    f.ReadRef("NextLevelNum2", NextLevelNum2);
    f.ReadRef("ProgressBar", ProgressBar);
    f.Read("ProgressBarRange", ProgressBarRange);
    f.ReadRef("CompletedText", CompletedText);
    f.ReadRef("CleardText", CleardText);
}
