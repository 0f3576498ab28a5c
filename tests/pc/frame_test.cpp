// The one way from a frame to colours: the line expander's widths and its table, and the
// double-scan test that lets the window take a frame at 320 × 200.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pc/frame.h"

namespace {

using namespace pelomar;

pc::Frame::Palette ramp(std::uint32_t base) {
    pc::Frame::Palette p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = base + static_cast<std::uint32_t>(i);
    }
    return p;
}

// Every line 320 wide, pixel x of each pair of lines x % 18, on palette `palette`.
void paint_double_scanned(pc::Frame& frame, std::uint16_t palette) {
    for (int y = 0; y < pc::Frame::lines; ++y) {
        frame.line(y) = {320, palette};
        for (int x = 0; x < 320; ++x) {
            frame.pixels(y)[x] = static_cast<std::uint8_t>(x % 18);
        }
    }
}

std::uint32_t same(std::uint32_t rgb) {
    return rgb;
}

TEST(LineExpander, WidthsDoubleCopyOrSqueezeTheLine) {
    pc::Frame frame;
    frame.clear();
    const std::uint16_t p = frame.add_palette(ramp(0x100));
    frame.line(0) = {320, p};
    frame.line(1) = {640, p};
    for (int x = 0; x < 640; ++x) {
        frame.pixels(0)[x] = static_cast<std::uint8_t>(x % 16);
        frame.pixels(1)[x] = static_cast<std::uint8_t>(x % 16);
    }
    pc::LineExpander<std::uint32_t> lines(same);
    std::vector<std::uint32_t> out(640);
    // 320 into 640: each pixel twice.
    lines.expand(frame, 0, out.data(), 640);
    EXPECT_EQ(out[0], 0x100u);
    EXPECT_EQ(out[1], 0x100u);
    EXPECT_EQ(out[2], 0x101u);
    EXPECT_EQ(out[639], 0x100u + 319 % 16);
    // 640 into 640: as it is.
    lines.expand(frame, 1, out.data(), 640);
    EXPECT_EQ(out[1], 0x101u);
    EXPECT_EQ(out[639], 0x10Fu);
    // 640 into 320 (the frame where the mode changes): every other pixel.
    lines.expand(frame, 1, out.data(), 320);
    EXPECT_EQ(out[1], 0x102u);
    EXPECT_EQ(out[319], 0x100u + 638 % 16);
    // 320 into 320: as it is.
    lines.expand(frame, 0, out.data(), 320);
    EXPECT_EQ(out[17], 0x101u);
}

TEST(LineExpander, IndicesBeyondThePaletteAndAMissingPaletteAreBlack) {
    pc::Frame frame;
    frame.clear();
    const std::uint16_t p = frame.add_palette(ramp(0x10));
    frame.line(0) = {320, p};
    frame.line(1) = {320, static_cast<std::uint16_t>(p + 1)};  // no such palette
    frame.pixels(0)[0] = 17;
    frame.pixels(0)[1] = 18;
    frame.pixels(0)[2] = 255;
    frame.pixels(1)[0] = 3;
    // Converted colours, so that black is the converter's black, not zero.
    pc::LineExpander<std::uint32_t> lines([](std::uint32_t rgb) { return rgb | 0xFF000000u; });
    std::vector<std::uint32_t> out(320);
    lines.expand(frame, 0, out.data(), 320);
    EXPECT_EQ(out[0], 0xFF000021u);
    EXPECT_EQ(out[1], 0xFF000000u);
    EXPECT_EQ(out[2], 0xFF000000u);
    lines.expand(frame, 1, out.data(), 320);
    EXPECT_EQ(out[0], 0xFF000000u);
}

TEST(LineExpander, AScreenshotIsEveryLineAt640) {
    pc::Frame frame;
    frame.clear();
    const std::uint16_t first = frame.add_palette(ramp(0x1000));
    const std::uint16_t second = frame.add_palette(ramp(0x2000));
    paint_double_scanned(frame, first);
    frame.line(399).palette = second;  // a palette change on the last line
    pc::Image image;
    pc::expand(frame, image);
    EXPECT_EQ(image.pixels[2 * 5], 0x1005u);
    EXPECT_EQ(image.pixels[2 * 5 + 1], 0x1005u);
    EXPECT_EQ(image.pixels[399 * 640 + 2 * 5], 0x2005u);
    EXPECT_EQ(&frame.rgb(), &frame.rgb());
    EXPECT_EQ(frame.rgb().pixels, image.pixels);
}

TEST(DoubleScan, HoldsOnlyForPairsOfEqualLines) {
    // Palettes 0 and 1 are equal, 2 differs; every case changes one thing of the frame.
    struct Case {
        const char* change;
        void (*apply)(pc::Frame&);
        bool double_scanned;
    };
    const Case cases[] = {
        {"none", [](pc::Frame&) {}, true},
        {"an equal palette under another number on an odd line",
         [](pc::Frame& f) { f.line(201).palette = 1; }, true},
        {"another palette on an odd line (a split there)",
         [](pc::Frame& f) { f.line(201).palette = 2; }, false},
        {"a missing palette on an odd line", [](pc::Frame& f) { f.line(201).palette = 99; }, false},
        {"one pixel of an odd line", [](pc::Frame& f) { f.pixels(201)[7] ^= 1; }, false},
        {"a text-mode line", [](pc::Frame& f) { f.line(0).width = 640; }, false},
    };
    for (const Case& c : cases) {
        pc::Frame frame;
        frame.clear();
        frame.add_palette(ramp(0x40));
        frame.add_palette(ramp(0x40));
        frame.add_palette(ramp(0x80));
        paint_double_scanned(frame, 0);
        c.apply(frame);
        EXPECT_EQ(pc::double_scanned(frame), c.double_scanned) << c.change;
    }
}

}  // namespace
