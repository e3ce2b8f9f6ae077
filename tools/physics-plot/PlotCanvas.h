/*
 * Callers draw in pixel coordinates, with y growing downwards, and then take the finished bytes
 * from Pixels().
 */
#pragma once
// A small RGB raster with the few primitives the plot needs.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace KwPlot {

class PlotCanvas {
public:
    PlotCanvas(int width, int height, glm::vec3 background);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Disc(glm::vec2 centre, float radius, glm::vec3 colour);
    void Ring(glm::vec2 centre, float radius, float thickness, glm::vec3 colour);
    void Line(glm::vec2 a, glm::vec2 b, float thickness, glm::vec3 colour);
    void Rect(glm::vec2 lo, glm::vec2 hi, glm::vec3 colour);
    const std::vector<uint8_t>& Pixels() const { return m_rgb; }

private:
    void Blend(int x, int y, glm::vec3 colour, float coverage);
    int m_width, m_height;
    // Three bytes per pixel, row by row from the top; pixel (x, y) starts at (y * m_width + x) *
    // 3.
    std::vector<uint8_t> m_rgb;
};

}  // namespace KwPlot
