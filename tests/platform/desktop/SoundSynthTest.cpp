/*
 * Renders sounds with Desktop::SynthesiseSound and measures the resulting 16-bit samples. The
 * first test checks length, peak level, quiet ends, mean offset and repeatability. The second uses
 * a single-frequency detector to check that a sound is stronger at its expected pitch than at
 * nearby ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/SoundSynth.h"

namespace {

using Desktop::Sound;

// Runs the Goertzel recurrence over the samples and returns the unnormalised power at f hertz. The
// result grows with length and loudness, so compare it only between calls on the same samples.
double Goertzel(const std::vector<int16_t>& s, double f) {
    const double w = 2.0 * 3.14159265358979 * f / Desktop::SoundRate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t v : s) {
        const double s0 = double(v) / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST(SoundSynth, EverySoundIsCleanAndLevelled) {
    const struct {
        Sound S;
        double Seconds;
    } cases[] = {{Sound::Lift, 0.110}, {Sound::Land1, 0.140},  {Sound::Invalid, 0.180}, {Sound::MatchRed, 0.520},
                 {Sound::Win, 1.100},  {Sound::Button, 0.045}, {Sound::Tick, 0.030},    {Sound::MatchYellow, 0.520}};
    for (const auto& c : cases) {
        const auto s = Desktop::SynthesiseSound(c.S);
        SCOPED_TRACE(Desktop::SoundName(c.S));
        EXPECT_NEAR(double(s.size()), c.Seconds * Desktop::SoundRate, 1.0);
        int peak = 0;
        double mean = 0;
        for (int16_t v : s) {
            peak = std::max(peak, std::abs(int(v)));
            mean += v;
        }
        mean /= double(s.size()) * 32768.0;
        // A peak of -3 dB is about 23197 of 32767.
        EXPECT_NEAR(20.0 * std::log10(peak / 32767.0), -3.0, 0.1);
        // Both ends must stay within 32 of 32768, since a jump from or to silence is heard as a
        // click.
        EXPECT_LT(std::abs(s.front()) / 32768.0, 1e-3);
        EXPECT_LT(std::abs(s.back()) / 32768.0, 1e-3);
        EXPECT_LT(std::abs(mean), 2e-3);
        EXPECT_EQ(s, Desktop::SynthesiseSound(c.S)) << "byte-stable";
    }
}

TEST(SoundSynth, PitchesAreWhereTheyBelong) {
    // The wood knock rings at 600 Hz, each rope colour plucks its own note.
    const struct {
        Sound S;
        double F;
    } cases[] = {
        {Sound::Land1, 600.0}, {Sound::MatchRed, 523.25}, {Sound::MatchBlue, 659.25}, {Sound::MatchYellow, 783.99}};
    for (const auto& c : cases) {
        const auto s = Desktop::SynthesiseSound(c.S);
        const double at = Goertzel(s, c.F);
        // For 600 Hz the rivals are 480 and 720 Hz.
        EXPECT_GT(at, Goertzel(s, c.F * 0.8)) << Desktop::SoundName(c.S);
        EXPECT_GT(at, Goertzel(s, c.F * 1.2)) << Desktop::SoundName(c.S);
    }
}

}  // namespace
