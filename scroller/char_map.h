#pragma once

// Which of the font's glyphs shows a character.

#include <array>
#include <cstdint>

namespace pelomar::scroller {

inline constexpr std::uint16_t glyph_count = 47;   // glyphs in the font
inline constexpr std::uint16_t glyph_bytes = 640;  // 4 columns × 4 planes × 40 rows
inline constexpr std::uint16_t font_bytes = glyph_count * glyph_bytes;  // 30,080
inline constexpr std::uint16_t blank_glyph = 0;

// Glyph index by character code 0x00-0x5B. Glyph order: blank, the punctuation
// ! " - ' ( ) + , . (1-9), digits (10-19), ? (20), A-Z (21-46). '[' maps to 47, one past the
// font; every other code in the table shows the blank.
extern const std::array<std::uint8_t, 92> char_map;

// Byte offset of a character's glyph in the font buffer. Codes beyond the map (0x5C-0xFF)
// and a glyph index past the font ('[') show the blank glyph, so nothing past the font's
// 30,080 bytes is ever read.
std::uint16_t glyph_offset(std::uint8_t code);

}  // namespace pelomar::scroller
