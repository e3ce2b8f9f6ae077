/*
 * Checks the player's switch on every request, then passes light feedback to the scene's
 * VibratorAndroid and a plain vibration straight to the device.
 */
#include "haptics/Vibrator.h"

#include "haptics/VibratorAndroid.h"
#include "platform/Vibration.h"
#include "player/Game.h"

bool Vibrator::Enabled() { return GGame::Game::User().VibratorEnable.Value(); }

void Vibrator::VibratorLight() {
    if (!Enabled()) return;
    auto player = VibratorAndroid::Instance.Get();
    // No player in the scene, or one whose window is still closed, means the request is dropped
    // and not queued.
    if (!player || !player->m_isVibratoring) return;
    player->ShowLightShake();
}

void Vibrator::ImpactLight() { VibratorLight(); }

void Vibrator::Vibrate() {
    if (Enabled()) Engine::Vibration::Device().Vibrate();
}

void Vibrator::VibratorMedium() { (void)Enabled(); }
void Vibrator::VibratorHeavy() { (void)Enabled(); }
void Vibrator::VibrateDefault() {}
