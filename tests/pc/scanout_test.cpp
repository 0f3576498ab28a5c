// The scan-out in mode 0Dh: each scan line drawn from the settings in force at its time.

#include <gtest/gtest.h>

#include <set>

#include "pc/pc.h"
#include "pc/vga_timing.h"
#include "tests/pc/pc_test_support.h"

namespace pelomar::test {
namespace {

using machine::video_segment;

// A PC in mode 0Dh whose frames are recorded.
struct Rig {
    explicit Rig(std::set<std::uint32_t> wanted) : frames(std::move(wanted)) {
        pc::PcSinks sinks;
        sinks.frames = &frames;
        pc = std::make_unique<pc::Pc>(pc::PcConfig{}, sinks);
        pc->set_display_mode(0x0D);
    }
    // Waits for the retraces up to `n`; frame n − 1's image is complete by then.
    void run_to_frame(std::uint32_t n) {
        while (pc->frame_number() < n) {
            pc->wait_for_frame();
        }
    }
    // Spins until scan line `line` of frame period `period` has begun.
    void run_to_line(std::uint64_t period, std::uint64_t line) {
        const pc::Time t = pc::vga_timing::line_start(period * 449 + line);
        while (pc->now() < t) {
            pc->in8(0x80);
        }
    }
    void set_start(std::uint16_t address) {
        pc->write_crtc(0x0D, static_cast<std::uint8_t>(address & 0xFF));
        pc->write_crtc(0x0C, static_cast<std::uint8_t>(address >> 8));
    }
    void set_line_compare(std::uint16_t value) {
        pc->write_crtc(0x18, static_cast<std::uint8_t>(value & 0xFF));
        pc->write_crtc(
            0x07, static_cast<std::uint8_t>((pc->read_crtc(0x07) & ~0x10) | (value >> 4 & 0x10)));
        pc->write_crtc(
            0x09, static_cast<std::uint8_t>((pc->read_crtc(0x09) & ~0x40) | (value >> 3 & 0x40)));
    }
    FrameRecorder frames;
    std::unique_ptr<pc::Pc> pc;
};

TEST(Scanout, EveryPixelRowIsDrawnOnTwoScanLines) {
    Rig rig({1});
    paint_row_ids(*rig.pc, 200, 40);
    rig.run_to_frame(2);
    const pc::Image& image = rig.frames.image(1);
    for (int y = 0; y < 400; ++y) {
        ASSERT_EQ(row_on_line(image, y), y / 2) << "line " << y;
    }
    for (int x = 16; x < 320; x += 37) {
        EXPECT_EQ(pixel_colour(image, x, 0), 15);
    }
}

TEST(Scanout, StartAddressTakesEffectAtTheNextRetrace) {
    Rig rig({1, 2, 3});
    paint_row_ids(*rig.pc, 400, 40);
    rig.run_to_frame(1);
    rig.set_start(40 * 10);  // just after retrace 1: too late for frame 1's image
    rig.run_to_line(2, 100);
    rig.set_start(40 * 20);  // in frame 2's active display: shows from frame 3 on
    rig.run_to_frame(4);
    EXPECT_EQ(row_on_line(rig.frames.image(1), 0), 0);
    EXPECT_EQ(row_on_line(rig.frames.image(2), 0), 10);
    EXPECT_EQ(row_on_line(rig.frames.image(2), 399), 10 + 199);
    EXPECT_EQ(row_on_line(rig.frames.image(3), 0), 20);
}

struct SplitCase {
    std::uint16_t line_compare;
    int line;
    int row;  // the painted row that the line shows; the upper window starts at row 100
};

class SplitScreen : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScreen, LowerWindowStartsAtOffsetZeroAfterTheCompareLine) {
    const SplitCase c = GetParam();
    Rig rig({1});
    paint_row_ids(*rig.pc, 250, 40);
    rig.set_start(40 * 100);
    rig.set_line_compare(c.line_compare);
    rig.run_to_frame(2);
    EXPECT_EQ(row_on_line(rig.frames.image(1), c.line), c.row);
}

// The row-scan toggle of double scanning runs on across the split: after an even compare
// line the lower window's first row shows on one scan line only, after an odd one on two.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScreen,
    ::testing::Values(SplitCase{82, 0, 100}, SplitCase{82, 82, 141},  // compare line drawn normally
                      SplitCase{82, 83, 0}, SplitCase{82, 84, 1}, SplitCase{82, 85, 1},
                      SplitCase{82, 86, 2}, SplitCase{82, 399, 158}, SplitCase{83, 83, 141},
                      SplitCase{83, 84, 0}, SplitCase{83, 85, 0}, SplitCase{83, 86, 1},
                      SplitCase{83, 399, 157}, SplitCase{256, 256, 228},  // bit 8 from register 07h
                      SplitCase{256, 257, 0}, SplitCase{256, 258, 1}, SplitCase{0, 0, 100},
                      SplitCase{0, 1, 0},            // split after the first line
                      SplitCase{0x3FF, 298, 249}));  // beyond the display: none

