#pragma once
// Writes 8-bit RGBA pixels as a PNG file (libpng). Rows are given top first.
#include <cstdint>
#include <string>
#include <vector>

namespace Desktop {

// False with error set when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopFirst,
              std::string& error);

}  // namespace Desktop
