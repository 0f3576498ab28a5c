#include "host/live_picture.h"

#include "host/picture_scaler.h"

namespace pelomar::host {

void Picture::take(std::uint32_t n, const pc::Frame& frame) {
    number = n;
    const bool native = pc::double_scanned(frame);
    width = native ? pc::Frame::max_width / 2 : pc::Image::width;
    height = native ? pc::Frame::lines / 2 : pc::Image::height;
    const int step = native ? 2 : 1;  // the even lines alone of a double-scanned frame
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    pc::LineExpander<std::uint32_t> lines([](std::uint32_t rgb) { return rgb; });
    for (int y = 0; y < height; ++y) {
        lines.expand(frame, step * y, &pixels[static_cast<std::size_t>(y) * width], width);
    }
}

pc::Image Picture::image() const {
    pc::Image out;
    PictureScaler().scale(pixels.data(), width, height, out.pixels.data(), pc::Image::width,
                          pc::Image::height, pc::Image::width, Scale::nearest);
    return out;
}

}  // namespace pelomar::host
