/*
 * Each sound is built as a buffer of doubles at SoundRate, to which the generators add their
 * layers, and Finish() then turns the sum into 16-bit samples. Because Finish() scales to a fixed
 * peak, the amplitudes passed to the generators only set the balance within one sound. Loudness
 * between sounds comes from SoundGainDb(), which is not baked into the samples. Nothing is shared
 * between calls: noise and filter state live inside each generator, so a given sound does not
 * depend on what was made before it.
 */
#include "platform/desktop/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace Desktop {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 32-bit xorshift generator. The seed must not be zero, as zero maps to itself and Next() would
// return -1 for ever.
struct Noise {
    uint32_t State = 0x9E3779B9u;
    double Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return double(State) / 2147483648.0 - 1.0;
    }
};

// A two-pole band-pass (constant peak gain), retunable per sample.
struct BandPass {
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    // Coefficients are worked out anew for each sample so that f can glide while the history
    // carries on. f must stay between 0 and half of SoundRate, and q above zero.
    double Run(double x, double f, double q) {
        const double w = 2.0 * kPi * f / SoundRate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        const double y = (alpha * x - alpha * X2 - (-2 * c) * Y1 - (1 - alpha) * Y2) / a0;
        X2 = X1;
        X1 = x;
        Y2 = Y1;
        Y1 = y;
        return y;
    }
};

// Rounds instead of cutting off, because a product such as 0.110 * 48000 may land just below the
// whole number, here 5280.
std::vector<double> Buffer(double seconds) {
    return std::vector<double>(size_t(std::lround(seconds * SoundRate)), 0.0);
}

// The phase is summed step by step, since sin(2 * pi * f * t) with a changing f would give the
// wrong pitch. The exponential sweep covers equal musical intervals in equal times and needs both
// frequencies above zero: 330 to 520 Hz passes about 414 Hz halfway, not 425.
void Sine(std::vector<double>& b, double f0, double f1, double amp, double attack, double tau, bool expSweep = true) {
    double phase = 0;
    const double len = double(b.size()) / SoundRate;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / SoundRate;
        const double f = expSweep ? f0 * std::pow(f1 / f0, t / len) : f0 + (f1 - f0) * t / len;
        phase += 2 * kPi * f / SoundRate;
        // With attack 0 the tone starts at full level and the division by zero is avoided. After
        // tau seconds the decay is down to about 37%.
        const double env = (attack > 0 ? std::min(1.0, t / attack) : 1.0) * std::exp(-t / tau);
        b[i] += amp * env * std::sin(phase);
    }
}

// The centre frequency glides for sweep seconds and then holds at f1: 1500 to 6000 Hz over 0.350 s
// passes 3000 Hz at 0.175 s.
void NoiseBand(std::vector<double>& b, uint32_t seed, double f0, double f1, double sweep, double q, double amp,
               double tau, double length = 1e9) {
    Noise n{seed};
    BandPass bp;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / SoundRate;
        if (t > length) break;
        const double f = f0 * std::pow(f1 / f0, std::min(1.0, t / sweep));
        b[i] += amp * std::exp(-t / tau) * bp.Run(n.Next(), f, q) * 2.0;
    }
}

void Click(std::vector<double>& b, uint32_t seed, double length, double amp) {
    Noise n{seed};
    const size_t k = std::min(b.size(), size_t(length * SoundRate));
    for (size_t i = 0; i < k; ++i) b[i] += amp * n.Next() * (1.0 - double(i) / double(k));
}

// Frequency modulation at 3.5 times the pitch, a ratio that gives the clashing overtones of struck
// metal. The modulation dies faster than the level, so the note starts bright and ends nearly
// pure.
void Bell(std::vector<double>& b, double f, double start, double amp) {
    const size_t s0 = size_t(start * SoundRate);
    for (size_t i = s0; i < b.size(); ++i) {
        const double t = double(i - s0) / SoundRate;
        const double index = 2.5 * std::exp(-t / 0.25);
        b[i] += amp * std::exp(-t / 0.4) * std::sin(2 * kPi * f * t + index * std::sin(2 * kPi * 3.5 * f * t));
    }
}

// A Karplus-Strong string: one period of noise goes round a ring, and each pass averages
// neighbours, so high partials fade first. The ring's length is a whole number of samples, 92 for
// 523.25 Hz, so the pitch is close but not exact.
void Pluck(std::vector<double>& b, double f, uint32_t seed) {
    const size_t period = size_t(std::lround(SoundRate / f));
    std::vector<double> ring(period);
    Noise n{seed};
    double mean = 0;
    for (auto& v : ring) mean += (v = n.Next());
    mean /= double(period);
    // Averaging does not smooth out a constant offset; it would shrink by only 0.4% per pass.
    for (auto& v : ring) v -= mean;  // no DC offset in the string
    size_t idx = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const size_t j = (idx + 1) % period;
        const double out = ring[idx];
        ring[idx] = 0.996 * 0.5 * (ring[idx] + ring[j]);
        idx = j;
        b[i] += out;
    }
}

