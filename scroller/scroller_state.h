#pragma once

// The running state of scene 2's text scroller, and the fixed places it uses in video
// memory and in the font buffer.

#include <cstdint>

namespace pelomar::scroller {

inline constexpr std::uint16_t font_buffer = 0x5000;  // paragraph; the font at offset 0
inline constexpr std::uint16_t band_start = 16'000;   // video offset of the scroller band
inline constexpr std::uint16_t band_words = 1'600;    // 40 rows of 80 bytes
inline constexpr std::uint16_t first_write_pos = 16'040;
inline constexpr std::uint16_t band_row_bytes = 80;  // one display row in scene 2
inline constexpr std::uint16_t glyph_rows = 40;
// The column drawn in an iteration sits at byte 38 of the 40-byte window.
inline constexpr std::uint16_t window_lead = 38;

struct ScrollerState {
    // Video offset (the same in every plane) of the next glyph column; one more per frame.
    std::uint16_t write_pos = first_write_pos;
    // Columns of the current glyph drawn so far, as seen at the glyph test; 4 takes the next.
    std::uint8_t column_count = 1;
    std::uint16_t text_pos = 0;   // index in scroll_text of the next character to take
    std::uint16_t glyph_src = 0;  // offset in the font buffer of the next column's 160 bytes
};

ScrollerState& scroller_state();

}  // namespace pelomar::scroller