struct OffsetCase {
    std::uint8_t row_offset;
    int line;
    int row;  // the 80-byte painted row shown, 255 for the middle of one
};

class RowOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(RowOffset, EachRowAdvancesTwiceTheOffsetInBytes) {
    const OffsetCase c = GetParam();
    Rig rig({3});
    paint_row_ids(*rig.pc, 200, 80);  // 16,000 video writes: longer than a frame
    rig.pc->write_crtc(0x13, c.row_offset);
    rig.run_to_frame(4);
    EXPECT_EQ(row_on_line(rig.frames.image(3), c.line), c.row);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowOffset,
                         ::testing::Values(OffsetCase{0x28, 2, 1}, OffsetCase{0x28, 398, 199},
                                           OffsetCase{0x14, 2, 255},  // 40 bytes on
                                           OffsetCase{0x14, 4, 1}, OffsetCase{0x14, 396, 99}));

TEST(Scanout, AddressesPastThePlanesEndWrapToItsStart) {
    Rig rig({1});
    rig.pc->set_write_mode(2);
    rig.pc->write_byte(video_segment, 0xFFFF, 3);
    rig.pc->write_byte(video_segment, 0x0000, 5);
    rig.set_start(0xFFFF);
    rig.run_to_frame(2);
    const pc::Image& image = rig.frames.image(1);
    EXPECT_EQ(pixel_colour(image, 7, 0), 3);
    EXPECT_EQ(pixel_colour(image, 8, 0), 5);
    EXPECT_EQ(pixel_colour(image, 16, 0), 0);
}

