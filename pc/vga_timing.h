#pragma once

// The display timing. Both modes run 449 scan lines of 800 dots at the 25.175 MHz dot
// clock (70.086 frames per second): mode 0Dh does so on a real VGA, and text mode is set up
// with 8-dot characters on the same clock, so every frame lasts the same. The timing is
// fixed here and not derived from the CRT controller's timing registers.

#include <cstdint>

#include "pc/clock.h"

namespace pelomar::pc::vga_timing {

inline constexpr std::uint64_t dots_per_line = 800;
inline constexpr std::uint64_t active_dots = 640;  // dots of a line inside the display
inline constexpr std::uint64_t lines_per_frame = 449;
inline constexpr std::uint32_t display_lines = 400;
inline constexpr std::uint32_t retrace_start = 412;  // first line of vertical retrace
inline constexpr std::uint32_t retrace_end = 414;    // first line after it

// Start of scan line `line`, counting the lines of all frames since power-on (line 0 of
// frame period 0 begins at power-on).
constexpr Time line_start(std::uint64_t line) {
    return dots_to_time(line * dots_per_line);
}

}  // namespace pelomar::pc::vga_timing
