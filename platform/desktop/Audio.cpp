/*
 * Turns the synthesised sounds into SDL_mixer chunks once, then plays them by index. Open starts
 * the device, wraps the samples of each Sound in a WAV image and stores the chunk at the position
 * equal to the enum value, where Play looks it up. The Open flag gates playback, halting and
 * teardown, so the object also works without a device.
 */
#include "platform/desktop/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Log.h"

namespace Desktop {

struct Audio::Impl {
    bool Open = false;
    bool Muted = false;
    std::vector<std::vector<uint8_t>> Wavs;
    std::vector<Mix_Chunk*> Chunks;
};

namespace {

// A RIFF/WAVE image of mono 16-bit samples, so SDL_mixer converts it to the
// device's format itself.
std::vector<uint8_t> Wav(const std::vector<int16_t>& s) {
    const uint32_t data = uint32_t(s.size() * 2);
    std::vector<uint8_t> w(44 + data);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
    std::memcpy(&w[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 100 samples give 200 data bytes, 236 here and
    // 244 for the whole image.
    put32(4, 36 + data);
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, SoundRate);
    put32(28, SoundRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&w[36], "data", 4);
    put32(40, data);
    std::memcpy(&w[44], s.data(), data);
    return w;
}

}  // namespace

Audio::Audio() : m_impl(std::make_unique<Impl>()) {}

// A failed Open has already undone its own subsystem start, so nothing is left to release.
// Otherwise playback stops before the chunks are freed, and they go before the mixer closes.
Audio::~Audio() {
    if (!m_impl->Open) return;
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : m_impl->Chunks)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::Open() {
    if (m_impl->Open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Engine::Log::Warning(std::string("no sound: ") + SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(SoundRate, AUDIO_S16SYS, 2, 512) != 0) {
        Engine::Log::Warning(std::string("no sound: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(8);
    m_impl->Open = true;
    for (int i = 0; i < int(Sound::Count); ++i) {
        m_impl->Wavs.push_back(Wav(SynthesiseSound(Sound(i))));
        auto& w = m_impl->Wavs.back();
        Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(w.data(), int(w.size())), 1);
        if (!c) Engine::Log::Warning(std::string("sound ") + SoundName(Sound(i)) + " did not load: " + Mix_GetError());
        // Decibels to linear volume: -6 dB gives 128 * 0.501, rounded to 64.
        if (c) Mix_VolumeChunk(c, int(std::lround(MIX_MAX_VOLUME * std::pow(10.0, SoundGainDb(Sound(i)) / 20.0))));
        // A failed load still stores its null, or later sounds would shift to the wrong index.
        m_impl->Chunks.push_back(c);
    }
    return true;
}

bool Audio::IsOpen() const { return m_impl->Open; }

// The flag is kept while the device is closed too, so muting before Open still counts.
void Audio::SetMuted(bool muted) {
    m_impl->Muted = muted;
    if (muted && m_impl->Open) Mix_HaltChannel(-1);
}

bool Audio::Muted() const { return m_impl->Muted; }

void Audio::Play(Sound s) {
    if (!m_impl->Open || m_impl->Muted) return;
    const size_t i = size_t(s);
    // Channel -1 means the first free one; with all 8 busy the new sound is dropped.
    if (i < m_impl->Chunks.size() && m_impl->Chunks[i]) Mix_PlayChannel(-1, m_impl->Chunks[i], 0);
}

}  // namespace Desktop
