#include "host/video_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelomar::host {

VideoPlacement place_frame(int native_width, VideoSize size) {
    // A VGA pixel on a 4:3 screen is (3 / 400) / (4 / native_width) as tall per scan line
    // as it is wide: 0.6 in mode 0Dh (two lines to a pixel row), 1.2 in text mode.
    const double wanted = 3.0 * native_width / (4.0 * pc::Frame::lines);
    VideoPlacement best{1, 1, 0, 0};
    double best_error = -1;
    for (int across = 1; across * native_width <= size.width; ++across) {
        for (int down = 1; down * pc::Frame::lines <= size.height; ++down) {
            const double error = std::abs(std::log(down / (across * wanted)));
            // The truest shape wins; of equal shapes, the larger.
            if (best_error < 0 || error < best_error - 1e-9 ||
                (error < best_error + 1e-9 &&
                 across * down > best.block_width * best.block_height)) {
                best_error = error;
                best.block_width = across;
                best.block_height = down;
            }
        }
    }
    best.left = (size.width - best.block_width * native_width) / 2;
    best.top = (size.height - best.block_height * pc::Frame::lines) / 2;
    return best;
}

const char* planes_name(VideoPlanes planes) {
    return planes == VideoPlanes::gbrp ? "gbrp" : "yuv444p";
}

std::array<std::uint8_t, 3> plane_values(std::uint32_t rgb, VideoPlanes planes) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF);
    const int g = static_cast<int>(rgb >> 8 & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    if (planes == VideoPlanes::gbrp) {
        return {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                static_cast<std::uint8_t>(r)};
    }
    // BT.601: Y' = 0.299 R' + 0.587 G' + 0.114 B', Cb and Cr the scaled differences, mapped
    // to 16–235 and 16–240. BT.601 rather than BT.709 because browsers decode 4:4:4 H.264 by
    // BT.601 whatever the file says, and every player follows the file when it says BT.601.
    constexpr double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    const double y = (kr * r + kg * g + kb * b) / 255.0;
    const double cb = (b / 255.0 - y) / (2 * (1 - kb));
    const double cr = (r / 255.0 - y) / (2 * (1 - kr));
    auto level = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return {level(16 + 219 * y), level(128 + 224 * cb), level(128 + 224 * cr)};
}

void scale_frame(const pc::Frame& frame, VideoSize size, VideoPlanes planes,
                 std::vector<std::uint8_t>& out) {
    const int native_width = frame.line(pc::Frame::lines - 1).width == 320 ? 320 : 640;
    const VideoPlacement p = place_frame(native_width, size);
    const std::size_t width = static_cast<std::size_t>(size.width);
    const std::size_t plane_size = width * static_cast<std::size_t>(size.height);
    out.resize(3 * plane_size);
    if (p.left > 0 || p.top > 0) {  // the margins
        const std::array<std::uint8_t, 3> black = plane_values(0, planes);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            std::memset(&out[plane * plane_size], black[plane], plane_size);
        }
    }
    // Each plane's lines expanded straight to the block width; a line of the other width
    // first at the frame's own width, which it is stretched or squeezed to, then widened.
    std::array<pc::LineExpander<std::uint8_t>, 3> lines{
        pc::LineExpander<std::uint8_t>(
            [planes](std::uint32_t rgb) { return plane_values(rgb, planes)[0]; }),
        pc::LineExpander<std::uint8_t>(
            [planes](std::uint32_t rgb) { return plane_values(rgb, planes)[1]; }),
        pc::LineExpander<std::uint8_t>(
            [planes](std::uint32_t rgb) { return plane_values(rgb, planes)[2]; })};
    std::array<std::uint8_t, pc::Frame::max_width> row;
    const std::size_t row_bytes = static_cast<std::size_t>(native_width * p.block_width);
    for (int y = 0; y < pc::Frame::lines; ++y) {
        const std::size_t top = static_cast<std::size_t>(p.top + y * p.block_height) * width +
                                static_cast<std::size_t>(p.left);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            std::uint8_t* first = &out[plane * plane_size + top];
            if (frame.line(y).width == native_width) {
                lines[plane].expand(frame, y, first, native_width * p.block_width);
            } else {
                lines[plane].expand(frame, y, row.data(), native_width);
                std::uint8_t* to = first;
                for (int x = 0; x < native_width; ++x) {
                    to = std::fill_n(to, p.block_width, row[static_cast<std::size_t>(x)]);
                }
            }
            for (int copy = 1; copy < p.block_height; ++copy) {
                std::memcpy(first + static_cast<std::size_t>(copy) * width, first, row_bytes);
            }
        }
    }
}

}  // namespace pelomar::host
