#include "pc/sound/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "pc/clock.h"
#include "pc/sound/analog.h"
#include "pc/sound/modes.h"
#include "tests/support/spectrum.h"

namespace pelomar::pc {
namespace {

using test::decibels;
using test::Spectrum;

constexpr std::uint32_t rate = 48'000;
constexpr double full_scale = 32'767.0;
constexpr std::uint64_t speaker_period = 99;  // timer clocks per interrupt of the player
constexpr std::uint64_t dac_period = 119;
constexpr std::uint64_t start = 1000;  // timer clock of the first event

struct Collect final : SoundSink {
    std::vector<std::int16_t> samples;
    void sound_block(std::span<const std::int16_t> block) override {
        samples.insert(samples.end(), block.begin(), block.end());
    }
};

// The last `count` samples, after the filters have settled.
std::vector<double> tail(const std::vector<std::int16_t>& samples, std::size_t count) {
    return {samples.end() - static_cast<std::ptrdiff_t>(count), samples.end()};
}

// The speaker as the player drives it with the value v of each interrupt: the reload of
// timer channel 2 takes it low, and it goes high again v + 1 clocks later (never within
// the period for v ≥ 98).
template <class Value>
std::vector<std::int16_t> speaker_pulses(Value value_of, std::uint64_t interrupts) {
    SoundSynth synth(rate);
    Collect out;
    for (std::uint64_t n = 0; n < interrupts; ++n) {
        const std::uint64_t reload = start + n * speaker_period;
        const std::uint64_t v = value_of(n);
        synth.speaker_level(timer_ticks_to_time(reload), false);
        if (v + 1 < speaker_period) {
            synth.speaker_level(timer_ticks_to_time(reload + v + 1), true);
        }
        synth.advance_to(timer_ticks_to_time(reload), out);
    }
    synth.advance_to(timer_ticks_to_time(start + interrupts * speaker_period), out);
    return out.samples;
}

// The DAC fed one level per interrupt of `period` clocks.
template <class Level>
std::vector<std::int16_t> dac_levels(Level level_of, std::uint64_t period,
                                     std::uint64_t interrupts) {
    SoundSynth synth(rate);
    Collect out;
    for (std::uint64_t n = 0; n < interrupts; ++n) {
        const Time t = timer_ticks_to_time(start + n * period);
        synth.dac_level(t, 0, level_of(n));
        synth.advance_to(t, out);
    }
    synth.advance_to(timer_ticks_to_time(start + interrupts * period), out);
    return out.samples;
}

// Nothing may show between 20 Hz and 5 kHz for a signal that holds nothing there: every
// component found is a harmonic folded back from above the Nyquist frequency.
constexpr double alias_limit_dbfs = -110.0;

// The speaker's carrier with a constant width: its harmonics 4, 8, 12, ... lie next to
// multiples of 48 kHz and fold to 209 Hz, 419 Hz, 628 Hz and on when they are sampled.
TEST(SoundSynth, SpeakerCarrierLeavesNoAlias) {
    for (const std::uint64_t v : {0u, 16u, 64u, 90u, 97u}) {
        SCOPED_TRACE(testing::Message() << "value " << v);
        const auto samples = speaker_pulses([v](std::uint64_t) { return v; }, 12'052 * 3 / 2);
        const Spectrum spectrum(tail(samples, 24'000), rate);
        const Spectrum::Peak peak = spectrum.strongest_between(20.0, 5000.0, 2.0);
        EXPECT_LT(decibels(peak.amplitude, full_scale), alias_limit_dbfs)
            << "at " << peak.hz << " Hz";
        // The carrier itself is gone too, far below the output's last bit (where rounding
        // would turn what is left of it into tones).
        EXPECT_LT(decibels(spectrum.amplitude_at(12'052.34), full_scale), -100.0);
    }
}

// The same measurement sees the folded harmonics of a carrier that is merely sampled, far
// above the limit.
TEST(SoundSynth, SampledCarrierWouldShowAliases) {
    std::vector<double> sampled(24'000);
    for (std::size_t n = 0; n < sampled.size(); ++n) {
        const double clocks = static_cast<double>(n) * timer_clock_hz / rate;
        const double within = std::fmod(clocks, static_cast<double>(speaker_period));
        sampled[n] = (within < 65.0 ? 0.0 : 1.0) * 20'000.0;
    }
    const Spectrum spectrum(sampled, rate);
    EXPECT_GT(decibels(spectrum.amplitude_at(209.37), full_scale), -40.0);
}

// The DAC switched between its extremes at the speaker's carrier rate, and at half the DAC's
// own rate: its steps fold back nothing, while the carrier itself passes.
TEST(SoundSynth, DacStepsLeaveNoAlias) {
    const struct {
        std::uint64_t period, low_clocks;
        double fundamental_dbfs;  // after the DAC's low-pass
    } cases[] = {{99, 65, -15.0}, {238, 119, -6.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period);
        SoundSynth synth(rate);
        Collect out;
        const std::uint64_t periods = timer_clock_hz / c.period;
        for (std::uint64_t k = 0; k < periods; ++k) {
            const std::uint64_t at = start + k * c.period;
            synth.dac_level(timer_ticks_to_time(at), 0, 0x00);
            synth.dac_level(timer_ticks_to_time(at + c.low_clocks), 0, 0xFF);
            synth.advance_to(timer_ticks_to_time(at), out);
        }
        const Spectrum spectrum(tail(out.samples, 24'000), rate);
        const double fundamental =
            static_cast<double>(timer_clock_hz) / static_cast<double>(c.period);
        const Spectrum::Peak peak =
            spectrum.strongest_between(20.0, std::min(5000.0, fundamental - 100.0), 2.0);
        EXPECT_LT(decibels(peak.amplitude, full_scale), alias_limit_dbfs)
            << "at " << peak.hz << " Hz";
        EXPECT_GT(decibels(spectrum.amplitude_at(fundamental), full_scale), c.fundamental_dbfs);
    }
}

// One unit of the player's sum moves the DAC by 1/4 and the speaker's width by 1/8 clock:
// the same tone comes out of both at the same level.
TEST(SoundSynth, DacAndSpeakerAreEquallyLoud) {
    const auto sum = [](std::uint64_t n, double interrupt_rate) {
        const double phase =
            2.0 * std::numbers::pi * 440.0 * static_cast<double>(n) / interrupt_rate;
        return static_cast<std::uint16_t>(512.0 + 240.0 * std::sin(phase));
    };
    const auto dac = dac_levels(
        [&](std::uint64_t n) { return static_cast<std::uint8_t>(sum(n, 10'026.74) >> 2); },
        dac_period, 10'027);
    const auto speaker =
        speaker_pulses([&](std::uint64_t n) { return sum(n, 12'052.34) >> 3; }, 12'052);
    const double dac_level = Spectrum(tail(dac, 24'000), rate).amplitude_at(440.0);
    const double speaker_level = Spectrum(tail(speaker, 24'000), rate).amplitude_at(440.0);
    EXPECT_NEAR(dac_level, 60.0 * SoundSynth::dac_unit, 100.0);  // 60 DAC units of swing
    EXPECT_NEAR(decibels(speaker_level, dac_level), 0.0, 1.0);
}

// Tones over the whole range, starting from the level at which the player rests (the middle
// of the DAC, the speaker's width for a silent sum), stay below full scale on both devices,
// and are loud.
TEST(SoundSynth, FullSwingTonesDoNotClip) {
    constexpr std::uint64_t rest = 12'052;  // a second at rest first
    for (const double hz : {40.0, 150.0, 300.0, 1000.0, 3000.0, 5000.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        const auto wave = [hz](std::uint64_t n, double interrupt_rate) {
            return std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / interrupt_rate);
        };
        const std::uint64_t dac_rest = rest * speaker_period / dac_period;
        const auto dac = dac_levels(
            [&](std::uint64_t n) {
                return static_cast<std::uint8_t>(
                    n < dac_rest ? 0x80
                                 : std::lround(127.5 + 127.5 * wave(n - dac_rest, 10'026.74)));
            },
            dac_period, 2 * dac_rest);
        const auto speaker = speaker_pulses(
            [&](std::uint64_t n) {
                return static_cast<std::uint64_t>(
                    n < rest ? 64 : std::lround(49.0 + 49.0 * wave(n - rest, 12'052.34)));
            },
            2 * rest);
        for (const auto* out : {&dac, &speaker}) {
            const auto [low, high] = std::minmax_element(out->begin(), out->end());
            EXPECT_GT(*low, -32'767);
            EXPECT_LT(*high, 32'767);
            EXPECT_GT(std::max(-int{*low}, int{*high}), 12'000);
        }
    }
}

// A swing of the whole range from a level held at one end goes past full scale; the output
// stays at the end of its range instead of wrapping to the other.
TEST(SoundSynth, SwingsPastFullScaleAreClamped) {
    const auto dac = dac_levels(
        [](std::uint64_t n) -> std::uint8_t { return (n / 10'027) % 2 == 0 ? 0x00 : 0xFF; },
        dac_period, 4 * 10'027);
    EXPECT_EQ(*std::max_element(dac.begin(), dac.end()), 32'767);
    EXPECT_EQ(*std::min_element(dac.begin(), dac.end()), -32'768);
    for (std::size_t i = 1; i < dac.size(); ++i) {
        ASSERT_LT(std::abs(dac[i] - dac[i - 1]), 40'000) << "at sample " << i;
    }
}

// Each device sounds as its analogue stages: the DAC a low-pass near 9 kHz behind a DC block
// at 10 Hz, the speaker a band-pass from 120 Hz to 4.3 kHz with third-order slopes. Tones
// are made with steps far faster than the player's (so that holding a level between them
// shapes nothing), and measured against the same device's 1 kHz tone.
TEST(SoundSynth, DevicesSoundAsTheirAnalogueStages) {
    // Tone of `hz` on one device, the DAC stepped every 4 timer clocks (298 kHz), the
    // speaker's width changing at a 12-clock carrier (99 kHz).
    const auto tone = [](bool speaker, double hz) {
        SoundSynth synth(rate);
        Collect out;
        const std::uint64_t period = speaker ? 12 : 4;
        const std::uint64_t steps = timer_clock_hz / period;
        for (std::uint64_t n = 0; n < steps; ++n) {
            const std::uint64_t at = start + n * period;
            const double wave = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(at) /
                                         static_cast<double>(timer_clock_hz));
            if (speaker) {
                const auto width = static_cast<std::uint64_t>(std::lround(6.0 + 5.0 * wave));
                synth.speaker_level(timer_ticks_to_time(at), false);
                synth.speaker_level(timer_ticks_to_time(at + width), true);
            } else {
                synth.dac_level(timer_ticks_to_time(at), 0,
                                static_cast<std::uint8_t>(std::lround(128.0 + 60.0 * wave)));
            }
            synth.advance_to(timer_ticks_to_time(at), out);
        }
        return Spectrum(tail(out.samples, 24'000), rate).amplitude_at(hz);
    };
    const struct {
        bool speaker;
        double hz, db, tolerance;
    } cases[] = {
        {false, 20.0, -1.0, 0.3},      // the DC block, first order at 10 Hz
        {false, 9'000.0, -3.0, 0.3},   // the low-pass's corner
        {false, 12'000.0, -6.3, 0.5},  // second order: the speaker's carrier still passes
        {true, 50.0, -22.8, 1.0},      // the high-pass, third order
        {true, 120.0, -3.0, 0.4},      // its corner
        {true, 4'300.0, -3.0, 0.4},    // the low-pass's corner
        {true, 8'000.0, -40.0, 3.0},   // steeply down towards the carrier
    };
    const double dac_reference = tone(false, 1'000.0);
    const double speaker_reference = tone(true, 1'000.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.speaker ? "speaker " : "DAC ") << c.hz << " Hz");
        const double level = tone(c.speaker, c.hz);
        EXPECT_NEAR(decibels(level, c.speaker ? speaker_reference : dac_reference), c.db,
                    c.tolerance);
    }
}

// The samples depend on the events only, not on how often the sink is handed them.
TEST(SoundSynth, SameEventsSameSamples) {
    const auto run = [](std::uint64_t flush_every) {
        SoundSynth synth(rate);
        Collect out;
        for (std::uint64_t n = 0; n < 5000; ++n) {
            const Time t = timer_ticks_to_time(start + n * dac_period + (n * n) % 7);
            synth.dac_level(t, static_cast<int>(n % 2), static_cast<std::uint8_t>(n * 37));
            synth.speaker_level(t + 1234, n % 3 == 0);
            if (n % flush_every == 0) {
                synth.advance_to(t, out);
            }
        }
        synth.advance_to(timer_ticks_to_time(start + 5000 * dac_period), out);
        return out.samples;
    };
    const auto once = run(1);
    EXPECT_EQ(once, run(1));
    EXPECT_EQ(once, run(97));
    EXPECT_EQ(once, run(5000));
}

// A device that sounds alone writes its samples in a way of its own; beside another device,
// which here sounds nothing at all (each of its steps taken back at the same instant leaves
// its filter at exactly 0, but running), it adds them to the other's: the samples are the
// same. Each device now and then stays still long enough to come to rest, and starts again
// while the other runs or rests.
TEST(SoundSynth, ADeviceSoundsTheSameAloneAsBesideAnother) {
    constexpr std::uint64_t interrupts = 10'000;  // 1 s
    const auto sounds = [](std::uint64_t n) {
        return n < 1'500 || (n >= 6'500 && n < 7'500) || n >= 9'000;
    };
    enum class Other { still, always, at_times };
    const auto runs = [](Other other, std::uint64_t n) {
        return other == Other::always || (other == Other::at_times &&
                                          ((n >= 1'000 && n < 3'000) || (n >= 7'000 && n < 8'500)));
    };
    const auto run = [&](bool speaker_sounds, Other other, std::uint64_t flush_every) {
        SoundSynth synth(rate);
        Collect out;
        for (std::uint64_t n = 0; n < interrupts; ++n) {
            const std::uint64_t tick = start + n * dac_period;
            const Time t = timer_ticks_to_time(tick);
            if (sounds(n) && speaker_sounds) {
                synth.speaker_level(t, false);
                synth.speaker_level(timer_ticks_to_time(tick + 1 + n % 97), true);
            } else if (sounds(n)) {
                synth.dac_level(t, 0, static_cast<std::uint8_t>(n * 37));
            }
            if (runs(other, n) && n % 3 == 0) {
                const Time blip = timer_ticks_to_time(tick + 50);
                if (speaker_sounds) {
                    synth.dac_level(blip, 1, 0x90);
                    synth.dac_level(blip, 1, 0x80);
                } else {
                    synth.speaker_level(blip, true);
                    synth.speaker_level(blip, false);
                }
            }
            if (n % flush_every == 0) {
                synth.advance_to(t, out);
            }
        }
        synth.advance_to(timer_ticks_to_time(start + interrupts * dac_period), out);
        return out.samples;
    };
    for (const bool speaker : {false, true}) {
        for (const std::uint64_t flush_every : {1, 7, 2'000}) {
            const auto alone = run(speaker, Other::still, flush_every);
            EXPECT_EQ(alone, run(speaker, Other::always, flush_every))
                << (speaker ? "speaker" : "DAC") << ", flushed every " << flush_every;
            EXPECT_EQ(alone, run(speaker, Other::at_times, flush_every))
                << (speaker ? "speaker" : "DAC") << ", flushed every " << flush_every;
            EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](std::int16_t v) { return v; }),
                      10'000)
                << "heard";
        }
    }
}

// A device left quiet comes to rest and is no longer run; a pulse after a second of quiet
// must sound exactly as the same pulse did a second earlier (a second is a whole number of
// samples, so both pulses fall on the same sub-sample phase).
TEST(SoundSynth, APulseAfterQuietSoundsAsTheOneBefore) {
    SoundSynth synth(rate);
    Collect out;
    const Time second = picoseconds_per_second;
    // Shorter than a step's reach, so that the level is back where it was before the
    // filters have seen all of the pulse.
    const Time pulse = 20'000'000;  // 20 µs
    for (int n = 0; n < 3; ++n) {
        const Time t = n * second + 123'456'789;
        synth.dac_level(t, 0, 0xE0);
        synth.speaker_level(t + 4'000'000, true);
        synth.advance_to(t + pulse / 2, out);
        synth.dac_level(t + pulse, 0, 0x80);
        synth.speaker_level(t + pulse + 4'000'000, false);
        synth.advance_to(t + pulse + 1, out);
    }
    synth.advance_to(3 * second, out);
    ASSERT_EQ(out.samples.size(), 3 * rate);
    const auto part = [&](int n) {
        return std::vector<std::int16_t>(out.samples.begin() + n * rate,
                                         out.samples.begin() + (n + 1) * rate);
    };
    EXPECT_NE(part(0), std::vector<std::int16_t>(rate, 0)) << "the pulses are heard";
    EXPECT_EQ(part(1), part(0));
    EXPECT_EQ(part(2), part(0));
}

// Every sample whose instant lies before the time given is emitted, and no other.
TEST(SoundSynth, EmitsTheSamplesBeforeTheTime) {
    const struct {
        Time t;
        std::size_t samples;
    } cases[] = {
        {0, 0},
        {1, 1},                              // sample 0 is at instant 0
        {picoseconds_per_second / rate, 1},  // sample 1 is at exactly this instant
        {picoseconds_per_second / rate + 1, 2},
        {picoseconds_per_second, rate},
        {picoseconds_per_second + 1, rate + 1},
    };
    for (const auto& c : cases) {
        SoundSynth synth(rate);
        Collect out;
        synth.advance_to(c.t, out);
        EXPECT_EQ(out.samples.size(), c.samples) << "at " << c.t << " ps";
    }
}

// The largest difference between two runs' samples, which must be as many.
int largest_difference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// A change reported for a time before a sample that has gone out, or before a change already
// reported, is taken as one just after the last sample that it can still reach: it sounds as
// a change reported for the first picosecond after the instant of the sample before. The two
// lie less than a picosecond apart (206 / 2^32 sample), which moves the output by far less
// than a unit, but may turn the single-precision rounding of a sample: the samples agree to
// one unit, where a change a sample later differs by thousands.
TEST(SoundSynth, ALateReportSoundsAsOneJustAfterTheLastSampleItCanReach) {
    // The first picosecond after the instant of sample n − 1: its place is sample n, at most
    // 206 / 2^32 sample before it.
    const auto just_before_sample = [](std::uint64_t n) {
        return (n - 1) * picoseconds_per_second / rate + 1;
    };
    const Time pulse = 2'000'000'000;  // 2 ms
    const Time out_to = pulse + 123'456'789;
    const std::uint64_t first_open = out_to * rate / picoseconds_per_second + 1;  // not out yet
    const struct {
        const char* what;
        bool speaker;
        Time late;     // the time reported
        Time as_time;  // the time that it sounds as
    } cases[] = {
        {"DAC, before the samples out", false, pulse + 1'000, just_before_sample(first_open)},
        {"speaker, before the samples out", true, pulse + 1'000, just_before_sample(first_open)},
    };
    for (const auto& c : cases) {
        const auto run = [&](Time second) {
            SoundSynth synth(rate);
            Collect out;
            const auto set = [&](Time t, bool high) {
                if (c.speaker) {
                    synth.speaker_level(t, high);
                } else {
                    synth.dac_level(t, 0, high ? 0xC0 : 0x80);
                }
            };
            set(0, true);
            set(pulse, false);
            synth.advance_to(out_to, out);
            set(second, true);
            synth.advance_to(out_to + pulse, out);
            return out.samples;
        };
        const auto late = run(c.late);
        EXPECT_LE(largest_difference(late, run(c.as_time)), 1) << c.what;
        EXPECT_GT(largest_difference(late, run(c.as_time + picoseconds_per_second / rate)), 1'000)
            << c.what << ": heard";
    }
    // Before a change already queued: the second change goes to the first one's sample.
    for (const bool speaker : {false, true}) {
        const auto run = [&](Time second) {
            SoundSynth synth(rate);
            Collect out;
            const auto set = [&](Time t, std::uint8_t level) {
                if (speaker) {
                    synth.speaker_level(t, level != 0x80);
                } else {
                    synth.dac_level(t, 0, level);
                }
            };
            set(0, 0xC0);
            set(pulse, 0x80);
            set(second, 0xA0);
            synth.advance_to(out_to + pulse, out);
            return out.samples;
        };
        // The sample of the change at `pulse`, an instant that is a sample's own.
        const std::uint64_t queued = pulse * rate / picoseconds_per_second;
        const auto late = run(pulse - 50'000'000);
        EXPECT_LE(largest_difference(late, run(just_before_sample(queued))), 1)
            << (speaker ? "speaker" : "DAC");
        EXPECT_GT(largest_difference(late, run(just_before_sample(queued + 1))), 1'000)
            << (speaker ? "speaker" : "DAC");
    }
}

// The speaker's pulse, reported in one call, sounds as its rise and its fall reported in turn:
// where both are simply queued, and where one of them is not (the speaker already high, a
// rise whose samples are out, a fall past the samples summed so far, a queue with room for
// one change only).
TEST(SoundSynth, APulseSoundsAsItsRiseAndFall) {
    struct Event {
        enum { pulse, level, advance } kind;
        Time t;
        Time fall = 0;  // pulse: the fall; level: high when not 0
    };
    // The player's pulses, one per interrupt of 99 clocks, of widths 0 to 96 clocks, with a
    // flush every `flush_every` interrupts (never, for 0).
    const auto player = [](std::uint64_t interrupts, std::uint64_t flush_every) {
        std::vector<Event> events;
        for (std::uint64_t n = 1; n <= interrupts; ++n) {
            const std::uint64_t reload = start + n * speaker_period;
            const Time rise = timer_ticks_to_time(reload - speaker_period + 1 + (n * 37) % 97);
            events.push_back({Event::pulse, rise, timer_ticks_to_time(reload) + 1'000'000});
            if (flush_every != 0 && n % flush_every == 0) {
                events.push_back({Event::advance, timer_ticks_to_time(reload)});
            }
        }
        return events;
    };
    // Pulses every 5 clocks, 2 clocks wide: several changes a sample, so that the queue fills
    // before the samples summed so far do.
    const auto dense = [](std::uint64_t pulses) {
        std::vector<Event> events;
        for (std::uint64_t n = 1; n <= pulses; ++n) {
            const std::uint64_t tick = start + 5 * n;
            events.push_back(
                {Event::pulse, timer_ticks_to_time(tick), timer_ticks_to_time(tick + 2)});
        }
        return events;
    };
    const auto with = [](std::vector<Event> events, std::vector<Event> more) {
        events.insert(events.end(), more.begin(), more.end());
        return events;
    };
    const Time ms = 1'000'000'000;
    const struct {
        const char* what;
        std::vector<Event> events;
    } cases[] = {
        {"as the player makes them, flushed at every interrupt", player(2'000, 1)},
        {"never flushed: the queue and the sums fill up", player(3'000, 0)},
        {"several a sample: the queue fills", dense(3'000)},
        {"several a sample after one change: the queue has room for one change only at times",
         with({{Event::level, 0, 1}, {Event::level, 10'000, 0}}, dense(3'000))},
        {"rise and fall at one instant, and within one sample",
         {{Event::pulse, ms, ms}, {Event::pulse, 2 * ms, 2 * ms + 3'000'000}}},
        {"the speaker already high", {{Event::level, ms, 1}, {Event::pulse, 2 * ms, 3 * ms}}},
        {"a rise whose samples are out",
         {{Event::pulse, ms, 2 * ms},
          {Event::advance, 5 * ms},
          {Event::pulse, 4 * ms, 6 * ms},
          {Event::pulse, 4 * ms, 5 * ms - 1}}},
        {"a fall far past the samples summed", {{Event::pulse, ms, 90 * ms}}},
    };
    for (const auto& c : cases) {
        const auto run = [&](bool in_one_call) {
            SoundSynth synth(rate);
            Collect out;
            for (const Event& e : c.events) {
                if (e.kind == Event::advance) {
                    synth.advance_to(e.t, out);
                } else if (e.kind == Event::level) {
                    synth.speaker_level(e.t, e.fall != 0);
                } else if (in_one_call) {
                    synth.speaker_pulse(e.t, e.fall);
                } else {
                    synth.speaker_level(e.t, true);
                    synth.speaker_level(e.fall, false);
                }
            }
            synth.advance_to(c.events.back().t + 100 * ms, out);
            return out.samples;
        };
        const auto in_turn = run(false);
        EXPECT_TRUE(run(true) == in_turn) << c.what;
        EXPECT_GT(std::count_if(in_turn.begin(), in_turn.end(), [](std::int16_t v) { return v; }),
                  100)
            << c.what << ": heard";
    }
}

// The vector kernels that a processor may have give the very samples of the ones that every
// x86-64 processor has: the same products and sums, rounded one by one in the same order.
TEST(SoundSynth, EveryProcessorGivesTheSameSamples) {
    const std::vector<Mode> modes = modes_of(butterworth(Pass::High, 3, 120.0)
                                                 .then(butterworth(Pass::Low, 3, 4'300.0))
                                                 .then(inverse_chebyshev(8, 11'500.0, 80.0)));
    ModeBank fastest(modes, rate, 1000.0);
    ModeBank baseline(modes, rate, 1000.0, ModeBank::Kernels::baseline);
    constexpr std::size_t samples = 60'000;
    std::vector<ModeBank::Partial> a(samples), b(samples);
    // Steps of many sizes and phases, close together and far apart (a tenth of a second of
    // quiet lets the banks come to rest).
    std::uint64_t n = 0;
    for (std::uint32_t k = 0; n + 6'000 < samples; ++k) {
        n += k % 50 == 49 ? 5'000 : k % 5;
        const std::uint32_t phase = k * 2'654'435'761u;
        const double delta = static_cast<double>(static_cast<int>(k % 17) - 8);
        fastest.step(n, phase, delta, a.data(), 0);
        baseline.step(n, phase, delta, b.data(), 0);
    }
    fastest.emit(samples, a.data(), 0);
    baseline.emit(samples, b.data(), 0);
    for (std::size_t i = 0; i < samples; ++i) {
        for (int lane = 0; lane < ModeBank::lanes; ++lane) {
            ASSERT_EQ(std::memcmp(&a[i].sums[lane], &b[i].sums[lane], sizeof(float)), 0)
                << "sample " << i << ", lane " << lane;
        }
    }
    EXPECT_TRUE(fastest.idle()) << "the banks come to rest";
    const auto sounding = std::count_if(
        a.begin(), a.end(), [](const ModeBank::Partial& p) { return p.sums[0] != 0.0f; });
    EXPECT_GT(sounding, 10'000) << "the banks sound";
}

// A bank that sounds alone writes the very parts that it would add to sums of 0, and 0 where
// it is at rest, whatever the buffer held (here 10^30 everywhere).
TEST(SoundSynth, ABankAloneWritesWhatItWouldAdd) {
    const std::vector<Mode> modes = modes_of(butterworth(Pass::High, 3, 120.0)
                                                 .then(butterworth(Pass::Low, 3, 4'300.0))
                                                 .then(inverse_chebyshev(8, 11'500.0, 80.0)));
    for (const auto kernels : {ModeBank::Kernels::fastest, ModeBank::Kernels::baseline}) {
        ModeBank shared(modes, rate, 1000.0, kernels);
        ModeBank alone(modes, rate, 1000.0, kernels);
        constexpr std::size_t samples = 60'000;
        std::vector<ModeBank::Partial> added(samples);
        std::vector<ModeBank::Partial> written(samples,
                                               ModeBank::Partial{ModeBank::Floats{} + 1e30f});
        std::uint64_t n = 0;
        for (std::uint32_t k = 0; n + 12'000 < samples; ++k) {
            // Batches of steps of many sizes and phases, with a tenth of a second of quiet
            // now and then, in which the banks come to rest.
            std::vector<ModeBank::Change> batch;
            for (int i = 0; i < 7; ++i, ++k) {
                n += k % 50 == 49 ? 5'000 : k % 5;
                batch.push_back({n, k * 2'654'435'761u, static_cast<double>(int(k % 17) - 8)});
            }
            shared.step(batch.data(), batch.size(), added.data(), 0);
            alone.step_alone(batch.data(), batch.size(), written.data(), 0);
            if (k % 3 == 0) {
                n += 3'000;
                shared.emit(n, added.data(), 0);
                alone.emit_alone(n, written.data(), 0);
            }
        }
        shared.emit(samples, added.data(), 0);
        alone.emit_alone(samples, written.data(), 0);
        for (std::size_t i = 0; i < samples; ++i) {
            for (int lane = 0; lane < ModeBank::lanes; ++lane) {
                // 0 + part is part, but for the sign of a zero.
                ASSERT_EQ(added[i].sums[lane], written[i].sums[lane])
                    << "sample " << i << ", lane " << lane;
            }
        }
        EXPECT_TRUE(alone.idle()) << "the banks come to rest";
    }
}

// Floats below the normal range are slow on many processors: a bank lets each mode go before
// anything it adds can fall into that range, on both devices' filters, through steps of every
// size and long quiet in which the slowest mode (the DAC's 10 Hz) decays by far more than 2^64.
TEST(SoundSynth, ADecayingBankAddsNoSubnormalFloat) {
    const struct {
        const char* what;
        AnalogFilter filter;
        double scale;
    } cases[] = {
        {"DAC",
         dc_block(10.0)
             .then(butterworth(Pass::Low, 2, 9'000.0))
             .then(inverse_chebyshev(8, 28'000.0, 80.0)),
         SoundSynth::dac_unit},
        {"speaker",
         butterworth(Pass::High, 3, 120.0)
             .then(butterworth(Pass::Low, 3, 4'300.0))
             .then(inverse_chebyshev(8, 11'500.0, 80.0)),
         198.0 * SoundSynth::dac_unit},
    };
    for (const auto& c : cases) {
        ModeBank bank(modes_of(c.filter), rate, c.scale);
        constexpr std::size_t samples = 4 * rate;
        std::vector<ModeBank::Partial> parts(samples);
        std::uint64_t n = 0;
        for (std::uint32_t k = 0; n + rate < samples; ++k) {
            // A second of quiet after every 2,000 steps.
            n += k % 2'000 == 1'999 ? rate : k % 7;
            bank.step(n, k * 2'654'435'761u, static_cast<double>(static_cast<int>(k % 509) - 254),
                      parts.data(), 0);
        }
        bank.emit(samples, parts.data(), 0);
        EXPECT_TRUE(bank.idle()) << c.what << " comes to rest";
        for (std::size_t i = 0; i < samples; ++i) {
            for (int lane = 0; lane < ModeBank::lanes; ++lane) {
                ASSERT_NE(std::fpclassify(parts[i].sums[lane]), FP_SUBNORMAL)
                    << c.what << ", sample " << i << ", lane " << lane;
            }
        }
    }
}

TEST(SoundSynth, RejectsUnusableRates) {
    EXPECT_THROW(SoundSynth(0), std::invalid_argument);
    EXPECT_THROW(SoundSynth(1'000), std::invalid_argument);
    EXPECT_NO_THROW(SoundSynth(22'050));
    EXPECT_NO_THROW(SoundSynth(96'000));
}

}  // namespace
}  // namespace pelomar::pc
