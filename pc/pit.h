#pragma once

// The 8254 programmable interval timer. Each channel's output is worked out from the tick
// count (timer input clocks since power-on) instead of being stepped clock by clock: a
// channel answers what its output is at a tick and when it next changes.
//
// Modes 0 (interrupt on terminal count), 2 (rate generator) and 3 (square wave) count as
// on the chip; modes 1, 4 and 5 hold their output high (their gate triggers and strobes are
// not modelled). BCD counting is not modelled. A count of 0 means 65,536. A count written
// without a new control word in mode 2 or 3 restarts the counter at the next clock, where
// the chip would finish the current cycle first.

#include <array>
#include <cstdint>
#include <optional>

namespace pelomar::pc {

class PitChannel {
public:
    // Control word for this channel: access (1 low byte, 2 high byte, 3 low then high) and
    // mode. What it leaves does not depend on the time: the channel stops, unarmed.
    void control(std::uint8_t access, std::uint8_t mode);
    // Counter latch command: the count at `now` is held for the next reads.
    void latch(std::uint64_t now);
    // False when the byte cannot have changed the output or its next change: the first byte
    // of a two-byte count, which only waits for the second, unless it stops a mode 0 count.
    bool write(std::uint8_t value, std::uint64_t now);
    // The usual reload of a mode 0 count, a byte at a time at each byte's own tick, right
    // after its control word (access 3, mode 0) and nothing else: that word leaves the channel
    // stopped, waiting for the low byte, so neither byte needs write()'s decode of the access
    // and of which byte comes. Each has the effect that write() has on it in that state. The
    // high byte gives the tick at which the count runs out and the output rises, if the gate
    // stays high until then (the only change of a mode 0 count).
    void write_mode0_low_byte(std::uint8_t low) { take_low_byte(low); }
    std::uint64_t write_mode0_high_byte(std::uint8_t high, std::uint64_t now) {
        take_high_byte(high);
        start_mode0_count(now);
        return origin_ + remaining_;
    }
    // The whole reload at once: the control word (access 3, mode 0), the low byte and the
    // high byte, that byte at tick `now`. From whatever state the channel is in, it leaves
    // the state that the three writes leave (the control word discards all of it but the
    // gate, the period of modes 2 and 3 and the count's high byte, which the bytes replace),
    // and gives the count's end as write_mode0_high_byte() does: each field is stored once.
    std::uint64_t reload_mode0(std::uint16_t count, std::uint64_t now) {
        access_ = 3;
        mode_ = 0;
        high_byte_next_ = false;
        read_high_next_ = false;
        latched_.reset();
        cycle_ = 0;  // mode 0 counts no periods
        count_register_ = count;
        start_mode0_count(now);
        return origin_ + remaining_;
    }
    std::uint8_t read(std::uint64_t now);
    void set_gate(bool high, std::uint64_t now);

    // The output level after tick `tick` (valid for ticks at or after the last write).
    bool output(std::uint64_t tick) const;
    // The first tick after `after` at which the output changes, if it ever does.
    std::optional<std::uint64_t> next_change(std::uint64_t after) const;
    // The first tick after `after` at which the output rises.
    std::optional<std::uint64_t> next_rise(std::uint64_t after) const;
    // next_rise(rise) for a tick at which the output rose, with no write or gate change
    // since: in modes 2 and 3 simply one period on.
    std::optional<std::uint64_t> rise_after_rise(std::uint64_t rise) const;

    std::uint8_t mode() const { return mode_; }
    bool gate() const { return gate_; }

    // The whole state, so that two ways of writing a channel can be told apart.
    friend bool operator==(const PitChannel&, const PitChannel&) = default;

private:
    bool periodic() const { return mode_ == 2 || mode_ == 3; }
    // Kept by every change of mode, count and gate, since each query of modes 2 and 3 asks.
    void update_cycle() { cycle_ = periodic() && armed_ && gate_ && period_ >= 2 ? period_ : 0; }
    // Ticks of a period that the output spends high (modes 2 and 3).
    std::uint64_t high_ticks() const { return mode_ == 3 ? (period_ + 1) / 2 : period_ - 1; }
    // Access 3: the first byte of a count, which stops a mode 0 count (output low); true if
    // that was a change. The second byte completes the count register.
    bool take_low_byte(std::uint8_t low);
    void take_high_byte(std::uint8_t high) {
        count_register_ = static_cast<std::uint16_t>((count_register_ & 0x00FF) | high << 8);
        high_byte_next_ = false;
    }
    void start_count(std::uint64_t now);
    void start_mode0_count(std::uint64_t now);
    std::uint16_t count_at(std::uint64_t now) const;
    // Modes 2 and 3, tick ≥ origin_: the tick at which the period holding `tick` began.
    std::uint64_t period_start(std::uint64_t tick) const;
    std::uint64_t find_period_start(std::uint64_t tick) const;  // with a division

    std::uint8_t mode_ = 0;
    std::uint8_t access_ = 3;
    bool gate_ = true;
    bool high_byte_next_ = false;  // access 3: the low byte has been written
    std::uint16_t count_register_ = 0;
    bool armed_ = false;  // a count is loaded (or loads at origin_)

