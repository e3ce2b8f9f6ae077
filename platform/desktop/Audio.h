#pragma once
// Sound output through SDL2_mixer: 48 kHz, a 512-frame buffer (about 11 ms),
// 8 channels. The sounds are synthesised at start-up (a few milliseconds).
// Without an audio device the game runs silent after one warning; muting
// (the player's sound switch) silences playback without closing the device.
#include <memory>
#include <string>

#include "platform/desktop/SoundSynth.h"

namespace Desktop {

class Audio {
public:
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // False (and silent from then on) when no device opens; the reason is
    // logged as a warning, never fatal.
    bool Open();
    bool IsOpen() const;
    void SetMuted(bool muted);
    bool Muted() const;
    void Play(Sound s);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Desktop
