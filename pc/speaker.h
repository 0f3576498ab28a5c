#pragma once

// The PC speaker and port 61h: bit 0 is timer channel 2's gate, and while bit 1 lets it
// through the speaker follows channel 2's output. The level goes to the sound synthesis,
// when there is one (only when someone listens).
//
// Nothing but the sound hears the level (port 61h reads back what was written), so the
// changes that channel 2 makes on its own, such as the end of a count or the edges of a
// square wave, need no event of the clock: the speaker keeps the next one pending and
// reports every change that has come when it is next touched, or when the sound is about to
// be taken (report_changes_until). Each still reaches the sound at its own instant.

#include <cstdint>

#include "machine/hardware.h"
#include "pc/clock.h"
#include "pc/sound/synth.h"

namespace pelomar::pc {

class Pit;

class Speaker {
public:
    Speaker(Pit& pit, SoundSynth* sound) : pit_(pit), sound_(sound) {}
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Port 61h, written at time `now`, timer input clock `tick` (time_to_timer_ticks(now)).
    void write_control(std::uint8_t value, Time now, std::uint64_t tick);
    // The last value written; the chip's status bits (refresh toggle, timer 2 output) are
    // not reported, so a program that saves and restores the port writes back what it found.
    std::uint8_t read_control() const { return control_; }
    // Whether channel 2 runs (its gate high) and the speaker follows it: the speaker sounds.
    bool follows_gated_timer() const {
        return (control_ & machine::speaker_bits::sounding) == machine::speaker_bits::sounding;
    }

    // Follows channel 2's output at `now`, timer input clock `tick`, after the timer was
    // programmed; report_changes_until(now) must have come before the write to the timer, so that
    // the changes before it follow the channel as it was.
    void update(Time now, std::uint64_t tick);
    // The usual reload of channel 2, told in its two steps. A mode 0 control word is about to
    // stop the channel at `now`: the changes up to now are reported from the channel as it
    // is, and then the output is low until a count starts. The same as report_changes_until(now)
    // before the word and update() after it.
    void timer_stops(Time now) {
        if (count_end_pending_) [[likely]] {
            // The count started by the reload before: low until its end, high from then on.
            if (pending_time_ <= now) {
                sound_->speaker_pulse(pending_time_, now);
            }
            count_end_pending_ = false;
            pending_time_ = never;
            return;
        }
        stop_without_count_end(now);
    }
    // The high byte of a mode 0 count has just started it, after timer_stops() with nothing
    // in between; the count runs out at timer input clock `end` (what
    // PitChannel::write_mode0_high_byte gives). The output is still low, and rises at `end`
    // unless the gate is low. The same as update() in that state.
    void count_started(std::uint64_t end) {
        if (hears_count_end()) {
            pending_tick_ = end;
            pending_time_ = timer_ticks_to_time(end);
            count_end_pending_ = true;
        }
    }
    // Both steps at once: timer_stops(word), then `reload()`, which reloads the channel and
    // gives the count's end, then count_started() with it. The pulse of the count before, if
    // one is to be reported, goes to the sound last: nothing else of the reload depends on
    // it, and the call then ends the reload.
    template <class Reload>
    void reload(Time word, Reload&& reload) {
        if (!count_end_pending_) [[unlikely]] {
            stop_without_count_end(word);
            count_started(reload());
            return;
        }
        const Time rise = pending_time_;
        count_end_pending_ = false;
        pending_time_ = never;
        count_started(reload());
        if (rise <= word) {
            sound_->speaker_pulse(rise, word);
        }
    }
    // Whether channel 2 makes a change of level that is to be reported by time t.
    bool change_due_by(Time t) const { return pending_time_ <= t; }
    // Reports the changes of level that channel 2 has made up to and including time `now`.
    void report_changes_until(Time now) {
        if (pending_time_ <= now) [[unlikely]] {
            report_changes_to(now);
        }
    }

private:
    bool follows_timer() const { return (control_ & machine::speaker_bits::follow_timer2) != 0; }
    // Whether a mode 0 count's end would be heard: someone listens, and the speaker follows
    // the channel with its gate high. Port 61h bit 0 is the gate, and only this port sets
    // it, so both are bits of the port.
    bool hears_count_end() const { return sound_ != nullptr && follows_gated_timer(); }
    // timer_stops() without a count's end pending. With nobody listening that is every
    // reload, and it has nothing to do: no change is pending (only the sound asks for one)
    // and the level is already low (the reload before left it so, and nothing has raised it
    // since). That test stays inline; the rest is out of line, so that the reload's usual
    // path stays short.
    void stop_without_count_end(Time now) {
        if (pending_time_ <= now || high_) [[unlikely]] {
            report_and_fall(now);
        }
        pending_time_ = never;
    }
    // The changes up to `now` are reported, and then the level falls.
    [[gnu::noinline]] void report_and_fall(Time now);
    void report_changes_to(Time now);
    // Takes the level at timer input clock `tick` and reports it if it changed.
    void take_level(Time now, std::uint64_t tick);
    // Finds channel 2's next change after `tick`, while the speaker follows it and someone
    // listens.
    void find_next_change(std::uint64_t tick);

    Pit& pit_;
    SoundSynth* sound_;
    std::uint8_t control_ = 0x30;
    bool high_ = false;
    std::uint64_t pending_tick_ = 0;  // the next change of level, when pending_time_ is not never
    Time pending_time_ = never;
    // The player reloads channel 2 at every timer interrupt, so each reload's count end is
    // told apart: while this holds, the change pending is the rise at the end of the count
    // started by count_started(), nothing has touched the speaker since (its level is low),
    // and nothing follows the rise (a mode 0 count rises once). timer_stops() then reports
    // the rise and the fall without asking the channel; every other way of reporting goes
    // through find_next_change(), which clears it.
    bool count_end_pending_ = false;
};

}  // namespace pelomar::pc
