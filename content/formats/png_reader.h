#pragma once

// PNG files read with libpng: every pixel as 8-bit RGBA, and for palette images also the
// palette index of each pixel.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelomar::content {

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes per pixel
    bool has_palette = false;
    std::vector<std::uint8_t> indices;  // 1 byte per pixel, for palette images only
};

// Throws ContentError when the file can not be read or is not a PNG.
PngPicture read_png(const std::filesystem::path& path);

// Writes an 8-bit RGB PNG; throws ContentError when the file can not be written.
void write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<std::uint8_t>& rgb);

// Writes an 8-bit palette PNG: one index a pixel, the palette as RGB triples (at most 256).
void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette_rgb);

}  // namespace pelomar::content