TEST(Scanout, ScreenOffShowsBlackWhileFramesGoOn) {
    Rig rig({2, 4});
    paint_row_ids(*rig.pc, 200, 40);
    rig.run_to_frame(2);
    rig.pc->set_video_refresh(false);
    rig.run_to_frame(4);
    rig.pc->set_video_refresh(true);
    rig.run_to_frame(5);
    const pc::Image& off = rig.frames.image(2);
    EXPECT_TRUE(std::all_of(off.pixels.begin(), off.pixels.end(), [](auto p) { return p == 0u; }));
    EXPECT_EQ(row_on_line(rig.frames.image(4), 10), 5);
    EXPECT_EQ(rig.frames.numbers(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
}

TEST(Scanout, PaletteChangeMidFrameShowsFromTheNextScanLine) {
    Rig rig({2});
    rig.pc->set_write_mode(2);
    for (int i = 0; i < 8000; ++i) {
        rig.pc->write_byte(video_segment, static_cast<std::uint16_t>(i), 1);
    }
    rig.run_to_line(2, 200);
    rig.pc->set_dac_entry(1, 63, 0, 0);
    const std::uint64_t dots = pc::time_to_dots(rig.pc->now());
    const int line_of_write = static_cast<int>(dots / 800 % 449);
    rig.run_to_frame(3);
    const pc::Image& image = rig.frames.image(2);
    EXPECT_EQ(image.pixels[static_cast<std::size_t>(line_of_write) * 640], 0x0000AAu);
    EXPECT_EQ(image.pixels[static_cast<std::size_t>(line_of_write + 1) * 640], 0xFF0000u);
    EXPECT_EQ(image.pixels[0], 0x0000AAu);
    EXPECT_EQ(image.pixels[399 * 640 + 639], 0xFF0000u);
}

// The second scan line of a double-scanned row shows memory as it is when that line begins,
// not a copy of the line above when memory changed in between.
TEST(Scanout, SecondLineOfAPairShowsAWriteMadeAfterTheFirst) {
    Rig rig({2});
    rig.pc->set_write_mode(2);
    rig.run_to_line(2, 100);
    rig.pc->write_byte(video_segment, 50 * 40, 4);  // row 50, shown on lines 100 and 101
    ASSERT_LT(rig.pc->now(), pc::vga_timing::line_start(2 * 449 + 101));
    rig.run_to_frame(3);
    const pc::Image& image = rig.frames.image(2);
    EXPECT_EQ(pixel_colour(image, 0, 100), 0);
    EXPECT_EQ(pixel_colour(image, 0, 101), 4);
    EXPECT_EQ(pixel_colour(image, 0, 102), 0);
}

// Takes only the frames it names, and notes the end of every frame: its number, and whether
// it was handed out just before.
class ChoosyRecorder final : public FrameRecorder {
public:
    explicit ChoosyRecorder(std::set<std::uint32_t> wanted)
        : FrameRecorder(wanted), wanted_(std::move(wanted)) {}
    bool wants_frame(std::uint32_t number) const override { return wanted_.count(number) != 0; }
    void frame_done(std::uint32_t number, const pc::Frame& frame) override {
        FrameRecorder::frame_done(number, frame);
        handed_out_ = number;
    }
    void frame_ended(std::uint32_t number) override {
        ended.emplace_back(number, handed_out_ == number);
    }
    std::vector<std::pair<std::uint32_t, bool>> ended;

private:
    std::set<std::uint32_t> wanted_;
    std::int64_t handed_out_ = -1;
};

// A frame that no sink takes is not handed out, but its end is told all the same; the
// frames taken are drawn as in a run that takes them all.
TEST(Scanout, ASinkGetsOnlyTheFramesItWants) {
    const auto run = [](FrameRecorder& frames) {
        pc::PcSinks sinks;
        sinks.frames = &frames;
        pc::Pc pc(pc::PcConfig{}, sinks);
        pc.set_display_mode(0x0D);
        paint_row_ids(pc, 400, 40);
        for (std::uint32_t n = 1; n <= 6; ++n) {
            pc.wait_for_frame();
            pc.write_crtc(0x0D, static_cast<std::uint8_t>(40 * n));
            pc.set_dac_entry(static_cast<std::uint8_t>(n), 63, 0, static_cast<std::uint8_t>(n));
        }
    };
    FrameRecorder all({2, 5});
    run(all);
    ChoosyRecorder some({2, 5});
    run(some);
    EXPECT_EQ(some.numbers(), (std::vector<std::uint32_t>{2, 5}));
    EXPECT_EQ(
        some.ended,
        (std::vector<std::pair<std::uint32_t, bool>>{
            {0, false}, {1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {6, false}}));
    for (const std::uint32_t n : {2u, 5u}) {
        EXPECT_EQ(some.image(n).pixels, all.image(n).pixels) << "frame " << n;
    }
}

// Colours 8–15 of mode 0Dh show DAC entries 10h–17h; a 6-bit component c is (c << 2) | (c >> 4).
TEST(Scanout, BrightColoursShowDacEntriesTenToSeventeen) {
    Rig rig({1});
    rig.pc->set_write_mode(2);
    rig.pc->write_byte(video_segment, 0, 10);
    rig.pc->write_byte(video_segment, 1, 15);
    rig.pc->set_dac_entry(0x12, 1, 32, 63);
    rig.pc->set_dac_entry(0x0A, 0, 0, 0);
    rig.pc->set_dac_entry(0x17, 62, 0, 16);
    rig.run_to_frame(2);
    const pc::Image& image = rig.frames.image(1);
    EXPECT_EQ(image.pixels[0], 0x0482FFu);
    EXPECT_EQ(image.pixels[16], 0xFB0041u);
}

}  // namespace
}  // namespace pelomar::test
