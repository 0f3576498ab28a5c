#pragma once

// True-colour pixels reduced to a set of the scene's colour numbers: each colour to its nearest
// when the picture has few colours, with error-diffusion dithering when it has more, or with
// ordered dithering when asked.

#include <array>
#include <cstdint>
#include <vector>

#include "content/formats/indexed_image.h"
#include "content/formats/palette.h"

namespace pelomar::content {

// automatic: error diffusion when the picture has more than 16 colours; always: error
// diffusion (Floyd-Steinberg); ordered: an 8 x 8 Bayer matrix, a fixed pattern that keeps
// flat areas flat and the file small; never: the nearest colour only.
enum class DitherMode { automatic, always, never, ordered };

struct QuantizeResult {
    IndexedImage image;
    int distinct_colours = 0;  // in the input, after blending transparency onto black
    bool dithered = false;
};

// `rgba`: width × height × 4 bytes. `allowed`: the colour numbers to use, shown as `palette`.
// Automatic dithering applies when the input has more than 16 distinct colours.
QuantizeResult quantize(int width, int height, const std::vector<std::uint8_t>& rgba,
                        const std::array<Rgb6, 16>& palette,
                        const std::vector<std::uint8_t>& allowed, DitherMode mode);

}  // namespace pelomar::content
