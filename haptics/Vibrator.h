#pragma once
// The haptics the game calls: short light feedback on presses, landings and
// matches, always behind the player's vibration switch (VibratorEnable).
// The light pattern is played by the scene's VibratorAndroid, which keeps
// starts at least 0.15 s of game time apart.
class Vibrator {
public:
    // A press that hit a rod.
    static void VibratorLight();
    // A handle settled on a rod, or a rope matched: the same as VibratorLight.
    static void ImpactLight();
    // One default vibration of the device, if the switch is on.
    static void Vibrate();
    // Entry points without an effect: they read the switch and do nothing else.
    static void VibratorMedium();
    static void VibratorHeavy();
    static void VibrateDefault();

private:
    static bool Enabled();
};
