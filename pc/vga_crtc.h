#pragma once

// The VGA CRT controller (ports 3D4h index, 3D5h data). Every register reads back. With
// register 11h bit 7 set, registers 00h–07h are write-protected, except the line-compare
// bit 8 in register 07h.

#include <array>
#include <cstdint>

#include "machine/hardware.h"

namespace pelomar::pc {

class VgaCrtc {
public:
    void write_index(std::uint8_t value) { index_ = value & 0x1F; }
    std::uint8_t index() const { return index_; }
    void write_data(std::uint8_t value);
    std::uint8_t read_data() const { return registers_[index_]; }
    std::uint8_t reg(int index) const { return registers_[index & 0x1F]; }

    // Characters (mode 03h) or bytes (mode 0Dh) shown per scan line: register 01h + 1.
    int displayed_columns() const { return registers_[machine::crtc::horizontal_display_end] + 1; }
    std::uint16_t start_address() const {
        return static_cast<std::uint16_t>(registers_[machine::crtc::start_high] << 8 |
                                          registers_[machine::crtc::start_low]);
    }
    // Register 13h: the memory address moves on by 2 × this value per character row.
    std::uint8_t row_offset() const { return registers_[machine::crtc::row_offset]; }
    // 10 bits: register 18h, bit 8 in 07h bit 4, bit 9 in 09h bit 6.
    std::uint16_t line_compare() const {
        return static_cast<std::uint16_t>(registers_[machine::crtc::line_compare] |
                                          (registers_[machine::crtc::overflow] & 0x10) << 4 |
                                          (registers_[machine::crtc::max_scan_line] & 0x40) << 3);
    }
    std::uint8_t maximum_scan_line() const {
        return registers_[machine::crtc::max_scan_line] & 0x1F;
    }
    bool double_scan() const { return (registers_[machine::crtc::max_scan_line] & 0x80) != 0; }
    bool cursor_off() const { return (registers_[machine::crtc::cursor_start] & 0x20) != 0; }
    std::uint8_t cursor_start() const { return registers_[machine::crtc::cursor_start] & 0x1F; }
    std::uint8_t cursor_end() const { return registers_[machine::crtc::cursor_end] & 0x1F; }
    std::uint16_t cursor_location() const {
        return static_cast<std::uint16_t>(registers_[machine::crtc::cursor_location_high] << 8 |
                                          registers_[machine::crtc::cursor_location_low]);
    }

private:
    std::array<std::uint8_t, 0x20> registers_{};
    std::uint8_t index_ = 0;
};

}  // namespace pelomar::pc
