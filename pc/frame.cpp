#include "pc/frame.h"

#include <algorithm>
#include <cstring>

namespace pelomar::pc {

Frame::Frame() : pixels_(static_cast<std::size_t>(lines) * max_width, black) {
    palettes_.reserve(lines);
    palettes_.push_back({});
}

Frame::~Frame() = default;

void Frame::clear() {
    palettes_.clear();
    rgb_current_ = false;
}

std::uint16_t Frame::add_palette(const Palette& palette) {
    palettes_.push_back(palette);
    rgb_current_ = false;
    return static_cast<std::uint16_t>(palettes_.size() - 1);
}

const Image& Frame::rgb() const {
    if (!rgb_) {
        rgb_ = std::make_unique<Image>();
    }
    if (!rgb_current_) {
        expand(*this, *rgb_);
        rgb_current_ = true;
    }
    return *rgb_;
}

void expand(const Frame& frame, Image& image) {
    LineExpander<std::uint32_t> lines([](std::uint32_t rgb) { return rgb; });
    for (int y = 0; y < Frame::lines; ++y) {
        lines.expand(frame, y, &image.pixels[static_cast<std::size_t>(y) * Image::width],
                     Image::width);
    }
}

bool double_scanned(const Frame& frame) {
    const auto palette = [&frame](const Frame::Line& line) -> const Frame::Palette* {
        return line.palette < frame.palettes().size() ? &frame.palettes()[line.palette] : nullptr;
    };
    for (int y = 0; y < Frame::lines; y += 2) {
        const Frame::Line& a = frame.line(y);
        const Frame::Line& b = frame.line(y + 1);
        if (a.width != Frame::max_width / 2 || b.width != Frame::max_width / 2) {
            return false;
        }
        if (a.palette != b.palette) {
            const Frame::Palette* pa = palette(a);
            const Frame::Palette* pb = palette(b);
            if (pa == nullptr || pb == nullptr || *pa != *pb) {
                return false;
            }
        }
        if (std::memcmp(frame.pixels(y), frame.pixels(y + 1), Frame::max_width / 2) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace pelomar::pc
