#pragma once

// A picture of any size brought to a scene's size: cropped, padded or stretched, resampled by
// area averaging (bilinear where it grows).

#include <cstdint>
#include <string>
#include <vector>

#include "content/formats/png_reader.h"

namespace pelomar::content {

enum class FitMode {
    exact,  // the picture must have the size already
    crop,   // scaled to cover the size, keeping its shape; the middle kept
    pad,    // scaled to fit inside, keeping its shape; black around it
    scale,  // stretched to the size
};

// RGBA pixels of exactly `width` × `height`; `summary` says what was done.
struct FittedImage {
    std::vector<std::uint8_t> rgba;
    std::string summary;
};

FittedImage fit_image(const PngPicture& input, int width, int height, FitMode mode);

}  // namespace pelomar::content
