/*
 * Stores the inverted setting first, then redraws from the profile, so picture and setting agree.
 */
#include "ui/VibratorButton.h"

#include "player/Game.h"

void VibratorButton::ToggleVibrator() {
    BoolAttrValue& enable = GGame::Game::User().VibratorEnable;
    enable.SetValue(!enable.Value());
    UpdateVibratorButton();
}

void VibratorButton::UpdateVibratorButton() { Show(GGame::Game::User().VibratorEnable.Value()); }
