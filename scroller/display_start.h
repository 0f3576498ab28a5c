#pragma once

// The CRT controller's display start address, as every frame loop writes it.

#include <cstdint>

#include "machine/machine.h"

namespace pelomar::scroller {

inline constexpr std::uint8_t crtc_start_high = 0x0C;
inline constexpr std::uint8_t crtc_start_low = 0x0D;
inline constexpr std::uint8_t crtc_overflow = 0x07;
inline constexpr std::uint8_t crtc_max_scan_line = 0x09;
inline constexpr std::uint8_t crtc_row_offset = 0x13;
inline constexpr std::uint8_t crtc_line_compare = 0x18;

// Register 0Dh := low byte, then 0Ch := high byte. The address is a byte offset into the
// planes; it takes effect at the next start of vertical retrace.
void write_display_start(machine::Machine& m, std::uint16_t address);

}  // namespace pelomar::scroller
