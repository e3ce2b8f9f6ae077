/*
 * Turns frame times into a render scale, one decision per window of frames. AddFrame gathers times
 * until the window is full, reduces them to a median and checks in a fixed order: expiry of the
 * hold, the retry at full size, the comparison with full size, the trial of the last drop, then
 * the budget. An early return ends that window's decision.
 */
#include "platform/desktop/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace Desktop {

// Also forgets past measurements, so automatic choice restarts from the largest scale.
void DynamicResolution::Fix(float scale) {
    m_fixed = scale > 0.0f;
    m_scale = m_fixed ? std::clamp(scale, m_settings.Min, m_settings.Max) : m_settings.Max;
    m_window.clear();
    m_calm = 0;
    m_trialFrom = 0.0f;
    m_floor = 0.0f;
    m_hold = 0;
    m_full.clear();
    m_small = 0;
}

void DynamicResolution::AddFrame(double ms) {
    if (m_fixed || !std::isfinite(ms) || ms < 0.0) return;
    m_window.push_back(ms);
    if (int(m_window.size()) < std::max(1, m_settings.Window)) return;
    std::nth_element(m_window.begin(), m_window.begin() + m_window.size() / 2, m_window.end());
    const double median = m_window[m_window.size() / 2];
    m_window.clear();
    const float step = std::max(1e-3f, m_settings.Step);
    auto snap = [&](float s) { return std::clamp(std::round(s / step) * step, m_settings.Min, m_settings.Max); };
    // Counted down before the checks, so the window that ends the hold may already drop the scale.
    if (m_hold > 0 && --m_hold == 0) m_floor = 0.0f;
    m_small = m_scale < m_settings.Max && median > m_settings.BudgetMs ? m_small + 1 : 0;
    if (m_small >= std::max(1, m_settings.RetryWindows)) {
        m_small = 0;
        m_full.clear();
        m_trialFrom = 0.0f;
        m_scale = m_settings.Max;
        return;
    }
    if (m_scale >= m_settings.Max) {
        m_full.push_back(median);
        if (m_full.size() > 5) m_full.erase(m_full.begin());
    } else if (m_full.size() >= 3) {
        std::vector<double> f = m_full;
        std::nth_element(f.begin(), f.begin() + f.size() / 2, f.end());
        // With full-size medians around 20 ms, a smaller scene must come in at 19.4 ms or less to
        // stay small.
        if (median > f[f.size() / 2] * m_settings.Gain) {
            m_scale = m_settings.Max;
            m_floor = m_settings.Max;
            m_hold = std::max(1, m_settings.HoldWindows);
            m_trialFrom = 0.0f;
            m_calm = 0;
            return;
        }
    }
    if (m_trialFrom > 0.0f) {
        const float from = m_trialFrom;
        m_trialFrom = 0.0f;
        if (median > m_trialMs * m_settings.Gain) {
            // Smaller did not make the frame faster: back, and hold there.
            m_scale = from;
            m_floor = from;
            m_hold = std::max(1, m_settings.HoldWindows);
            m_calm = 0;
            return;
        }
    }
    if (median > m_settings.BudgetMs) {
        m_calm = 0;
        // Pixels go with the square of the scale: shrink by the square root
        // of the overshoot, at least one step.
        const float want = m_scale * float(std::sqrt(m_settings.BudgetMs / median));
        const float before = m_scale;
        // At scale 1 and 20 ms, want is 0.851 and snaps to 0.875. At 15 ms it would snap back to
        // 1, so the one-step drop to 0.9375 wins.
        m_scale = std::min(snap(want), snap(m_scale - step));
        m_scale = std::max({m_scale, m_settings.Min, m_floor});
        // The floor or the minimum may have cancelled the drop, and then there is nothing to put
        // on trial.
        if (m_scale < before) {
            m_trialFrom = before;
            m_trialMs = median;
        }
    } else if (median < m_settings.CalmMs) {
        if (++m_calm >= m_settings.CalmWindows) {
            m_calm = 0;
            m_scale = snap(m_scale + step);
        }
    } else {
        m_calm = 0;
    }
}

}  // namespace Desktop
