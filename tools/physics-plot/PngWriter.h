#pragma once
// Minimal PNG writer: 8-bit RGB, uncompressed (stored) deflate blocks, no library needed.

#include <cstdint>
#include <string>
#include <vector>

namespace KwPlot {

// rgb holds width * height * 3 bytes, rows top to bottom. Returns an empty string or the error.
std::string WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace KwPlot
