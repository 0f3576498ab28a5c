#include "pc/vga_scanout.h"

#include <algorithm>
#include <cstring>

#include "pc/text_font.h"
#include "pc/vga_timing.h"

namespace pelomar::pc {

namespace {

// A line's worth of bytes. The usual widths are copied in 16-byte vector registers, fully
// unrolled: compilers turn a plain copy of a few hundred bytes into a string instruction
// whose start-up costs more than the copy.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

template <std::size_t bytes>
void copy_fixed(std::uint8_t* to, const std::uint8_t* from) {
    Bytes16 v[bytes / 16];
#pragma GCC unroll 40
    for (std::size_t i = 0; i < bytes / 16; ++i) {
        std::memcpy(&v[i], from + 16 * i, 16);
    }
#pragma GCC unroll 40
    for (std::size_t i = 0; i < bytes / 16; ++i) {
        std::memcpy(to + 16 * i, &v[i], 16);
    }
}

void copy_pixels(std::uint8_t* to, const void* from, std::size_t bytes) {
    const auto* source = static_cast<const std::uint8_t*>(from);
    if (bytes == 320) {
        copy_fixed<320>(to, source);
    } else if (bytes == 640) {
        copy_fixed<640>(to, source);
    } else {
        std::memcpy(to, from, bytes);
    }
}

}  // namespace

void VgaScanout::draw_lines_until(Time now, const Vga& vga, Frame& frame, const FrameSink* sink) {
    namespace timing = vga_timing;
    // Nothing that the display shows changes during one call, so a line drawn from the same
    // source as the line above it in this call is a copy of it.
    bool repeat = false;
    while (next_line_time_ <= now) {
        const std::uint64_t at = next_line_.line();
        const auto period = static_cast<std::uint32_t>(at / timing::lines_per_frame);
        const auto line = static_cast<std::uint32_t>(at % timing::lines_per_frame);
        if (line == 0) {
            drawing_ = sink != nullptr && sink->wants_frame(period);
            if (!drawing_) {
                skip_lines(timing::lines_per_frame);
                continue;
            }
            begin_frame(latched_start_, frame);
            repeat = false;
        }
        draw_line(line, period, vga, frame, repeat);
        repeat = true;
        skip_lines(line + 1 == timing::display_lines
                       ? timing::lines_per_frame - timing::display_lines + 1
                       : 1);
    }
}

inline void VgaScanout::skip_lines(std::uint64_t lines) {
    next_line_.advance(lines);
    next_line_time_ = next_line_.start();
}

void VgaScanout::begin_frame(std::uint16_t start_address, Frame& frame) {
    row_address_ = start_address;
    row_scan_ = 0;
    second_scan_ = false;
    last_source_ = {};
    frame.clear();
    have_palette_ = false;
}

inline std::uint16_t VgaScanout::palette_for(const Vga& vga, Frame& frame) {
    if (!have_palette_ || palette_generation_ != vga.palette_generation()) {
        Frame::Palette palette{};
        const std::array<std::uint32_t, 16>& colours = vga.colours();
        std::copy(colours.begin(), colours.end(), palette.begin());
        palette[Frame::black] = 0;
        palette[Frame::overscan] = vga.overscan_colour();
        palette_ = frame.add_palette(palette);
        palette_generation_ = vga.palette_generation();
        have_palette_ = true;
    }
    return palette_;
}

void VgaScanout::draw_line(std::uint32_t line, std::uint32_t period, const Vga& vga, Frame& frame,
                           bool repeat) {
    std::uint8_t* row = frame.pixels(static_cast<int>(line));
    Frame::Line& info = frame.line(static_cast<int>(line));
    info.palette = palette_for(vga, frame);

    LineSource source{LineKind::screen_off, row_address_, row_scan_};
    int width = Frame::max_width / 2;
    int columns = 0;
    if (vga.sequencer().screen_off()) {
        source = {LineKind::screen_off, 0, 0};
    } else if (!vga.attribute().palette_source()) {
        source = {LineKind::overscan, 0, 0};
    } else if (vga.attribute().graphics()) {
        source.kind = LineKind::graphics;
        const int scale = vga.sequencer().half_dot_clock() ? 2 : 1;
        width = Frame::max_width / scale;
        columns = std::min(vga.crtc().displayed_columns(), width / 8);
    } else {
        source.kind = LineKind::text;
        width = Frame::max_width;
    }
    info.width = static_cast<std::uint16_t>(width);

    if (repeat && source == last_source_ && line > 0) {
        copy_pixels(row, frame.pixels(static_cast<int>(line) - 1), static_cast<std::size_t>(width));
    } else {
        switch (source.kind) {
            case LineKind::none:
            case LineKind::screen_off:
                std::memset(row, Frame::black, static_cast<std::size_t>(width));
                break;
            case LineKind::overscan:
                std::memset(row, Frame::overscan, static_cast<std::size_t>(width));
                break;
            case LineKind::graphics:
                draw_graphics(row, width, columns, vga);
                break;
            case LineKind::text:
                draw_text(row, period, vga);
                break;
        }
    }
    last_source_ = source;
    step_counters(line, vga.crtc());
}

inline void VgaScanout::step_counters(std::uint32_t line, const VgaCrtc& crtc) {
    bool next_row = true;
    if (crtc.double_scan()) {
        second_scan_ = !second_scan_;
        next_row = !second_scan_;
    }
    if (next_row) {
        if (row_scan_ >= crtc.maximum_scan_line()) {
            row_scan_ = 0;
            row_address_ = static_cast<std::uint16_t>(row_address_ + 2 * crtc.row_offset());
        } else {
            ++row_scan_;
        }
    }
    if (line == crtc.line_compare()) {
        row_address_ = 0;
        row_scan_ = 0;
    }
}

inline void VgaScanout::draw_graphics(std::uint8_t* row, int width, int columns,
                                      const Vga& vga) const {
    const std::uint64_t* pixels = vga.planes().pixels();
    const auto n = static_cast<std::size_t>(columns);
    if (row_address_ + n <= VgaPlanes::plane_size) {
        copy_pixels(row, pixels + row_address_, 8 * n);
    } else {
        // The address wraps at the end of the planes.
        for (std::size_t i = 0; i < n; ++i) {
            const auto a = static_cast<std::uint16_t>(row_address_ + i);
            std::memcpy(row + 8 * i, pixels + a, 8);
        }
    }
    std::memset(row + 8 * n, Frame::black, static_cast<std::size_t>(width) - 8 * n);
}

// Text: the character at the even offset of plane 0, its attribute at the same offset of
// plane 1, one 8 × 16 cell per character. The foreground blinks with a period of 32 frames
// when attribute bit 7 blinks; the cursor, an underline from the CRT controller's cursor
// registers, with a period of 16 frames.
void VgaScanout::draw_text(std::uint8_t* row, std::uint32_t period, const Vga& vga) const {
    const VgaCrtc& crtc = vga.crtc();
    const int columns = std::min(crtc.displayed_columns(), Frame::max_width / 8);
    const auto& chars = vga.planes().plane(0);
    const auto& attributes = vga.planes().plane(1);
    const bool blink = vga.attribute().blink();
    const bool blink_hidden = (period >> 4 & 1) != 0;
    const bool cursor_row = !crtc.cursor_off() && (period >> 3 & 1) == 0 &&
                            row_scan_ >= crtc.cursor_start() && row_scan_ <= crtc.cursor_end();
    std::uint8_t* out = row;
    for (int i = 0; i < columns; ++i) {
        const auto address = static_cast<std::uint16_t>(row_address_ + i);
        const auto cell = static_cast<std::uint16_t>(address * 2);
        const std::uint8_t attribute = attributes[cell];
        std::uint8_t foreground = attribute & 0x0F;
        std::uint8_t background = attribute >> 4;
        if (blink) {
            const bool blinking = (background & 0x08) != 0;
            background &= 0x07;
            if (blinking && blink_hidden) {
                foreground = background;
            }
        }
        std::uint8_t bits = row_scan_ < 16 ? text_font[chars[cell]][row_scan_] : 0;
        if (cursor_row && address == crtc.cursor_location()) {
            bits = 0xFF;
        }
        for (int x = 7; x >= 0; --x) {
            *out++ = (bits >> x & 1) != 0 ? foreground : background;
        }
    }
    std::memset(out, Frame::black, static_cast<std::size_t>(row + Frame::max_width - out));
}

}  // namespace pelomar::pc
