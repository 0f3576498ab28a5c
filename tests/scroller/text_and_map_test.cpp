// The scroll text and the character map.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scroller/char_map.h"
#include "scroller/scroll_text.h"

namespace pelomar {
namespace {

TEST(ScrollText, LengthCharacterSetAndBlanksAtBothEnds) {
    const std::string text = scroller::scroll_text;
    EXPECT_EQ(text.size(), 3'699U);
    EXPECT_EQ(std::strlen(scroller::scroll_text), 3'699U);
    // Only characters with a glyph of their own: no lower case, no quotation mark, no bracket.
    const std::string glyphs = " !-'()+,.0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_NE(glyphs.find(text[i]), std::string::npos) << "character " << i << ": " << text[i];
    }
    EXPECT_EQ(text.find_first_not_of(' '), 7U);
    EXPECT_EQ(text.size() - 1 - text.find_last_not_of(' '), 39U);
}

TEST(CharMap, GlyphOfEachCharacter) {
    struct Case {
        std::uint8_t code;
        std::uint8_t glyph;    // the map's entry
        std::uint16_t offset;  // where the drawn glyph is read from
        const char* why;
    };
    const Case cases[] = {
        {' ', 0, 0, "the blank"},
        {'!', 1, 640, "the first punctuation mark"},
        {'"', 2, 1'280, "mapped, though the text never holds it"},
        {'-', 3, 1'920, ""},
        {'\'', 4, 2'560, ""},
        {'(', 5, 3'200, ""},
        {')', 6, 3'840, ""},
        {'+', 7, 4'480, ""},
        {',', 8, 5'120, ""},
        {'.', 9, 5'760, "the last punctuation mark"},
        {'0', 10, 6'400, "the first digit"},
        {'9', 19, 12'160, "the last digit"},
        {'?', 20, 12'800, ""},
        {'A', 21, 13'440, "the first letter"},
        {'Z', 46, 29'440, "the last glyph of the font"},
        {'[', 47, 0, "one past the font: drawn as the blank"},
        {'/', 0, 0, "a code in the map without a glyph"},
        {0x00, 0, 0, "the terminator's code"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scroller::char_map[c.code], c.glyph) << c.why;
        EXPECT_EQ(scroller::glyph_offset(c.code), c.offset) << c.why;
    }
    // Codes beyond the map, lower case among them, show the blank; no glyph reaches past the
    // font's 30,080 bytes.
    for (int code = 0; code < 256; ++code) {
        const std::uint16_t offset = scroller::glyph_offset(static_cast<std::uint8_t>(code));
        EXPECT_LE(offset + 640, 30'080) << code;
        if (code >= 0x5C) {
            EXPECT_EQ(offset, 0) << code;
        }
    }
}

}  // namespace
}  // namespace pelomar
