// Scene 2's frame loop: which glyph column goes where in which iteration, the display start,
// the wrap at the text's end, and Escape.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "scroller/char_map.h"
#include "scroller/scroll_text.h"
#include "scroller/scroller.h"
#include "scroller/scroller_state.h"
#include "tests/support/test_machine.h"

namespace pelomar {
namespace {

constexpr std::uint16_t font = 0x5000;

// A font whose every column is told apart by its bytes, blank glyph included.
std::uint8_t font_byte(std::uint32_t offset) {
    return static_cast<std::uint8_t>(offset * 151 + (offset >> 8) * 7 + 1);
}

void load_font(test::TestMachine& m) {
    for (std::uint16_t i = 0; i < 30'080; ++i) {
        m.memory(font, i) = font_byte(i);
    }
}

// Runs the loop from program start until Escape is seen in `iteration` (the loop starts
// before frame 1, so iteration k waits for frame k). Escape stays held a while longer.
void run_until(test::TestMachine& m, std::uint32_t iteration) {
    scroller::reset_scroller_state();
    load_font(m);
    m.press_escape({{iteration, iteration + 10}});
    scroller::run_scroller_scene(m);
}

std::uint16_t glyph_of(std::size_t text_index) {
    return scroller::glyph_offset(static_cast<std::uint8_t>(scroller::scroll_text[text_index]));
}

TEST(ScrollerScene, IterationsColumnsAndDisplayStart) {
    struct IterationCase {
        std::uint32_t iteration;
        std::uint16_t write_pos;  // where the iteration's column went
        std::uint16_t start;      // the display start it wrote
        std::size_t character;    // index in the text of the column's character
        int column;               // 0-3
        bool band_cleared;        // the wrap ran in this iteration
        std::uint16_t write_pos_after;
        std::uint8_t column_count_after;
        std::uint16_t text_pos_after;
        const char* why;
    };
    const IterationCase cases[] = {
        {1, 16'040, 16'002, 0, 0, false, 16'041, 2, 1, "the first character, taken on entry"},
        {4, 16'043, 16'005, 0, 3, false, 16'044, 1, 2,
         "its last column; the second character is taken in the same iteration, before Escape"},
        {5, 16'044, 16'006, 1, 0, false, 16'045, 2, 2, "the second character's first column"},
        {29, 16'068, 16'030, 7, 0, false, 16'069, 2, 8, "after the 7 blanks"},
        {14'796, 30'835, 30'797, 3'698, 3, true, 16'041, 1, 1,
         "the last character's last column, then the wrap"},
        {14'797, 16'041, 16'003, 0, 0, false, 16'042, 2, 1, "the second pass starts one further"},
        {29'592, 30'836, 30'798, 3'698, 3, true, 16'041, 1, 1, "the second wrap"},
    };
    for (const IterationCase& c : cases) {
        test::TestMachine m;
        run_until(m, c.iteration);
        EXPECT_EQ(m.frame(), c.iteration) << c.why << ": no wait for the release";

        const std::vector<std::array<std::uint8_t, 2>> start = {
            {0x0D, static_cast<std::uint8_t>(c.start & 0xFF)},
            {0x0C, static_cast<std::uint8_t>(c.start >> 8)}};
        EXPECT_EQ(test::crtc_writes_in_frame(m.log, c.iteration), start) << c.why;

        const std::uint16_t src =
            static_cast<std::uint16_t>(glyph_of(c.character) + c.column * 160);
        int wrong = 0;
        for (int p = 0; p < 4; ++p) {
            for (int r = 0; r < 40; ++r) {
                const std::uint8_t got =
                    m.plane(p, static_cast<std::uint16_t>(c.write_pos + 80 * r));
                if (got != font_byte(src + p * 40 + r) && wrong++ < 3) {
                    ADD_FAILURE() << c.why << ": plane " << p << " row " << r;
                }
            }
        }

        if (c.band_cleared) {
            int dirty = 0;
            for (int p = 0; p < 4; ++p) {
                for (int offset = 16'000; offset <= 19'199; ++offset) {
                    dirty += m.plane(p, static_cast<std::uint16_t>(offset)) != 0;
                }
            }
            EXPECT_EQ(dirty, 0) << c.why;
            EXPECT_EQ(m.map_mask(), 0x0F) << c.why << ": the clear ran after the column";
        } else {
            EXPECT_EQ(m.map_mask(), 0x08) << c.why;
        }
        EXPECT_EQ(m.write_mode(), 0) << c.why;

        const scroller::ScrollerState& s = scroller::scroller_state();
        EXPECT_EQ(s.write_pos, c.write_pos_after) << c.why;
        EXPECT_EQ(s.column_count, c.column_count_after) << c.why;
        EXPECT_EQ(s.text_pos, c.text_pos_after) << c.why;
        if (c.column == 3) {
            EXPECT_EQ(s.glyph_src, glyph_of(c.text_pos_after - 1)) << c.why;
        }
    }
}

TEST(ScrollerScene, ReadsOnlyTheFontAndWritesOnlyTheStrip) {
    test::TestMachine m;
    m.fill_planes(0xA5);
    run_until(m, 29'592);
    // Glyph indices past the font never reach it.
    ASSERT_TRUE(m.highest_read().has_value());
    EXPECT_LE(*m.highest_read(), 0x50000U + 30'079);
    for (std::uint16_t i = 0; i < 0x10; ++i) {
        EXPECT_FALSE(m.was_read(0x4FFF, i));
    }
    // The first pass writes up to 30,835 + 80 × 39 = 33,955; the second one byte further.
    for (int p = 0; p < 4; ++p) {
        EXPECT_NE(m.plane(p, 33'956), 0xA5);
        for (int offset = 33'957; offset < 65'536; ++offset) {
            ASSERT_EQ(m.plane(p, static_cast<std::uint16_t>(offset)), 0xA5) << offset;
        }
        for (int offset = 0; offset < 16'000; ++offset) {
            ASSERT_EQ(m.plane(p, static_cast<std::uint16_t>(offset)), 0xA5) << offset;
        }
    }
}

// A text set by the host replaces the stored one for the whole scene: its characters are
// drawn, it wraps after its own last character, and at the longest allowed length the second
// pass still stays inside the 64 KiB plane.
TEST(ScrollerScene, ReplacedTextScrollsAndWrapsAtItsEnd) {
    struct TextCase {
        std::string text;
        const char* why;
    };
    const TextCase cases[] = {
        {std::string(7, ' ') + "HI" + std::string(39, ' '), "a short text"},
        {std::string(7, ' ') + std::string(11'593 - 46, 'W') + std::string(39, ' '),
         "the longest text: a pass writes up to byte 19,159 + 4 x 11,593 = 65,531"},
    };
    for (const TextCase& c : cases) {
        const std::uint32_t pass = static_cast<std::uint32_t>(4 * c.text.size());
        scroller::use_scroll_text(c.text.c_str());
        test::TestMachine m;
        m.fill_planes(0xA5);
        run_until(m, pass + 4 * 8);  // into the second pass's eighth character
        scroller::use_scroll_text(nullptr);

        const scroller::ScrollerState& s = scroller::scroller_state();
        EXPECT_EQ(s.text_pos, 9) << c.why << ": the wrap came after the text's own end";
        // The eighth character of the second pass, the text's first one past the blanks,
        // sits at 16,041 + 4 x 7; its last column in plane 3, row 39, is the font's.
        const std::uint16_t src = static_cast<std::uint16_t>(
            scroller::glyph_offset(static_cast<std::uint8_t>(c.text[7])) + 3 * 160 + 3 * 40 + 39);
        EXPECT_EQ(m.plane(3, 16'041 + 4 * 7 + 3 + 80 * 39), font_byte(src)) << c.why;
        const std::uint32_t highest = 16'040 + pass - 1 + 80 * 39;  // the first pass's last
        for (int p = 0; p < 4; ++p) {
            EXPECT_NE(m.plane(p, static_cast<std::uint16_t>(highest)), 0xA5) << c.why;
            for (std::uint32_t offset = highest + 1; offset < 65'536; ++offset) {
                ASSERT_EQ(m.plane(p, static_cast<std::uint16_t>(offset)), 0xA5) << c.why;
            }
        }
    }
    EXPECT_EQ(scroller::current_scroll_text(), scroller::scroll_text) << "the stored text again";
}

}  // namespace
}  // namespace pelomar
