// Text mode: DOS console output on the BIOS text screen and its scan-out.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/text_font.h"
#include "tests/pc/pc_test_support.h"

namespace pelomar::test {
namespace {

constexpr std::uint32_t grey = 0xAAAAAA;  // attribute 07h

struct TextRig {
    explicit TextRig(std::set<std::uint32_t> wanted = {}) : frames(std::move(wanted)) {
        pc::PcSinks sinks;
        sinks.frames = &frames;
        sinks.terminal = &terminal;
        pc = std::make_unique<pc::Pc>(pc::PcConfig{}, sinks);
    }
    char char_at(int row, int column) {
        return static_cast<char>(
            pc->read_byte(0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2)));
    }
    int cursor_row() { return pc->read_byte(0x40, pc::bios::cursor_position + 1); }
    int cursor_column() { return pc->read_byte(0x40, pc::bios::cursor_position); }
    void run_to_frame(std::uint32_t n) {
        while (pc->frame_number() < n) {
            pc->wait_for_frame();
        }
    }
    // Whether the 8 × 16 cell at row, column of an image shows character c in grey on black.
    static bool shows(const pc::Image& image, int row, int column, std::uint8_t c) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool set = (pc::text_font[c][y] >> (7 - x) & 1) != 0;
                const std::uint32_t pixel =
                    image.pixels[static_cast<std::size_t>(row * 16 + y) * 640 + column * 8 + x];
                if (pixel != (set ? grey : 0u)) {
                    return false;
                }
            }
        }
        return true;
    }
    FrameRecorder frames;
    std::ostringstream terminal;
    std::unique_ptr<pc::Pc> pc;
};

TEST(TextScreen, PrintStopsAtTheDollarAndLineBreaksAct) {
    TextRig rig;
    rig.pc->print_text("ab\n\rc\nd$never");
    EXPECT_EQ(rig.terminal.str(), "ab\n\rc\nd");
    EXPECT_EQ(rig.char_at(0, 0), 'a');
    EXPECT_EQ(rig.char_at(0, 1), 'b');
    EXPECT_EQ(rig.char_at(1, 0), 'c');
    EXPECT_EQ(rig.char_at(2, 1), 'd') << "a line feed alone keeps the column";
    EXPECT_EQ(rig.cursor_row(), 2);
    EXPECT_EQ(rig.cursor_column(), 2);
    EXPECT_EQ(rig.pc->read_crtc(0x0E) << 8 | rig.pc->read_crtc(0x0F), 2 * 80 + 2);
}

TEST(TextScreen, LongLinesWrapAndTheBottomLineScrolls) {
    TextRig rig;
    std::string text(85, 'x');
    text[0] = 'F';
    text += "\r\n";
    for (int i = 1; i <= 24; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    text += "$";
    rig.pc->print_text(text);
    // 1 + 1 wrapped + 24 lines: two scrolled off the top.
    EXPECT_EQ(rig.char_at(0, 5), '1');
    EXPECT_EQ(rig.char_at(23, 6), '4') << "line 24";
    EXPECT_EQ(rig.char_at(24, 0), ' ') << "the new bottom line is blank";
    EXPECT_EQ(rig.pc->read_byte(0xB800, 24 * 160 + 1), 0x07);
    EXPECT_EQ(rig.cursor_row(), 24);
    EXPECT_EQ(rig.cursor_column(), 0);
}

TEST(TextScreen, GraphicsModeShowsNothingButTheTerminalStillGetsTheText) {
    TextRig rig;
    rig.pc->set_display_mode(0x0D);
    rig.pc->print_text("hello$");
    EXPECT_EQ(rig.terminal.str(), "hello");
    EXPECT_EQ(rig.cursor_column(), 0);
}

TEST(TextScanout, CharactersAreDrawnFromTheFontInTheirColours) {
    TextRig rig({1});
    rig.pc->print_text("Hi\r\n\xDB$");
    rig.pc->write_word(0xB800, 2 * 5, 0x1E41);  // yellow 'A' on blue
    rig.run_to_frame(2);
    const pc::Image& image = rig.frames.image(1);
    EXPECT_TRUE(TextRig::shows(image, 0, 0, 'H'));
    EXPECT_TRUE(TextRig::shows(image, 0, 1, 'i'));
    EXPECT_TRUE(TextRig::shows(image, 1, 0, 0xDB));
    EXPECT_TRUE(TextRig::shows(image, 0, 2, ' '));
    // Row 10 of 'A' has pixels of both colours.
    for (int x = 0; x < 8; ++x) {
        const bool set = (pc::text_font['A'][10] >> (7 - x) & 1) != 0;
        EXPECT_EQ(image.pixels[10 * 640 + 40 + x], set ? 0xFFFF55u : 0x0000AAu);
    }
    EXPECT_EQ(std::count(pc::text_font[0xDB].begin(), pc::text_font[0xDB].end(), 0xFF), 16);
}

// The cursor underlines scan lines 13 and 14 of its cell, on for 8 frames and off for 8.
TEST(TextScanout, CursorBlinksAtItsPosition) {
    TextRig rig({1, 9, 17});
    rig.pc->print_text("ab$");
    rig.run_to_frame(18);
    const auto underline = [&](std::uint32_t frame, int line, int column) {
        const pc::Image& image = rig.frames.image(frame);
        const std::uint32_t* p = &image.pixels[static_cast<std::size_t>(line) * 640 + column * 8];
        return std::all_of(p, p + 8, [](std::uint32_t v) { return v == grey; });
    };
    EXPECT_TRUE(underline(1, 13, 2));
    EXPECT_TRUE(underline(1, 14, 2));
    EXPECT_FALSE(underline(1, 12, 2));
    EXPECT_FALSE(underline(1, 13, 3));
    EXPECT_FALSE(underline(9, 13, 2));
    EXPECT_TRUE(underline(17, 14, 2));
}

}  // namespace
}  // namespace pelomar::test
