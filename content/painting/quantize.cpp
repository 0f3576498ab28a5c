#include "content/painting/quantize.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/formats/content_error.h"

namespace pelomar::content {

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};

// A perceptual weighting of the RGB distance that follows the red level.
double distance(const Colour& a, const Colour& b) {
    const double mean_r = (a.r + b.r) / 2;
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return (2 + mean_r / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean_r) / 256) * db * db;
}

}  // namespace

QuantizeResult quantize(int width, int height, const std::vector<std::uint8_t>& rgba,
                        const std::array<Rgb6, 16>& palette,
                        const std::vector<std::uint8_t>& allowed, DitherMode mode) {
    if (allowed.empty()) {
        throw ContentError("no colours to reduce the picture to");
    }
    std::vector<Colour> targets;
    for (std::uint8_t c : allowed) {
        targets.push_back({static_cast<double>(to_8bit(palette[c].r)),
                           static_cast<double>(to_8bit(palette[c].g)),
                           static_cast<double>(to_8bit(palette[c].b))});
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<Colour> input(pixels);
    std::map<std::uint32_t, int> distinct;
    for (std::size_t i = 0; i < pixels; ++i) {
        const double a = rgba[4 * i + 3] / 255.0;
        const auto r = static_cast<std::uint8_t>(std::lround(rgba[4 * i] * a));
        const auto g = static_cast<std::uint8_t>(std::lround(rgba[4 * i + 1] * a));
        const auto b = static_cast<std::uint8_t>(std::lround(rgba[4 * i + 2] * a));
        input[i] = {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)};
        if (distinct.size() <= 16) {
            distinct[static_cast<std::uint32_t>(r << 16 | g << 8 | b)] = 1;
        }
    }
    QuantizeResult result;
    result.distinct_colours = static_cast<int>(distinct.size());
    result.dithered = mode == DitherMode::always || mode == DitherMode::ordered ||
                      (mode == DitherMode::automatic && distinct.size() > 16);
    result.image = IndexedImage(width, height);

    auto nearest = [&](const Colour& c) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < targets.size(); ++k) {
            if (distance(c, targets[k]) < distance(c, targets[best])) {
                best = k;
            }
        }
        return best;
    };
    if (!result.dithered) {
        for (std::size_t i = 0; i < pixels; ++i) {
            result.image.pixels[i] = allowed[nearest(input[i])];
        }
        return result;
    }
    if (mode == DitherMode::ordered) {
        // Each pixel moved by its threshold, -0.5 to 0.5 of a step of 80 levels (about the
        // distance between neighbouring colours of the default palette), before the nearest
        // colour is taken.
        static constexpr int bayer[8][8] = {
            {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
            {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
            {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
            {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double offset = ((bayer[y % 8][x % 8] + 0.5) / 64.0 - 0.5) * 80.0;
                const Colour& c = input[static_cast<std::size_t>(y) * width + x];
                result.image.at(x, y) =
                    allowed[nearest({c.r + offset, c.g + offset, c.b + offset})];
            }
        }
        return result;
    }
    // Floyd-Steinberg, serpentine, with the carried error held within a sane range so that
    // colours the set can not reach do not smear across the picture.
    for (int y = 0; y < height; ++y) {
        const bool forward = y % 2 == 0;
        for (int n = 0; n < width; ++n) {
            const int x = forward ? n : width - 1 - n;
            Colour& c = input[static_cast<std::size_t>(y) * width + x];
            c.r = std::clamp(c.r, -32.0, 287.0);
            c.g = std::clamp(c.g, -32.0, 287.0);
            c.b = std::clamp(c.b, -32.0, 287.0);
            const std::size_t k = nearest(c);
            result.image.at(x, y) = allowed[k];
            const Colour e{c.r - targets[k].r, c.g - targets[k].g, c.b - targets[k].b};
            auto spread = [&](int dx, int dy, double w) {
                const int tx = forward ? x + dx : x - dx;
                const int ty = y + dy;
                if (tx < 0 || tx >= width || ty >= height) {
                    return;
                }
                Colour& t = input[static_cast<std::size_t>(ty) * width + tx];
                t.r += e.r * w;
                t.g += e.g * w;
                t.b += e.b * w;
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    }
    return result;
}

}  // namespace pelomar::content
