#include "content/painting/fit_image.h"

#include <algorithm>
#include <cmath>

namespace pelomar::content {

namespace {

// One line of `count` samples (`stride` apart, 4 channels each) resampled from the source span
// [from, from + span) into `out_count` samples: each output averages the source it covers,
// or, where a sample covers less than one source pixel, interpolates between the two nearest.
void resample_line(const float* in, int count, int stride, double from, double span, float* out,
                   int out_count, int out_stride) {
    const double step = span / out_count;
    for (int i = 0; i < out_count; ++i) {
        double sum[4] = {};
        const double a = from + i * step;
        const double b = a + step;
        if (step < 1.0) {
            const double centre = std::clamp((a + b) / 2 - 0.5, 0.0, count - 1.0);
            const int left = static_cast<int>(centre);
            const int right = std::min(left + 1, count - 1);
            const double t = centre - left;
            for (int c = 0; c < 4; ++c) {
                sum[c] = in[left * stride + c] * (1 - t) + in[right * stride + c] * t;
            }
        } else {
            for (int k = static_cast<int>(a); k < b && k < count; ++k) {
                const double w = std::min<double>(k + 1, b) - std::max<double>(k, a);
                for (int c = 0; c < 4; ++c) {
                    sum[c] += in[k * stride + c] * w;
                }
            }
            for (double& s : sum) {
                s /= step;
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[i * out_stride + c] = static_cast<float>(sum[c]);
        }
    }
}

// The source rectangle [x, x + w) × [y, y + h) resampled to `out_w` × `out_h`.
std::vector<float> resample(const PngPicture& in, double x, double y, double w, double h, int out_w,
                            int out_h) {
    std::vector<float> source(in.rgba.begin(), in.rgba.end());
    std::vector<float> across(static_cast<std::size_t>(out_w) * in.height * 4);
    for (int row = 0; row < in.height; ++row) {
        resample_line(&source[static_cast<std::size_t>(row) * in.width * 4], in.width, 4, x, w,
                      &across[static_cast<std::size_t>(row) * out_w * 4], out_w, 4);
    }
    std::vector<float> out(static_cast<std::size_t>(out_w) * out_h * 4);
    for (int column = 0; column < out_w; ++column) {
        resample_line(&across[static_cast<std::size_t>(column) * 4], in.height, out_w * 4, y, h,
                      &out[static_cast<std::size_t>(column) * 4], out_h, out_w * 4);
    }
    return out;
}

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

std::string size_text(int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

FittedImage fit_image(const PngPicture& input, int width, int height, FitMode mode) {
    FittedImage out;
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    const std::string from = size_text(input.width, input.height);
    if ((input.width == width && input.height == height) || mode == FitMode::exact) {
        out.rgba = input.rgba;
        out.summary = from;
        return out;
    }
    const double sx = static_cast<double>(width) / input.width;
    const double sy = static_cast<double>(height) / input.height;
    double src_x = 0, src_w = input.width, src_y = 0, src_h = input.height;
    int dst_x = 0, dst_y = 0, dst_w = width, dst_h = height;
    if (mode == FitMode::crop) {
        const double s = std::max(sx, sy);
        src_w = width / s;
        src_h = height / s;
        src_x = (input.width - src_w) / 2;
        src_y = (input.height - src_h) / 2;
        out.summary = from + " scaled by " + std::to_string(s).substr(0, 5) + " and cropped to " +
                      size_text(width, height);
    } else if (mode == FitMode::pad) {
        const double s = std::min(sx, sy);
        dst_w = std::clamp(static_cast<int>(std::lround(input.width * s)), 1, width);
        dst_h = std::clamp(static_cast<int>(std::lround(input.height * s)), 1, height);
        dst_x = (width - dst_w) / 2;
        dst_y = (height - dst_h) / 2;
        out.summary = from + " scaled to " + size_text(dst_w, dst_h) +
                      " and padded with black to " + size_text(width, height);
    } else {
        out.summary = from + " stretched to " + size_text(width, height);
    }
    const std::vector<float> pixels = resample(input, src_x, src_y, src_w, src_h, dst_w, dst_h);
    for (int y = 0; y < dst_h; ++y) {
        for (int x = 0; x < dst_w; ++x) {
            const std::size_t from_index = (static_cast<std::size_t>(y) * dst_w + x) * 4;
            const std::size_t to_index =
                (static_cast<std::size_t>(y + dst_y) * width + x + dst_x) * 4;
            for (int c = 0; c < 4; ++c) {
                out.rgba[to_index + c] = to_byte(pixels[from_index + c]);
            }
        }
    }
    // The padding is opaque black, colour 0 in every scene.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) {
        const std::size_t pixel = i / 4;
        const int x = static_cast<int>(pixel % width), y = static_cast<int>(pixel / width);
        if (x < dst_x || x >= dst_x + dst_w || y < dst_y || y >= dst_y + dst_h) {
            out.rgba[i] = 255;
        }
    }
    return out;
}

}  // namespace pelomar::content
