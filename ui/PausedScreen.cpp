#include "ui/PausedScreen.h"

void PausedScreen::Awake() {
    UISingletonScreen<PausedScreen>::Awake();
    // At creation rather than on the first frame, so not one more frame of
    // game time passes once the player has asked for the pause.
    GetWorld().SetTimeScale(0.0);
}

void PausedScreen::OnPointerClick(const Engine::PointerEventData&) { GetWorld().Destroy(ObjectHandle()); }

void PausedScreen::OnDestroy() {
    UISingletonScreen<PausedScreen>::OnDestroy();
    GetWorld().SetTimeScale(1.0);
}
