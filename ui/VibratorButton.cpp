#include "ui/VibratorButton.h"

#include "player/Game.h"

namespace UI {

void VibratorButton::ToggleVibrator() {
    BoolAttrValue& enable = GGame::Game::User().VibratorEnable;
    enable.SetValue(!enable.Value());
    UpdateVibratorButton();
}

void VibratorButton::UpdateVibratorButton() { Show(GGame::Game::User().VibratorEnable.Value()); }

}  // namespace UI
