#pragma once

// The virtual clock and its events. Time moves only in advance_to (and advance_by, its form
// for a cost): every event between now and the target happens at its own instant, in
// order. The video's events are kept here, since they follow from the clock alone (the
// image is complete at line 400, vertical retrace begins at line 412 and ends at line 414);
// the board says when the next key code arrives and when timer channel 0 next rises.

#include <algorithm>
#include <cstdint>

#include "pc/clock.h"

namespace pelomar::pc {

class Scheduler {
public:
    // What happens at each event; the board implements it.
    class Events {
    public:
        // The image of frame period `period` is complete.
        virtual void image_done(std::uint32_t period) = 0;
        virtual void retrace_begins() = 0;
        virtual void key_code_due() = 0;
        virtual void timer0_rises() = 0;

    protected:
        ~Events() = default;
    };

    explicit Scheduler(Events& events);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    Time now() const { return now_; }
    // Timer input clocks completed by now.
    std::uint64_t ticks() const { return time_to_timer_ticks(now_); }

    // Runs the clock on to t. Events that fall on the same instant come in the order video,
    // key code, timer.
    void advance_to(Time t) {
        if (t < next_) {
            now_ = std::max(now_, t);  // no event on the way
            return;
        }
        run_events_to(t);
    }
    // Runs the clock on by `duration`: a port access's or a memory write's cost.
    void advance_by(Time duration) {
        const Time t = now_ + duration;
        if (t < next_) {
            now_ = t;
            return;
        }
        run_events_to(t);
    }
    // The usual event, made short: when the timer's rise is the next event of all and comes
    // no later than `limit`, runs the clock to it, as advance_to(limit) would before running
    // the event, and returns true; the caller then does what Events::timer0_rises does.
    // Otherwise changes nothing and returns false.
    bool advance_to_timer0_rise(Time limit) {
        if (!timer0_rises_first_by(limit)) {
            return false;
        }
        now_ = timer0_time_;
        return true;
    }
    // Whether advance_to_timer0_rise(limit) would run the clock to the rise.
    bool timer0_rises_first_by(Time limit) const {
        return timer0_time_ < next_untimed_ && timer0_time_ <= limit;
    }
    Time next_event() const { return next_; }
    // The next event that a program polling the input status register can see: a rise of
    // timer channel 0, a key code, or a retrace beginning or ending.
    Time next_event_seen_by_a_poll() const { return std::min(timer0_time_, seen_untimed_); }
    // Input status 1 (port 3DAh) now: vga_timing::input_status(now()), worked out from where
    // the video events stand, so that only a time within the display needs its dot.
    std::uint8_t input_status() const;

    void set_key_time(Time t) {
        key_time_ = t;
        update_next();
    }
    // The timer's rise moves at every one of its events, the others a few times a frame: the
    // earliest of the others is kept, so that this is one comparison.
    void set_timer0_time(Time t) {
        timer0_time_ = t;
        next_ = std::min(next_untimed_, t);
    }

private:
    void run_events_to(Time t);
    [[gnu::noinline]] void video_event();  // rare: kept out of the event loop
    // After a change of the video's or the key code's time.
    void update_next() {
        next_untimed_ = std::min(video_time_, key_time_);
        seen_untimed_ = std::min(key_time_, retrace_edge_time_);
        next_ = std::min(next_untimed_, timer0_time_);
    }
    // The next video event is at `line`: its time, its place in the frame, the next retrace
    // edge and the earliest event follow from it.
    void move_video_to(std::uint64_t line);

    Events& events_;
    Time now_ = 0;
    std::uint64_t video_line_ = 0;           // next video event, as a line counted since power-on
    std::uint64_t video_line_in_frame_ = 0;  // its line within the frame period
    Time video_time_ = 0;
    Time key_time_ = never;
    Time timer0_time_ = never;
    Time next_ = 0;                   // the earliest of the three
    Time next_untimed_ = 0;           // the earlier of the video's and the key code's
    Time retrace_edge_time_ = never;  // the next start or end of vertical retrace
    Time seen_untimed_ = never;       // the earlier of the key code's time and that edge
    Time frame_start_ = 0;  // while the image's end is next: the start of that frame period
    std::uint64_t frame_start_excess_ = 0;  // dots_to_time_excess of that start's dot
};

}  // namespace pelomar::pc
