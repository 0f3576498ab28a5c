// The video frame: VGA pixels as whole blocks of video pixels, the 4:3 screen kept as nearly
// as whole pixels allow.

#include <gtest/gtest.h>

#include "host/video_frame.h"

namespace pelomar {
namespace {

TEST(VideoFrame, PlacementKeepsTheScreensShapeInWholePixels) {
    struct Case {
        int native_width;
        host::VideoSize size;
        host::VideoPlacement want;
        const char* why;
    };
    const Case cases[] = {
        {320, {1600, 1200}, {5, 3, 0, 0}, "mode 0Dh: 5 x 6 per pixel (two lines), the whole frame"},
        {640, {1600, 1200}, {2, 2, 160, 200}, "text: 2 x 2 per dot is the truest fit, centred"},
        {320, {640, 400}, {2, 1, 0, 0}, "the screenshot's own size"},
        {640, {640, 400}, {1, 1, 0, 0}, "the text screen dot for dot"},
        {320, {1920, 1080}, {3, 2, 480, 140}, "a wide screen: 3 x 4 per pixel, the nearest shape"},
        {320, {3200, 2400}, {10, 6, 0, 0}, "twice the default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const host::VideoPlacement p = host::place_frame(c.native_width, c.size);
        EXPECT_EQ(p.block_width, c.want.block_width);
        EXPECT_EQ(p.block_height, c.want.block_height);
        EXPECT_EQ(p.left, c.want.left);
        EXPECT_EQ(p.top, c.want.top);
    }
}

// Each plane holds its value of the colour, every VGA pixel a whole block in each.
TEST(VideoFrame, EveryPixelBecomesAnEqualBlockInEachPlane) {
    pc::Frame frame;
    frame.clear();
    pc::Frame::Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint32_t>(0x00010203 * (i + 1) + 0x00400000 * (i % 3));
    }
    const std::uint16_t number = frame.add_palette(palette);
    for (const host::VideoPlanes planes : {host::VideoPlanes::gbrp, host::VideoPlanes::yuv444p}) {
        SCOPED_TRACE(testing::Message() << host::planes_name(planes));
        for (int y = 0; y < pc::Frame::lines; ++y) {
            frame.line(y) = {320, number};
            for (int x = 0; x < 320; ++x) {
                frame.pixels(y)[x] = static_cast<std::uint8_t>((x + y / 2 * 3) % 16);
            }
        }
        std::vector<std::uint8_t> out;
        host::scale_frame(frame, {1600, 1200}, planes, out);
        constexpr std::size_t plane_size = 1600 * 1200;
        ASSERT_EQ(out.size(), 3 * plane_size);
        auto at = [&](std::size_t plane, int x, int y) {
            return out[plane * plane_size + static_cast<std::size_t>(y) * 1600 + x];
        };
        for (int y = 0; y < 1200; ++y) {
            for (int x = 0; x < 1600; ++x) {
                const auto want = host::plane_values(palette[(x / 5 + y / 6 * 3) % 16], planes);
                for (std::size_t plane = 0; plane < 3; ++plane) {
                    ASSERT_EQ(at(plane, x, y), want[plane]) << x << "," << y << " plane " << plane;
                }
            }
        }
        // A text screen after it: its margins are black again, not left from the last frame.
        for (int y = 0; y < pc::Frame::lines; ++y) {
            frame.line(y) = {640, number};
            std::fill(frame.pixels(y), frame.pixels(y) + 640, std::uint8_t{7});
        }
        host::scale_frame(frame, {1600, 1200}, planes, out);
        const auto black = host::plane_values(0, planes);
        const auto seven = host::plane_values(palette[7], planes);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            EXPECT_EQ(at(plane, 0, 0), black[plane]);
            EXPECT_EQ(at(plane, 800, 199), black[plane]);
            EXPECT_EQ(at(plane, 160, 200), seven[plane]);
            EXPECT_EQ(at(plane, 1439, 999), seven[plane]);
            EXPECT_EQ(at(plane, 800, 1000), black[plane]);
            EXPECT_EQ(at(plane, 1440, 600), black[plane]);
        }
    }
}

// The planes' values: G, B, R as they are; BT.601 in the TV range, as players decode
// it: the textbook values of the primaries.
TEST(VideoFrame, PlaneValuesAreTheEncodersColours) {
    struct Case {
        std::uint32_t rgb;
        host::VideoPlanes planes;
        std::array<std::uint8_t, 3> want;
    };
    const Case cases[] = {
        {0x123456, host::VideoPlanes::gbrp, {0x34, 0x56, 0x12}},
        {0x000000, host::VideoPlanes::yuv444p, {16, 128, 128}},
        {0xFFFFFF, host::VideoPlanes::yuv444p, {235, 128, 128}},
        {0xFF0000, host::VideoPlanes::yuv444p, {81, 90, 240}},
        {0x00FF00, host::VideoPlanes::yuv444p, {145, 54, 34}},
        {0x0000FF, host::VideoPlanes::yuv444p, {41, 240, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        EXPECT_EQ(host::plane_values(c.rgb, c.planes), c.want);
    }
}

}  // namespace
}  // namespace pelomar
