#pragma once

// The display timing. Both modes run 449 scan lines of 800 dots at the 25.175 MHz dot
// clock (70.086 frames per second): mode 0Dh does so on a real VGA, and text mode is set up
// with 8-dot characters on the same clock, so every frame lasts the same. The timing is
// fixed here and not derived from the CRT controller's timing registers.

#include <cstdint>

#include "machine/hardware.h"
#include "pc/clock.h"

namespace pelomar::pc::vga_timing {

using machine::dots_per_line;
inline constexpr std::uint64_t active_dots = 640;  // dots of a line inside the display
using machine::lines_per_frame;
inline constexpr std::uint32_t display_lines = 400;
inline constexpr std::uint32_t retrace_start = 412;  // first line of vertical retrace
inline constexpr std::uint32_t retrace_end = 414;    // first line after it

// Start of scan line `line`, counting the lines of all frames since power-on (line 0 of
// frame period 0 begins at power-on).
constexpr Time line_start(std::uint64_t line) {
    return dots_to_time(line * dots_per_line);
}

// Line start times stepped on with exact integers. A scan line lasts exactly
// 800 dots = 32 × 10^9 / 1,007 ps, so line n begins at ⌈n × 32 × 10^9 / 1,007⌉ ps, the
// same picosecond as line_start(n); n × 32 × 10^9 is held as whole × 1,007 + rest.
class LineClock {
public:
    explicit LineClock(std::uint64_t line = 0) {
        const std::uint64_t a = line / denominator;
        const std::uint64_t b = line % denominator;  // b × numerator stays below 2^45
        line_ = line;
        whole_ = a * numerator + b * numerator / denominator;
        rest_ = b * numerator % denominator;
    }
    std::uint64_t line() const { return line_; }
    Time start() const { return whole_ + (rest_ != 0 ? 1 : 0); }
    void advance(std::uint64_t lines) {
        line_ += lines;
        if (lines == 1) {
            whole_ += step_whole;
            rest_ += step_rest;
            if (rest_ >= denominator) {
                rest_ -= denominator;
                ++whole_;
            }
            return;
        }
        const std::uint64_t r = rest_ + lines * step_rest;
        whole_ += lines * step_whole + r / denominator;
        rest_ = r % denominator;
    }

private:
    static constexpr std::uint64_t numerator = 32'000'000'000ULL;  // ps per line × 1,007
    static constexpr std::uint64_t denominator = 1'007;
    static constexpr std::uint64_t step_whole = numerator / denominator;  // 31,777,557 ps
    static constexpr std::uint64_t step_rest = numerator % denominator;   // 101
    static_assert(numerator * dot_clock_hz == dots_per_line * picoseconds_per_second * denominator);

    std::uint64_t line_ = 0;
    std::uint64_t whole_ = 0;
    std::uint64_t rest_ = 0;  // below denominator
};

// Input status 1 (port 3DAh) at time t. Bit 3: vertical retrace, from the start of line 412
// to the end of line 413. Bit 0: display disabled, on lines 400 and up and on the last 160
// dots of every line (horizontal blanking, approximated as everything after the active 640
// dots).
constexpr std::uint8_t input_status(Time t) {
    const std::uint64_t dots = time_to_dots(t);
    const std::uint64_t in_frame = dots / dots_per_line % lines_per_frame;
    std::uint8_t status = 0;
    if (in_frame >= retrace_start && in_frame < retrace_end) {
        status |= 0x08;
    }
    if (in_frame >= display_lines || dots % dots_per_line >= active_dots) {
        status |= 0x01;
    }
    return status;
}

}  // namespace pelomar::pc::vga_timing
