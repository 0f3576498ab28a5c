#include "scroller/split_screen.h"

#include "scroller/display_start.h"
#include "scroller/scroller.h"

namespace pelomar::scroller {

void set_up_split_screen(machine::Machine& m) {
    // In write mode 2 a zero byte makes its eight pixels colour 0 in every plane that the map
    // mask enables; the decoder left it at 0x0F.
    m.set_write_mode(2);
    for (std::uint16_t word = 0; word < scene1_picture_words; ++word) {
        m.write_word(machine::video_segment, static_cast<std::uint16_t>(word * 2), 0);
    }
    m.set_write_mode(0);
    set_line_compare(m, split_line_compare);
    m.write_crtc(crtc_row_offset, wide_row_offset);
    m.write_crtc(crtc_start_high, 0);
    m.write_crtc(crtc_start_low, 0);
}

// Bits 0-7 go to register 18h, bit 8 to bit 4 of the overflow register 07h and bit 9 to
// bit 6 of the maximum scan line register 09h. Both are read back and only that bit is
// changed: 09h bit 7 holds the double scan, 07h the other vertical overflow bits.
void set_line_compare(machine::Machine& m, std::uint16_t value) {
    m.write_crtc(crtc_line_compare, static_cast<std::uint8_t>(value & 0xFF));
    const std::uint8_t overflow = m.read_crtc(crtc_overflow);
    m.write_crtc(crtc_overflow,
                 static_cast<std::uint8_t>((overflow & ~0x10) | (((value >> 8) & 1) << 4)));
    const std::uint8_t max_scan = m.read_crtc(crtc_max_scan_line);
    m.write_crtc(crtc_max_scan_line,
                 static_cast<std::uint8_t>((max_scan & ~0x40) | (((value >> 9) & 1) << 6)));
}

}  // namespace pelomar::scroller
