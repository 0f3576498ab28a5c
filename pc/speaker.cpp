#include "pc/speaker.h"

#include <optional>

#include "pc/pit.h"
#include "pc/sound/synth.h"

namespace pelomar::pc {

// These two are on every path of the speaker, and short: inlined into each.
[[gnu::always_inline]] inline void Speaker::take_level(Time now, std::uint64_t tick) {
    const bool high = follows_timer() && pit_.channel(2).output(tick);
    if (high != high_) {
        high_ = high;
        if (sound_ != nullptr) {
            sound_->speaker_level(now, high);
        }
    }
}

[[gnu::always_inline]] inline void Speaker::find_next_change(std::uint64_t tick) {
    pending_time_ = never;
    count_end_pending_ = false;
    if (sound_ != nullptr && follows_timer()) {
        if (const std::optional<std::uint64_t> change = pit_.channel(2).next_change(tick)) {
            pending_tick_ = *change;
            pending_time_ = timer_ticks_to_time(*change);
        }
    }
}

void Speaker::report_changes_to(Time now) {
    while (pending_time_ <= now) {
        const std::uint64_t tick = pending_tick_;
        take_level(pending_time_, tick);
        find_next_change(tick);
    }
}

void Speaker::write_control(std::uint8_t value, Time now, std::uint64_t tick) {
    report_changes_until(now);
    control_ = value;
    pit_.channel(2).set_gate((value & machine::speaker_bits::timer2_gate) != 0, tick);
    take_level(now, tick);
    find_next_change(tick);
}

void Speaker::update(Time now, std::uint64_t tick) {
    take_level(now, tick);
    find_next_change(tick);
}

// Whether the speaker follows the timer or not, its level is then low; the caller then
// marks no change due.
void Speaker::report_and_fall(Time now) {
    report_changes_to(now);
    if (high_) {
        high_ = false;
        if (sound_ != nullptr) {
            sound_->speaker_level(now, false);
        }
    }
}

}  // namespace pelomar::pc
