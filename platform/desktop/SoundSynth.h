#pragma once
// The game's sounds, synthesised in code (no recorded assets): 48 kHz mono
// 16-bit, each peak-normalised to -3 dBFS with 4 ms raised-cosine fades, and
// byte-stable (seeded noise). Pure computation: tests and tools can call it.
#include <cstdint>
#include <vector>

namespace Desktop {

enum class Sound {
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
    Reward,
    Count
};

inline constexpr int SoundRate = 48000;

std::vector<int16_t> SynthesiseSound(Sound s);
// Playback gain in dB for each sound.
float SoundGainDb(Sound s);
const char* SoundName(Sound s);

}  // namespace Desktop
