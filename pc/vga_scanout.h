#pragma once

// The scan-out: draws the display one scan line at a time from the VGA's state at that
// line's time, following the CRT controller's address counting: the start address (as
// latched at the last vertical retrace), the row offset, the maximum scan line, double
// scanning and the line compare that restarts memory at offset 0 (the split screen).

#include <cstdint>

#include "pc/sinks.h"
#include "pc/vga.h"

namespace pelomar::pc {

class VgaScanout {
public:
    // Starts an image at scan line 0 with the latched start address.
    void begin_frame(std::uint16_t start_address);
    // Draws display line `line` (0–399) of the image of frame period `period` (which sets the
    // blink phases of text mode) and steps the address counters on.
    void draw_line(std::uint32_t line, std::uint32_t period, const Vga& vga, Image& image);

private:
    void draw_graphics(std::uint32_t* row, const Vga& vga) const;
    void draw_text(std::uint32_t* row, std::uint32_t period, const Vga& vga) const;

    std::uint16_t row_address_ = 0;  // memory address of the current character row
    std::uint8_t row_scan_ = 0;      // scan line within the character row
    // Double scanning divides the row-scan clock by two: this toggle says whether the
    // current line is the second of its pair. The line compare does not reset it.
    bool second_scan_ = false;
};

}  // namespace pelomar::pc