    // Mode 0: at tick origin_ the counter holds remaining_ and counts down one per tick
    // while the gate is high; the output rises when it reaches zero.
    // Modes 2 and 3: the counter loads period_ at origin_ and repeats every period_ ticks.
    std::uint64_t origin_ = 0;
    std::uint64_t remaining_ = 0;
    std::uint64_t period_ = 65'536;
    std::uint64_t cycle_ = 0;  // period_ while modes 2 and 3 count (armed, gate high, ≥ 2), or 0
    // A period start (origin_ + m × period_) found before: the next query is nearly always
    // in the same period or the next, which then needs no division.
    mutable std::uint64_t known_start_ = 0;
    bool paused_ = false;         // mode 0 with the gate low
    bool frozen_output_ = false;  // mode 0: the output while paused

    std::optional<std::uint16_t> latched_;
    bool read_high_next_ = false;  // access 3: the next read returns the high byte
};

inline void PitChannel::control(std::uint8_t access, std::uint8_t mode) {
    access_ = access;
    mode_ = mode >= 6 ? static_cast<std::uint8_t>(mode - 4) : mode;
    high_byte_next_ = false;
    read_high_next_ = false;
    latched_.reset();
    armed_ = false;
    paused_ = false;
    update_cycle();
}

inline bool PitChannel::take_low_byte(std::uint8_t low) {
    count_register_ = static_cast<std::uint16_t>((count_register_ & 0xFF00) | low);
    high_byte_next_ = true;
    if (mode_ == 0) {
        // The first byte of a new count stops the counting, output low: a change only if it
        // was counting (not after the control word).
        const bool was_armed = armed_;
        armed_ = false;
        return was_armed;
    }
    return false;
}

// The count loads on the next input clock; that clock does not decrement it.
inline void PitChannel::start_count(std::uint64_t now) {
    if (mode_ == 0) {
        start_mode0_count(now);
        return;
    }
    armed_ = true;
    origin_ = now + 1;
    period_ = count_register_ == 0 ? 65'536 : count_register_;
    known_start_ = origin_;
    update_cycle();
}

// Mode 0 counts no periods: the counting period stays 0, as the control word left it.
inline void PitChannel::start_mode0_count(std::uint64_t now) {
    armed_ = true;
    origin_ = now + 1;
    remaining_ = count_register_ == 0 ? 65'536 : count_register_;
    paused_ = !gate_;
    frozen_output_ = false;
    known_start_ = origin_;
}

// Asked at every timer event and speaker change, so kept inline.
inline std::uint64_t PitChannel::period_start(std::uint64_t tick) const {
    if (tick >= known_start_) {
        const std::uint64_t into = tick - known_start_;
        if (into < period_) {
            return known_start_;
        }
        if (into < 2 * period_) {
            known_start_ += period_;
            return known_start_;
        }
    }
    return find_period_start(tick);
}

inline bool PitChannel::output(std::uint64_t tick) const {
    if (mode_ == 0) {
        if (!armed_) {
            return false;
        }
        if (paused_) {
            return frozen_output_;
        }
        return tick >= origin_ + remaining_;
    }
    if (cycle_ == 0 || tick < origin_) {
        return true;
    }
    return tick - period_start(tick) < high_ticks();
}

inline std::optional<std::uint64_t> PitChannel::next_change(std::uint64_t after) const {
    if (mode_ == 0) {
        if (!armed_ || paused_) {
            return std::nullopt;
        }
        const std::uint64_t rise = origin_ + remaining_;
        return rise > after ? std::optional<std::uint64_t>(rise) : std::nullopt;
    }
    if (cycle_ == 0) {
        return std::nullopt;
    }
    if (after < origin_) {
        return origin_ + high_ticks();
    }
    const std::uint64_t base = period_start(after);
    return after - base < high_ticks() ? base + high_ticks() : base + period_;
}

inline std::optional<std::uint64_t> PitChannel::next_rise(std::uint64_t after) const {
    if (mode_ == 0) {
        return next_change(after);
    }
    if (cycle_ == 0) {
        return std::nullopt;
    }
    if (after < origin_) {
        return origin_ + period_;
    }
    return period_start(after) + period_;
}

// Every rise of modes 2 and 3 begins a period, so the next one is a period later.
inline std::optional<std::uint64_t> PitChannel::rise_after_rise(std::uint64_t rise) const {
    if (cycle_ != 0 && rise >= origin_) {
        known_start_ = rise;
        return rise + cycle_;
    }
    return next_rise(rise);
}

class Pit {
public:
    Pit();
    Pit(const Pit&) = delete;
    Pit& operator=(const Pit&) = delete;

    // Ports 40h–43h. False when no channel's output or next change can have changed (a
    // latch or read-back command, a first count byte as `PitChannel::write` says). Inline,
    // so that a write to a known port and value reaches its channel without the decode.
    bool write_port(std::uint16_t port, std::uint8_t value, std::uint64_t now) {
        if (port == 0x43) {
            const int select = value >> 6;
            if (select == 3) {
                return false;  // read-back command: not modelled
            }
            const std::uint8_t access = (value >> 4) & 0x03;
            if (access == 0) {
                channels_[select].latch(now);
                return false;
            }
            channels_[select].control(access, (value >> 1) & 0x07);
            return true;
        }
        return channels_[(port - 0x40) % 3].write(value, now);
    }
    std::uint8_t read_port(std::uint16_t port, std::uint64_t now);

    PitChannel& channel(int n) { return channels_[n % 3]; }
    const PitChannel& channel(int n) const { return channels_[n % 3]; }

private:
    std::array<PitChannel, 3> channels_;
};

}  // namespace pelomar::pc
