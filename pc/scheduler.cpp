#include "pc/scheduler.h"

#include "machine/hardware.h"

#include <algorithm>

#include "pc/vga_timing.h"

namespace pelomar::pc {

namespace input_status = machine::input_status;

namespace timing = vga_timing;

namespace {

// The scan line of a frame period at which the image is complete.
constexpr std::uint64_t image_done_line = timing::display_lines;

}  // namespace

Scheduler::Scheduler(Events& events) : events_(events) {
    move_video_to(image_done_line);
}

// Called with t at or after the next event. The timer's rises are by far the most frequent
// events, so the other two are the branches marked unlikely.
void Scheduler::run_events_to(Time t) {
    do {
        const Time e = next_;
        now_ = e;
        if (e == video_time_) [[unlikely]] {
            video_event();
        } else if (e == key_time_) [[unlikely]] {
            events_.key_code_due();
        } else {
            events_.timer0_rises();
        }
    } while (next_ <= t);
    now_ = t;
}

// The next video event is set before the board hears of this one, so that whatever the board
// does meanwhile sees the clock's plan as it stands.
void Scheduler::video_event() {
    const std::uint64_t line = video_line_in_frame_;
    const auto period = static_cast<std::uint32_t>(video_line_ / timing::lines_per_frame);
    if (line == image_done_line) {
        move_video_to(video_line_ + timing::retrace_start - image_done_line);
        events_.image_done(period);
    } else if (line == timing::retrace_start) {
        move_video_to(video_line_ + timing::retrace_end - timing::retrace_start);
        events_.retrace_begins();
    } else {
        move_video_to(video_line_ + timing::lines_per_frame - timing::retrace_end +
                      image_done_line);
    }
}

// The video events are the image's end (line 400) and the retrace's start and end (412 and
// 414), so the next retrace edge is the next video event, or the retrace after it.
void Scheduler::move_video_to(std::uint64_t line) {
    video_line_ = line;
    video_time_ = timing::line_start(line);
    video_line_in_frame_ = line % timing::lines_per_frame;
    const bool image_next = video_line_in_frame_ == image_done_line;
    retrace_edge_time_ = image_next
                             ? timing::line_start(line + timing::retrace_start - image_done_line)
                             : video_time_;
    if (image_next) {
        frame_start_ = timing::line_start(line - image_done_line);
        frame_start_excess_ = dots_to_time_excess((line - image_done_line) * timing::dots_per_line);
    }
    update_next();
}

std::uint8_t Scheduler::input_status() const {
    const std::uint64_t next = video_line_in_frame_;
    if (next == timing::retrace_start) {
        return input_status::display_disabled;  // lines 400–411: below the display
    }
    if (next == timing::retrace_end) {
        return input_status::display_disabled | input_status::vertical_retrace;  // lines 412–413
    }
    if (now_ < frame_start_) {
        return input_status::display_disabled;  // lines 414–448 of the frame period before
    }
    // Horizontal blanking, from the time since the frame period began (a whole number of
    // lines), which needs no division of the time since power-on. In units of 1/1,007 ps from
    // the period's first dot, a dot is 40,000,000 units and a line exactly 800 dots, so the
    // dot within the line is 640 or more exactly when the remainder of a line is 640 dots or
    // more: one division instead of one for the dot and one for the line.
    constexpr std::uint64_t line_units = timing::dots_per_line * dot_ps_numerator;
    const std::uint64_t units = (now_ - frame_start_) * dot_ps_denominator + frame_start_excess_;
    return units % line_units >= timing::active_dots * dot_ps_numerator
               ? input_status::display_disabled
               : 0;
}

}  // namespace pelomar::pc
