#pragma once

// JPEG files read with libjpeg: every pixel as 8-bit RGBA, fully opaque.

#include <filesystem>

#include "content/formats/png_reader.h"

namespace pelomar::content {

// True when the file starts with a JPEG's start-of-image marker.
bool looks_like_jpeg(const std::filesystem::path& path);

// Throws ContentError when the file can not be read or is not a JPEG.
PngPicture read_jpeg(const std::filesystem::path& path);

// A PNG or a JPEG, told apart by their first bytes.
PngPicture read_picture_image(const std::filesystem::path& path);

}  // namespace pelomar::content
