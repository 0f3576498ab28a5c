/*
 * Loads, gates and reads the counters by arithmetic on tick numbers: loading a count stores its
 * start tick, and a query subtracts that from the tick it is given. Reading also changes state, as
 * it steps through the byte order and releases a latched count. In modes 2 and 3, whatever moves
 * the start must also move known_start_, from which the period queries work.
 */
#include "pc/pit.h"

namespace pelomar::pc {

void PitChannel::latch(std::uint64_t now) {
    // A second latch command before the held count is read out changes nothing.
    if (!latched_) {
        latched_ = count_at(now);
    }
}

bool PitChannel::write(std::uint8_t value, std::uint64_t now) {
    switch (access_) {
        case 1:
            count_register_ = value;
            break;
        case 2:
            count_register_ = static_cast<std::uint16_t>(value << 8);
            break;
        default:
            if (!high_byte_next_) {
                return take_low_byte(value);
            }
            take_high_byte(value);
            break;
    }
    start_count(now);
    return true;
}

void PitChannel::set_gate(bool high, std::uint64_t now) {
    if (high == gate_) {
        return;
    }
    gate_ = high;
    update_cycle();
    if (mode_ == 0) {
        if (!armed_) {
            return;
        }
        if (!high) {
            frozen_output_ = output(now);
            if (!frozen_output_ && now > origin_) {
                // Count 100 written at tick 10 starts at 11; a gate falling at 31 leaves 80, and
                // one rising at 50 puts the end at 130.
                remaining_ -= now - origin_;
                origin_ = now;
            }
            paused_ = true;
        } else {
            paused_ = false;
            if (frozen_output_) {
                // Zero for both makes output() true at every tick, so a finished count stays high.
                origin_ = 0;
                remaining_ = 0;
            } else if (now > origin_) {
                origin_ = now;
            }
        }
    } else if (periodic() && high) {
        // A rising gate reloads the counter on the next clock.
        origin_ = now + 1;
        known_start_ = origin_;
    }
}

std::uint16_t PitChannel::count_at(std::uint64_t now) const {
    if (!armed_ || now < origin_) {
        return count_register_;
    }
    if (mode_ == 0) {
        const std::uint64_t elapsed = paused_ ? 0 : now - origin_;
        return static_cast<std::uint16_t>(remaining_ - elapsed);
    }
    if (!periodic()) {
        return count_register_;
    }
    const std::uint64_t phase = now - period_start(now);
    if (mode_ == 2) {
        return static_cast<std::uint16_t>(period_ - phase);
    }
    // Mode 3 counts down by two through each half of the period.
    const std::uint64_t h = high_ticks();
    // Period 5 is high for 3 ticks: the count reads 4, 2, 0, then 4, 2.
    const std::uint64_t in_half = phase < h ? phase : phase - h;
    return static_cast<std::uint16_t>((period_ & ~std::uint64_t{1}) - 2 * in_half);
}

std::uint8_t PitChannel::read(std::uint64_t now) {
    const std::uint16_t value = latched_ ? *latched_ : count_at(now);
    bool high = access_ == 2;
    if (access_ == 3) {
        high = read_high_next_;
        read_high_next_ = !read_high_next_;
    }
    // A two-byte latch must outlive its low byte, or the high byte would come from a later count.
    if (latched_ && (access_ != 3 || high)) {
        latched_.reset();
    }
    return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
}

std::uint64_t PitChannel::find_period_start(std::uint64_t tick) const {
    // Needs tick ≥ origin_: with origin 1 and period 10, tick 37 gives 31.
    known_start_ = tick - (tick - origin_) % period_;
    return known_start_;
}

Pit::Pit() {
    // As the BIOS leaves it: channel 0 in mode 3 with count 0 (18.2 Hz), counting since
    // power-on; channel 1 refreshing memory; channel 2 in mode 3 at the beep tone, its gate
    // low until port 61h raises it.
    channels_[0].control(3, 3);
    channels_[0].write(0x00, 0);
    channels_[0].write(0x00, 0);
    channels_[1].control(1, 2);
    channels_[1].write(18, 0);
    channels_[2].set_gate(false, 0);
    channels_[2].control(3, 3);
    channels_[2].write(0x33, 0);
    channels_[2].write(0x05, 0);
}

std::uint8_t Pit::read_port(std::uint16_t port, std::uint64_t now) {
    // Without this test the remainder below would map port 43h to channel 0 and disturb its byte
    // order.
    if (port == 0x43) {
        return 0xFF;
    }
    return channels_[(port - 0x40) % 3].read(now);
}

}  // namespace pelomar::pc
