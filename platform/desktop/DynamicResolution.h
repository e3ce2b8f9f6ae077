#pragma once
// Picks the scale of the 3D scene (0.5 .. 1.0 of the window, per axis) from
// the measured time of the frames just drawn, so a slow machine keeps its
// frame rate by drawing the scene with fewer pixels while the UI stays
// sharp. Pure arithmetic, no GL: the window's loop feeds it each drawn
// frame's wall time and hands Scale() to the renderer.
//
// The scene's cost is roughly a fixed part plus a part proportional to its
// pixels (scale squared). Over a window of frames the median says which way
// to go: above the budget the scale drops at once by the square root of the
// overshoot; well below it the scale climbs back in small steps, and only
// after a few calm windows, so it does not swing between two sizes.
//
// A smaller scene is not always a cheaper frame: stretching it onto the
// window is a pass of its own, which on a software renderer can cost more
// than the pixels saved. So a drop is on trial for the window after it:
// unless that window's median is below the one that caused it, the
// scale goes back and stays at least there for a while. And one lucky
// window must not leave it small: whenever a smaller scene is no faster than
// full size was lately (the median of its last few windows), it goes back to
// full size and holds there too. Slow windows at full size early on (a
// start-up's first frames) would make any later size look fast, so a scene
// kept small and still over the budget goes back to full size now and then
// to measure it afresh.
#include <vector>

namespace Desktop {

class DynamicResolution {
public:
    struct Settings {
        double BudgetMs = 14.5;  // aim: room for the frame's spikes under 16.7 ms
        double CalmMs = 10.5;    // below this the scene can grow
        float Min = 0.5f, Max = 1.0f;
        int Window = 8;        // frames per decision
        int CalmWindows = 3;   // calm windows in a row before growing
        float Step = 0.0625f;  // the scale moves on this grid (1/16)
        double Gain = 0.97;    // a drop must bring the median below this share of what it was
        int HoldWindows = 128;  // how long a drop that did not help is not tried again
        int RetryWindows = 64;  // windows small and over the budget before full size is measured again
    };

    DynamicResolution() : DynamicResolution(Settings{}) {}
    explicit DynamicResolution(const Settings& s) : m_settings(s), m_scale(s.Max) {}

    // One drawn frame's wall time, in milliseconds.
    void AddFrame(double ms);
    float Scale() const { return m_scale; }
    // Fixes the scale (0 returns to choosing it).
    void Fix(float scale);
    bool Fixed() const { return m_fixed; }

private:
    Settings m_settings;
    float m_scale;
    bool m_fixed = false;
    int m_calm = 0;
    std::vector<double> m_window;
    float m_trialFrom = 0.0f;  // the scale before a drop still on trial (0: none)
    double m_trialMs = 0.0;    // the median that caused it
    float m_floor = 0.0f;      // no drop below this while m_hold runs
    int m_hold = 0;
    std::vector<double> m_full;  // medians of the last windows at full size
    int m_small = 0;             // windows in a row small and over the budget
};

}  // namespace Desktop