std::vector<int16_t> Finish(std::vector<double>& b) {
    // Remove DC, fade both ends over 4 ms, normalise to -3 dBFS.
    double mean = 0;
    for (double v : b) mean += v;
    mean /= double(std::max<size_t>(1, b.size()));
    for (double& v : b) v -= mean;
    // Limited to half the buffer so that the two fades cannot overlap in a very short sound.
    const size_t fade = std::min(b.size() / 2, size_t(0.004 * SoundRate));
    for (size_t i = 0; i < fade; ++i) {
        const double g = 0.5 - 0.5 * std::cos(kPi * double(i) / double(fade));
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
    // The fades move the mean again; take the rest out under a window that
    // is zero at both ends, so the ends stay silent.
    if (b.size() > 2) {
        double m2 = 0, wsum = 0;
        for (double v : b) m2 += v;
        m2 /= double(b.size());
        std::vector<double> w(b.size());
        for (size_t i = 0; i < b.size(); ++i) {
            const double x = std::sin(kPi * double(i) / double(b.size() - 1));
            wsum += (w[i] = x * x);
        }
        // Scales the window so that its sum equals what is left of the signal's sum. Buffers of
        // one or two samples are skipped above because their window has no usable sum.
        const double k = m2 * double(b.size()) / wsum;
        for (size_t i = 0; i < b.size(); ++i) b[i] -= k * w[i];
    }
    double peak = 0;
    for (double v : b) peak = std::max(peak, std::abs(v));
    // A silent buffer keeps gain 0 instead of dividing by zero. Otherwise the largest sample
    // becomes 23197.
    const double gain = peak > 0 ? 0.70794578 / peak : 0.0;
    std::vector<int16_t> out(b.size());
    for (size_t i = 0; i < b.size(); ++i) out[i] = int16_t(std::lround(std::clamp(b[i] * gain, -1.0, 1.0) * 32767.0));
    return out;
}

}  // namespace

std::vector<int16_t> SynthesiseSound(Sound s) {
    std::vector<double> b;
    switch (s) {
        case Sound::Lift:
            b = Buffer(0.110);
            Sine(b, 330, 520, 1.0, 0.005, 0.045);
            NoiseBand(b, 11, 3000, 3000, 1, 1.5, 0.12, 0.030);
            break;
        case Sound::Land1:
        case Sound::Land2:
        case Sound::Land3: {
            // All three partials are scaled together, so the landings differ in pitch but keep
            // their timbre: the lowest is 600, 672 or 756 Hz.
            const double pitch = s == Sound::Land1 ? 1.0 : s == Sound::Land2 ? 1.12 : 1.26;
            b = Buffer(0.140);
            const double f[3] = {600, 1380, 2520}, a[3] = {1, 0.5, 0.25}, tau[3] = {0.040, 0.022, 0.012};
            for (int k = 0; k < 3; ++k) Sine(b, f[k] * pitch, f[k] * pitch, a[k], 0.0, tau[k]);
            Click(b, 23, 0.002, 0.25);
            break;
        }
        case Sound::Invalid:
            b = Buffer(0.180);
            Sine(b, 180, 140, 1.0, 0.002, 0.060);
            Sine(b, 360, 280, 0.3, 0.002, 0.060);
            break;
        case Sound::MatchRed:
        case Sound::MatchBlue:
        case Sound::MatchYellow: {
            const double f = s == Sound::MatchRed ? 523.25 : s == Sound::MatchBlue ? 659.25 : 783.99;
            b = Buffer(0.520);
            Pluck(b, f, 31 + uint32_t(s));
            NoiseBand(b, 37, 1500, 6000, 0.350, 2.0, 0.3, 0.120);
            break;
        }
        case Sound::Win:
            b = Buffer(1.1);
            Bell(b, 523.25, 0.00, 0.5);
            Bell(b, 659.25, 0.09, 0.5);
            Bell(b, 783.99, 0.18, 0.5);
            Bell(b, 1046.5, 0.27, 0.5);
            break;
        case Sound::Button:
        case Sound::ButtonRelease:
            b = Buffer(0.045);
            Sine(b, s == Sound::Button ? 1800 : 1620, s == Sound::Button ? 1800 : 1620, 1.0, 0.0005, 0.012);
            Click(b, 41, 0.0015, 0.18);
            break;
        case Sound::Tick:
            b = Buffer(0.030);
            Sine(b, 1000, 1000, 1.0, 0.0005, 0.008);
            break;
        case Sound::Reward:
            b = Buffer(0.300 + 0.2);
            Bell(b, 1318.5, 0.0, 0.5);
            Bell(b, 1760.0, 0.12, 0.5);
            break;
        // The buffer stays empty, and Finish() returns an empty vector for it.
        case Sound::Count: break;
    }
    return Finish(b);
}

float SoundGainDb(Sound s) {
    switch (s) {
        case Sound::Lift:
        case Sound::Invalid: return -6.0f;
        case Sound::Land1:
        case Sound::Land2:
        case Sound::Land3: return -4.0f;
        case Sound::Button:
        case Sound::ButtonRelease: return -8.0f;
        case Sound::Tick: return -10.0f;
        case Sound::Reward: return -2.0f;
        // The match sounds and the win play at full level, as does a new sound that is given no
        // case here.
        default: return 0.0f;
    }
}

const char* SoundName(Sound s) {
    // The order must follow the enum. The check below tests against Sound::Count, not the array's
    // length, so a new sound needs its name here at the same position.
    static const char* names[] = {"lift",           "land1",      "land2",        "land3", "invalid",
                                  "match_red",      "match_blue", "match_yellow", "win",   "button",
                                  "button_release", "tick",       "reward"};
    const int i = int(s);
    return i >= 0 && i < int(Sound::Count) ? names[i] : "none";
}

}  // namespace Desktop
