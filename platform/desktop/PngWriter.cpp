/*
 * Checks the pixel buffer, then streams it row by row through libpng into a file; the browser
 * build only reports an error.
 */
#include "platform/desktop/PngWriter.h"

#if defined(__EMSCRIPTEN__)

// A page has no file to write a picture to: the browser takes screenshots.
namespace Desktop {
bool WritePng(const std::string& path, int, int, const std::vector<uint8_t>&, std::string& error) {
    error = "the browser build writes no PNG files (" + path + ")";
    return false;
}
}  // namespace Desktop

#else

#include <png.h>

#include <cstdio>

namespace Desktop {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
    // Checked before fopen, whose "wb" would empty an existing file. The product is taken in
    // size_t so it can't overflow int; 1080x1920 needs 8,294,400 bytes.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
        error = "no pixels to write to " + path;
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        std::fclose(f);
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    // libpng reports an error by jumping back here, so this must precede the first writing call.
    // The handles aren't reassigned afterwards, so they are still valid for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "libpng failed while writing " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // Rows are packed without padding: at width 1080, row 1 starts at byte 4320.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot finish writing " + path;
    return ok;
}

}  // namespace Desktop

#endif
