#pragma once

// The scan-out: draws the display one scan line at a time from the VGA's state at that
// line's time, following the CRT controller's address counting: the start address (as
// latched at the last vertical retrace), the row offset, the maximum scan line, double
// scanning and the line compare that restarts memory at offset 0 (the split screen). Lines
// are drawn as colour indices with the palette in force; a frame that its sink does not
// take is not drawn at all.

#include <cstdint>

#include "pc/clock.h"
#include "pc/frame.h"
#include "pc/sinks.h"
#include "pc/vga.h"
#include "pc/vga_timing.h"

namespace pelomar::pc {

class VgaScanout {
public:
    // Draws every display line whose start has passed by `now` into `frame`, from the VGA's
    // state in force now. Called before anything that changes the picture. As each frame
    // begins, `sink` (which may be null) is asked whether it takes the frame.
    void draw_lines_until(Time now, const Vga& vga, Frame& frame, const FrameSink* sink);
    // Whether a display line is waiting to be drawn at `now`.
    bool behind(Time now) const { return next_line_time_ <= now; }
    Time next_line_time() const { return next_line_time_; }
    // Whether the current frame is being drawn for a sink.
    bool drawing() const { return drawing_; }
    // The start address is latched as vertical retrace begins; the next image is drawn
    // from it.
    void latch_start_address(std::uint16_t address) { latched_start_ = address; }

private:
    // Starts an image at scan line 0 with the latched start address.
    void begin_frame(std::uint16_t start_address, Frame& frame);
    // Draws display line `line` (0–399) of the image of frame period `period` (which sets the
    // blink phases of text mode) and steps the address counters on. `repeat` says that the
    // line before was drawn from the same state, so a line that shows the same memory as it
    // is a copy.
    void draw_line(std::uint32_t line, std::uint32_t period, const Vga& vga, Frame& frame,
                   bool repeat);
    // The palette number for a line drawn now: a new snapshot when the colours changed.
    std::uint16_t palette_for(const Vga& vga, Frame& frame);
    void draw_graphics(std::uint8_t* row, int width, int columns, const Vga& vga) const;
    void draw_text(std::uint8_t* row, std::uint32_t period, const Vga& vga) const;
    void step_counters(std::uint32_t line, const VgaCrtc& crtc);
    // Moves the next display line on by `lines`.
    void skip_lines(std::uint64_t lines);

    std::uint16_t row_address_ = 0;  // memory address of the current character row
    std::uint8_t row_scan_ = 0;      // scan line within the character row
    // Double scanning divides the row-scan clock by two: this toggle says whether the
    // current line is the second of its pair. The line compare does not reset it.
    bool second_scan_ = false;

    // What the last drawn line showed: a line with the same source is its copy.
    enum class LineKind : std::uint8_t { none, screen_off, overscan, graphics, text };
    struct LineSource {
        LineKind kind = LineKind::none;  // none: no line drawn yet this frame
        std::uint16_t address = 0;
        std::uint8_t scan = 0;
        bool operator==(const LineSource&) const = default;
    };
    LineSource last_source_;

    bool drawing_ = false;
    bool have_palette_ = false;             // whether this frame has a snapshot yet
    std::uint32_t palette_generation_ = 0;  // of the frame's last palette snapshot
    std::uint16_t palette_ = 0;             // the frame's last palette snapshot

    // The next display line to draw, counted since power-on, and its start.
    vga_timing::LineClock next_line_;
    Time next_line_time_ = 0;
    std::uint16_t latched_start_ = 0;
};

}  // namespace pelomar::pc
