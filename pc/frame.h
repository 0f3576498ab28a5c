#pragma once

// One scanned-out frame as the VGA produced it: 400 scan lines of colour indices at the
// line's own width (320 pixels in mode 0Dh, 640 in text mode), each line with the palette
// that was in force when it was drawn. Expanding to colour is left to the front ends that
// take the frame, and done at most once per frame; every front end expands through
// LineExpander, and a front end that needs another size scales what it gives.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "machine/hardware.h"
#include "pc/image.h"

namespace pelomar::pc {

class Frame {
public:
    static constexpr int lines = 400;
    static constexpr int max_width = 640;
    // Frames a second, 25,175,000 / (800 × 449), about 70.086: as a fraction and as a number.
    static constexpr std::uint64_t rate_numerator = machine::frame_rate_numerator;
    static constexpr std::uint64_t rate_denominator = machine::frame_rate_denominator;
    static constexpr double rate_hz = machine::frame_rate_hz;

    // Index 0–15: the 16 attribute colours; index 16: black, shown beyond the displayed
    // columns and while the screen is off; index 17: the overscan colour, shown while the
    // attribute controller's palette address source is clear.
    static constexpr std::uint8_t black = 16;
    static constexpr std::uint8_t overscan = 17;
    using Palette = std::array<std::uint32_t, 18>;  // 0x00RRGGBB

    struct Line {
        std::uint16_t width = 320;  // 320 (each pixel two dots wide) or 640
        std::uint16_t palette = 0;  // into palettes()
    };

    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    const std::uint8_t* pixels(int y) const {
        return &pixels_[static_cast<std::size_t>(y) * max_width];
    }
    std::uint8_t* pixels(int y) { return &pixels_[static_cast<std::size_t>(y) * max_width]; }
    const Line& line(int y) const { return lines_[static_cast<std::size_t>(y)]; }
    Line& line(int y) { return lines_[static_cast<std::size_t>(y)]; }
    const std::vector<Palette>& palettes() const { return palettes_; }

    // Starts a new frame: no palettes, no colour image yet.
    void clear();
    // Adds a palette snapshot; returns its number.
    std::uint16_t add_palette(const Palette& palette);

    // The frame as 640 × 400 0x00RRGGBB, one row per scan line, each 320-pixel line's
    // pixels doubled across. Expanded on the first call for this frame, then kept.
    const Image& rgb() const;

private:
    std::vector<std::uint8_t> pixels_;
    std::array<Line, lines> lines_{};
    std::vector<Palette> palettes_;
    mutable std::unique_ptr<Image> rgb_;
    mutable bool rgb_current_ = false;
};

// Turns a frame's lines into colours of type T (0x00RRGGBB as std::uint32_t, a video
// frame's plane values, a page's RGBA bytes), each made from its 0x00RRGGBB by `convert`
// once per palette entry rather than once per pixel. Every byte value looks up a colour,
// black for those beyond the palette and for a line whose palette is missing, so that no
// index reads outside the table. One expander serves the lines of one frame, top to bottom.
template <class T>
class LineExpander {
public:
    explicit LineExpander(std::function<T(std::uint32_t)> convert) : convert_(std::move(convert)) {}

    // Line y as `width` colours: pixel x shows the line's pixel x × line width / width, so
    // that at a whole multiple of its width each pixel of the line repeats (a 320-pixel line
    // fills 640 with each pixel doubled), and a line of the other width (in the frame where
    // the mode changes) is stretched or squeezed.
    void expand(const Frame& frame, int y, T* __restrict out, int width) {
        const T* __restrict colours = table(frame, y).data();
        const std::uint8_t* __restrict in = frame.pixels(y);
        const int line_width = std::clamp<int>(frame.line(y).width, 1, Frame::max_width);
        if (line_width == Frame::max_width / 2 && width == Frame::max_width) {
            double_pixels<Frame::max_width / 2>(colours, in, out);  // the common case, unrolled
        } else if (line_width == width) {
            for (int x = 0; x < width; ++x) {
                out[x] = colours[in[x]];
            }
        } else if (width % line_width == 0) {
            const int repeat = width / line_width;
            for (int x = 0; x < line_width; ++x) {
                out = std::fill_n(out, repeat, colours[in[x]]);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                out[x] = colours[in[x * line_width / width]];
            }
        }
    }

    // The colours of line y's palette, by byte value.
    const std::array<T, 256>& table(const Frame& frame, int y) {
        const std::uint16_t palette = frame.line(y).palette;
        if (palette != loaded_) {
            load(frame, palette);
        }
        return table_;
    }

private:
    template <int n>
    static void double_pixels(const T* __restrict colours, const std::uint8_t* __restrict in,
                              T* __restrict out) {
        for (int x = 0; x < n; ++x) {
            const T c = colours[in[x]];
            out[2 * x] = c;
            out[2 * x + 1] = c;
        }
    }

    void load(const Frame& frame, std::uint16_t palette) {
        table_.fill(convert_(0));
        if (palette < frame.palettes().size()) {
            const Frame::Palette& colours = frame.palettes()[palette];
            std::transform(colours.begin(), colours.end(), table_.begin(), convert_);
        }
        loaded_ = palette;
    }

    std::function<T(std::uint32_t)> convert_;
    std::array<T, 256> table_{};
    int loaded_ = -1;
};

// Writes the frame's colours into `image`.
void expand(const Frame& frame, Image& image);

// Whether every row of the frame is scanned twice with the same colours: 320-pixel lines
// in pairs of equal pixels and palettes (mode 0Dh without a split on an odd line). Such a
// frame is whole at 320 × 200, its even lines alone.
bool double_scanned(const Frame& frame);

}  // namespace pelomar::pc
