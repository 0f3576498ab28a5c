#include "pc/sound/synth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "pc/sound/analog.h"
#include "pc/sound/modes.h"
#include "pc/sound/place.h"
#include "pc/sound/vectors.h"

// Each device is a bank of modes (see ModeBank): the analogue filter of the device, sampled
// exactly. Each adds its samples into one buffer of the output, which is rounded to 16 bits
// once every device has added its part.
namespace pelomar::pc {

namespace {

// Whatever a filter passes above the output's Nyquist frequency folds back; a stopband edge
// at most 7/12 of the rate keeps what folds from below the edge above 5/12 of the rate
// (20 kHz at 48 kHz).
double stopband(double hz, double rate) {
    return std::min(hz, rate * 7.0 / 12.0);
}

double corner(double hz, double rate) {
    return std::min(hz, 0.45 * rate);
}

// DAC: a low-pass near 9 kHz and a DC block, as the device sounds; the steps of its 10 kHz
// sample stream, images and all, are then cut off above 15 kHz, 80 dB down from 28 kHz on
// (with the low-pass, 107 dB and more where they would fold into the lower 5 kHz).
AnalogFilter dac_filter(double rate) {
    return dc_block(10.0)
        .then(butterworth(Pass::Low, 2, corner(9'000.0, rate)))
        .then(inverse_chebyshev(8, stopband(28'000.0, rate), 80.0));
}

// Speaker: a 12 kHz PWM carrier whose width carries the sound, through the speaker's
// band-pass, 120 Hz to 4.3 kHz. The cone does not follow the carrier: it is cut 80 dB more
// from 11.5 kHz on (109 dB at the carrier with the band-pass, so that what is left of it
// stays far below the output's last bit, whose rounding would turn it into tones), which also
// keeps its harmonics from folding back (150 dB at 48 kHz, where the fourth lies).
AnalogFilter speaker_filter(double rate) {
    return butterworth(Pass::High, 3, 120.0)
        .then(butterworth(Pass::Low, 3, corner(4'300.0, rate)))
        .then(inverse_chebyshev(8, stopband(11'500.0, rate), 80.0));
}

// The speaker's full swing is 198 DAC units, as loud as the DAC: one unit of the player's
// sum moves the DAC by 1/4 of 255 and the speaker's pulse width by 1/8 of its 99-clock period.
constexpr double speaker_swing = 198.0 * SoundSynth::dac_unit;

using Partial = ModeBank::Partial;
using Floats = ModeBank::Floats;

// Mixed sums as 16-bit samples, rounded to the nearest (half to even) by adding 1.5 × 2^23:
// floats from 2^23 to 2^24 are whole numbers, and the sum's bits are then 0x4B40'0000 plus the
// sample, which its low 16 bits hold. Eight at a time in vector registers, each lane computing
// what the scalar form computes, so that every target gives the same samples.
constexpr float whole = 0x1.8p23f;

[[gnu::always_inline]] inline void put_samples(Floats mixed, std::int16_t* out) {
    typedef std::int32_t Ints __attribute__((vector_size(32)));
    typedef std::int16_t Shorts __attribute__((vector_size(16)));
    mixed = mixed < -32768.0f ? Floats{} - 32768.0f : mixed;
    mixed = mixed > 32767.0f ? Floats{} + 32767.0f : mixed;
    const Shorts samples = __builtin_convertvector(reinterpret_cast<Ints>(mixed + whole), Shorts);
    std::memcpy(out, &samples, sizeof samples);
}

[[gnu::always_inline]] inline std::int16_t sample_of(float mixed) {
    const float rounded = std::clamp(mixed, -32768.0f, 32767.0f) + whole;
    std::uint32_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
}

// The halves of two samples' sums added lane by lane: (a0 + a4, .., a3 + a7, b0 + b4, ..,
// b3 + b7).
[[gnu::always_inline]] inline void add_halves(const Floats& a, const Floats& b, Floats& to) {
    to = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
         __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

// Neighbouring lanes added, within each half: (a0 + a1, a2 + a3, b0 + b1, b2 + b3) and the
// same of lanes 4-7.
[[gnu::always_inline]] inline void add_pairs(const Floats& a, const Floats& b, Floats& to) {
    to = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14) +
         __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}

// The devices' partial sums as 16-bit samples, out[k] for k < count, each
// ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)); leaving the sums 0 for the next samples
// where other samples are to be added to them (`clear`).
template <bool clear>
[[gnu::always_inline]] inline void round_inline(Partial* sums, std::size_t count,
                                                std::int16_t* out) {
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        Floats s[8];
        for (int i = 0; i < 8; ++i) {
            s[i] = sums[k + i].sums;
            if (clear) {
                sums[k + i].sums = Floats{};
            }
        }
        // Samples 0 and 4 in one register, 1 and 5 in the next, ...; then 0, 1, 4, 5 and 2, 3,
        // 6, 7; then all eight in order.
        Floats halves[4];
        for (int i = 0; i < 4; ++i) {
            add_halves(s[i], s[i + 4], halves[i]);
        }
        Floats pairs[2];
        add_pairs(halves[0], halves[1], pairs[0]);
        add_pairs(halves[2], halves[3], pairs[1]);
        Floats mixed;
        add_pairs(pairs[0], pairs[1], mixed);
        put_samples(mixed, out + k);
    }
    for (; k < count; ++k) {
        const Floats s = sums[k].sums;
        if (clear) {
            sums[k].sums = Floats{};
        }
        out[k] = sample_of(((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7])));
    }
}

template <bool clear>
void round_plain(Partial* sums, std::size_t count, std::int16_t* out) {
    round_inline<clear>(sums, count, out);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with AVX's eight-float registers, where the processor has them.
template <bool clear>
__attribute__((target("avx"))) void round_avx(Partial* sums, std::size_t count, std::int16_t* out) {
    round_inline<clear>(sums, count, out);
}
#endif

// Rounds sums that other samples are to be added to later (clear) or not.
template <bool clear>
void round_sums(Partial* sums, std::size_t count, std::int16_t* out) {
    using Round = void (*)(Partial*, std::size_t, std::int16_t*);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const Round run = has_avx() ? round_avx<clear> : round_plain<clear>;
#else
    static const Round run = round_plain<clear>;
#endif
    run(sums, count, out);
}

}  // namespace

struct SoundSynth::Impl {
    explicit Impl(std::uint32_t sample_rate)
        : rate(sample_rate),
          dac(modes_of(dac_filter(sample_rate)), sample_rate, dac_unit),
          speaker(modes_of(speaker_filter(sample_rate)), sample_rate, speaker_swing),
          sums(capacity),
          alone(capacity),
          placer(sample_rate) {}

    // A device's bank and the changes not yet handed to it: they go in batches, so that the
    // bank's state stays in registers from one to the next.
    struct Device {
        Device(const std::vector<Mode>& modes, double rate, double scale)
            : bank(modes, rate, scale) {}
        ModeBank bank;
        int input = 0;  // the latest level
        std::array<ModeBank::Change, 1024> queue;
        ModeBank::Change* tail = queue.data();  // after the latest change queued
        // The earliest sample that a change may still go to: that of the latest change
        // queued, or the first one that the bank has not added yet, whichever is later.
        std::uint64_t floor = 0;
    };

    std::uint32_t rate;
    Device dac;      // its level: the DAC's summed level, units around the middle
    Device speaker;  // its level: 1 while driven high
    std::uint8_t dac_levels[2] = {0x80, 0x80};
    // sums[k] holds the parts that the devices have added to sample origin + k.
    std::uint64_t origin = 0;
    std::uint64_t reach = capacity;  // origin + capacity: the latest sample that a change may
                                     // go to before the sums are rounded
    std::vector<Partial> sums;
    // alone[k] holds the partial sums of sample origin + k of a device that sounds alone.
    std::vector<Partial> alone;
    std::vector<std::int16_t> pending;

    static constexpr std::size_t capacity = 1024;  // samples summed before they are rounded

    SamplePlacer placer;

    // Hands the changes queued to the device's bank. Out of line: the queue fills up only
    // now and then, and a change that ends in this call then makes it last.
    [[gnu::noinline]] void hand_over(Device& d) {
        if (d.tail != d.queue.data()) {
            d.bank.step(d.queue.data(), static_cast<std::size_t>(d.tail - d.queue.data()),
                        sums.data(), origin);
            d.tail = d.queue.data();
        }
    }

    // The device that alone sounds in the samples from origin to `stop`, if one does: the
    // other has nothing queued, is at rest and has added nothing from origin on, and its
    // own changes and the samples it has added all lie before `stop`.
    Device* alone_until(std::uint64_t stop) {
        const auto quiet = [&](const Device& d) {
            return d.tail == d.queue.data() && d.bank.idle() && d.bank.sounded() <= origin;
        };
        const auto fits = [&](const Device& d) {
            return !quiet(d) && d.bank.done() <= stop &&
                   (d.tail == d.queue.data() || d.tail[-1].n <= stop);
        };
        if (quiet(speaker) && fits(dac)) {
            return &dac;
        }
        if (quiet(dac) && fits(speaker)) {
            return &speaker;
        }
        return nullptr;
    }

    void finish_until(std::uint64_t end) {
        while (origin < end) {
            const std::uint64_t stop = std::min<std::uint64_t>(end, reach);
            const auto count = static_cast<std::size_t>(stop - origin);
            const std::size_t at = pending.size();
            pending.resize(at + count);  // 0 where no device sounds
            if (Device* const d = alone_until(stop)) {
                // What it added while the other could still sound, then the rest as its own
                // sums, which need no adding up.
                const std::uint64_t first = d->bank.done();
                const auto shared = static_cast<std::size_t>(first - origin);
                round_sums<true>(sums.data(), shared, pending.data() + at);
                d->bank.step_alone(d->queue.data(),
                                   static_cast<std::size_t>(d->tail - d->queue.data()),
                                   alone.data(), origin);
                d->tail = d->queue.data();
                d->bank.emit_alone(stop, alone.data(), origin);
                (d == &dac ? speaker : dac).bank.emit(stop, sums.data(), origin);
                round_sums<false>(alone.data() + shared, count - shared,
                                  pending.data() + at + shared);
            } else {
                hand_over(dac);
                hand_over(speaker);
                dac.bank.emit(stop, sums.data(), origin);
                speaker.bank.emit(stop, sums.data(), origin);
                const std::uint64_t heard =
                    std::min(stop, std::max({origin, dac.bank.sounded(), speaker.bank.sounded()}));
                round_sums<true>(sums.data(), static_cast<std::size_t>(heard - origin),
                                 pending.data() + at);
                // A device may have added samples past `stop` (when told of a time later than
                // the one being emitted): they move to the front.
                const std::uint64_t added = std::max(dac.bank.done(), speaker.bank.done());
                if (added > stop) {
                    const auto ahead = static_cast<std::size_t>(added - stop);
                    std::copy(sums.begin() + static_cast<std::ptrdiff_t>(count),
                              sums.begin() + static_cast<std::ptrdiff_t>(count + ahead),
                              sums.begin());
                    std::fill(sums.begin() + static_cast<std::ptrdiff_t>(std::max(ahead, count)),
                              sums.begin() + static_cast<std::ptrdiff_t>(count + ahead), Partial{});
                }
            }
            dac.floor = std::max(dac.floor, stop);
            speaker.floor = std::max(speaker.floor, stop);
            origin = stop;
            reach = origin + capacity;
        }
    }

    // A level change at time t. Samples are rounded only when the clock is flushed (or when
    // the buffer of sums would overflow), and do not depend on when that happens. A report
    // of a time whose samples are out already is taken as just after the last of them.
    void change(Device& d, Time t, int level) {
        const int delta = level - d.input;
        if (delta == 0) {
            return;
        }
        d.input = level;
        const SamplePlace place = placer.place_of(t);
        if (place.next < d.floor || place.next > reach) [[unlikely]] {
            queue_out_of_reach(d, place, delta);
            return;
        }
        queue(d, place, delta);
    }
    // A change whose sample is at or after the device's floor and within the sums' reach.
    void queue(Device& d, SamplePlace place, int delta) {
        *d.tail = {place.next, place.phase, static_cast<double>(delta)};
        d.floor = place.next;
        if (++d.tail == d.queue.data() + d.queue.size()) [[unlikely]] {
            hand_over(d);
        }
    }
    // One before the floor, or past the reach: kept out of line, so that the usual change
    // holds nothing for it.
    [[gnu::noinline]] void queue_out_of_reach(Device& d, SamplePlace place, int delta) {
        if (place.next < d.floor) {
            place = {d.floor, 0xFFFF'FFFF};
        }
        if (place.next > reach) {
            finish_until(place.next);
        }
        queue(d, place, delta);
    }

    // The speaker's pulse, made at every timer interrupt: both edges placed, written to the
    // queue's next two entries, and then checked together. When the speaker is low, the rise
    // reaches the floor, the fall the sums' reach and both fit in the queue with room left,
    // each change would only be queued (the rise's and then the fall's place is at or after
    // the floor, which the rise leaves at its own place), and taking the two entries queues
    // them as the two would. Otherwise the entries, not taken, are left to be overwritten,
    // and the two changes go their own way.
    void pulse(Time rise, Time fall) {
        Device& d = speaker;
        ModeBank::Change* const entries = d.tail;
        if (d.queue.data() + d.queue.size() - entries <= 2) [[unlikely]] {
            pulse_in_turn(rise, fall);
            return;
        }
        const SamplePlace up = placer.place_of(rise);
        entries[0] = {up.next, up.phase, 1.0};
        const SamplePlace down = placer.place_of(fall);
        entries[1] = {down.next, down.phase, -1.0};
        if (d.input != 0 || up.next < d.floor || down.next > reach) [[unlikely]] {
            pulse_in_turn(rise, fall);
            return;
        }
        d.tail = entries + 2;
        d.floor = down.next;
    }
    // Kept out of line, so that the usual pulse holds nothing for it.
    [[gnu::noinline]] void pulse_in_turn(Time rise, Time fall) {
        change(speaker, rise, 1);
        change(speaker, fall, 0);
    }
};

SoundSynth::SoundSynth(std::uint32_t sample_rate) {
    if (sample_rate < 8'000 || sample_rate > 384'000) {
        throw std::invalid_argument("sound output rate must lie between 8,000 and 384,000 Hz");
    }
    impl_ = std::make_unique<Impl>(sample_rate);
}
SoundSynth::~SoundSynth() = default;

void SoundSynth::dac_level(Time t, int lpt, std::uint8_t level) {
    Impl& s = *impl_;
    // The summed level moves by this port's change: the DAC's input is always the sum.
    std::uint8_t& held = s.dac_levels[lpt & 1];
    const int moved = level - held;
    held = level;
    s.change(s.dac, t, s.dac.input + moved);
}

void SoundSynth::speaker_level(Time t, bool high) {
    Impl& s = *impl_;
    s.change(s.speaker, t, high ? 1 : 0);
}

void SoundSynth::speaker_pulse(Time rise, Time fall) {
    impl_->pulse(rise, fall);
}

void SoundSynth::advance_to(Time t, SoundSink& sink) {
    // The samples due by t are those before the first one not due at t.
    impl_->finish_until(impl_->placer.place_of(t).next);
    if (!impl_->pending.empty()) {
        sink.sound_block(impl_->pending);
        impl_->pending.clear();
    }
}

std::uint32_t SoundSynth::sample_rate() const {
    return impl_->rate;
}

}  // namespace pelomar::pc
