#pragma once

// A frame as the live window shows it: 320 × 200 when every row of a 320-pixel mode is
// scanned twice with the same colours (mode 0Dh without a split on an odd line), else
// 640 × 400. Pixels are 0x00RRGGBB.

#include <cstdint>
#include <vector>

#include "pc/frame.h"
#include "pc/image.h"

namespace pelomar::host {

struct Picture {
    std::uint32_t number = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    void take(std::uint32_t n, const pc::Frame& frame);
    // As --screenshot saves it: 640 × 400, each pixel of a 320-pixel line doubled across.
    pc::Image image() const;
};

}  // namespace pelomar::host
