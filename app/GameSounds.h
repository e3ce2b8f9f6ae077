#pragma once
// What the player hears, decided from the game's state as it changes from one frame to the
// next: a handle starting to rise, a handle finishing its descent (pitched by the slot it lands
// in), a lifted handle arriving over a full rod (the refused drop), a rope becoming matched (pitched by its colour),
// the level turning into a won result, a button going down and up, the house ad's countdown ticking and its reward. The
// game itself never knows a sound exists; the session hears each frame and the window only plays the cues.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/local/HouseAds.h"
#include "puzzle/GameState.h"

class RopeHandle;

namespace App {

enum class SoundCue {
    Lift,
    Land1,
    Land2,
    Land3,
    Invalid,
    MatchRed,
    MatchBlue,
    MatchYellow,
    Win,
    Button,
    ButtonRelease,
    Tick,
    Reward
};

// The cue's name in traces: "lift", "land1", ..., "invalid", "match_red", "button_release", "reward".
const char* SoundCueName(SoundCue cue);

class GameSounds {
public:
    // Appends the cues of this frame's changes to `out`. The first call only takes note of
    // how things are.
    void Hear(Engine::World& world, const Local::HouseAdView& ad, std::vector<SoundCue>& out);

private:
    struct HandleState {
        bool MovingUp = false;
        bool MovingDown = false;
    };
    static SoundCue LandSound(const RopeHandle& h);

    bool m_first = true;
    std::map<uint64_t, HandleState> m_handles;
    std::map<uint64_t, bool> m_matched;
    GameState m_state = GameState::Hall;
    std::set<uint64_t> m_pressed;
    std::set<uint64_t> m_hoveredFull;
    int m_adSecond = -1;
    bool m_reward = false;
};

}  // namespace App
