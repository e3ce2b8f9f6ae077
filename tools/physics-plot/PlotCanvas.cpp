/*
 * Shapes are drawn by visiting the pixels of a bounding box and giving Blend a coverage for each.
 * Blend does the clipping and mixes the colour into the 8-bit buffer, so shapes may reach beyond
 * the canvas and later ones cover earlier ones.
 */
#include "PlotCanvas.h"

#include <algorithm>
#include <cmath>

namespace KwPlot {

PlotCanvas::PlotCanvas(int width, int height, glm::vec3 background)
    : m_width(width), m_height(height), m_rgb(size_t(width) * size_t(height) * 3) {
    for (size_t i = 0; i < m_rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c) m_rgb[i + size_t(c)] = uint8_t(std::clamp(background[c], 0.0f, 1.0f) * 255.0f);
}

// Coverage at or below zero draws nothing and above one counts as one, so callers can pass a plain
// signed distance to the edge.
void PlotCanvas::Blend(int x, int y, glm::vec3 colour, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0.0f) return;
    coverage = std::min(coverage, 1.0f);
    uint8_t* p = m_rgb.data() + (size_t(y) * size_t(m_width) + size_t(x)) * 3;
    for (int c = 0; c < 3; ++c) {
        const float v = float(p[c]) / 255.0f * (1.0f - coverage) + std::clamp(colour[c], 0.0f, 1.0f) * coverage;
        p[c] = uint8_t(v * 255.0f + 0.5f);
    }
}

void PlotCanvas::Disc(glm::vec2 c, float r, glm::vec3 colour) {
    for (int y = int(std::floor(c.y - r - 1)); y <= int(std::ceil(c.y + r + 1)); ++y)
        for (int x = int(std::floor(c.x - r - 1)); x <= int(std::ceil(c.x + r + 1)); ++x) {
            // Distances are taken from the pixel centre. With r = 3 the coverage is 1 at distance
            // 2.5, one half at 3 and 0 at 3.5, which smooths the rim.
            const float d = glm::length(glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - c);
            Blend(x, y, colour, r + 0.5f - d);
        }
}

void PlotCanvas::Ring(glm::vec2 c, float r, float t, glm::vec3 colour) {
    for (int y = int(std::floor(c.y - r - t)); y <= int(std::ceil(c.y + r + t)); ++y)
        for (int x = int(std::floor(c.x - r - t)); x <= int(std::ceil(c.x + r + t)); ++x) {
            const float d = std::fabs(glm::length(glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - c) - r);
            Blend(x, y, colour, 0.5f * t + 0.5f - d);
        }
}

void PlotCanvas::Line(glm::vec2 a, glm::vec2 b, float t, glm::vec3 colour) {
    const float len = glm::length(b - a);
    // Discs are laid about one pixel apart. At least one step keeps the division valid when both
    // ends coincide, and a dot is drawn.
    const int n = std::max(1, int(len));
    for (int k = 0; k <= n; ++k) Disc(a + (b - a) * (float(k) / float(n)), 0.5f * t, colour);
}

void PlotCanvas::Rect(glm::vec2 lo, glm::vec2 hi, glm::vec3 colour) {
    for (int y = int(lo.y); y <= int(hi.y); ++y)
        for (int x = int(lo.x); x <= int(hi.x); ++x) Blend(x, y, colour, 1.0f);
}

}  // namespace KwPlot
