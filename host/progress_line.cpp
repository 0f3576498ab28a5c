#include "host/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pc/frame.h"

namespace pelomar::host {

namespace {

// Frames per second of the VGA: 125,875 / 1,796.
constexpr double frame_rate = pc::Frame::rate_hz;
constexpr int bar_width = 24;

std::string minutes_and_seconds(double seconds) {
    const auto whole = static_cast<long>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, std::optional<std::uint32_t> last_frame)
    : out_(out),
      last_frame_(last_frame),
      start_(std::chrono::steady_clock::now()),
      next_draw_(start_) {}

ProgressLine::~ProgressLine() {
    clear();
}

std::string ProgressLine::text(std::uint32_t number, std::optional<std::uint32_t> last_frame,
                               double elapsed) {
    const double virtual_seconds = number / frame_rate;
    char head[96];
    std::snprintf(head, sizeof head, "frame %u", number);
    std::string line = head;
    if (last_frame) {
        line += "/" + std::to_string(*last_frame);
    }
    std::snprintf(head, sizeof head, "  %s", minutes_and_seconds(virtual_seconds).c_str());
    line += head;
    if (elapsed > 0.05) {
        std::snprintf(head, sizeof head, "  %.1fx real time", virtual_seconds / elapsed);
        line += head;
    }
    if (last_frame && *last_frame > 0) {
        const double done = std::min(1.0, static_cast<double>(number) / *last_frame);
        const int filled = static_cast<int>(std::lround(done * bar_width));
        line += "  [" + std::string(filled, '#') + std::string(bar_width - filled, '-') + "] ";
        std::snprintf(head, sizeof head, "%3d%%", static_cast<int>(done * 100));
        line += head;
        if (number > 0 && elapsed > 0.5) {
            const double left = elapsed / number * (*last_frame - std::min(number, *last_frame));
            line += "  " + minutes_and_seconds(left) + " left";
        }
    }
    return line;
}

void ProgressLine::frame_ended(std::uint32_t number) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_draw_) {
        return;
    }
    next_draw_ = now + std::chrono::milliseconds(100);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Back to the line's start, the new text, and the rest of the old one erased.
    out_ << '\r' << text(number, last_frame_, elapsed) << "\033[K" << std::flush;
    shown_ = true;
}

void ProgressLine::clear() {
    if (shown_) {
        out_ << "\r\033[K" << std::flush;
        shown_ = false;
    }
}

}  // namespace pelomar::host
