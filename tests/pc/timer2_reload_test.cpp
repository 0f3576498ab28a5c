// The reload of timer channel 2 (control word B0h, low byte, high byte) takes a short way to
// the timer and the speaker when no port trace is on, and the port writes' general way with
// one. Both must give the same counts and the same sound, from whatever the channel and
// port 61h were doing before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace pelomar::test {
namespace {

struct NullTrace final : pc::PortTraceSink {
    void port_write(std::uint32_t, std::uint64_t, std::uint16_t, std::uint8_t) override {}
};

struct Sound final : pc::SoundSink {
    std::vector<std::int16_t> samples;
    void sound_block(std::span<const std::int16_t> block) override {
        samples.insert(samples.end(), block.begin(), block.end());
    }
};

struct ReloadCase {
    const char* what;
    std::uint8_t port61;                // written before the first reload
    bool square_wave_first;             // channel 2 in mode 3 before the first reload
    bool latch_first;                   // a counter latch pending before the first reload
    std::vector<std::uint16_t> counts;  // reloaded in turn
    int gap;                            // port accesses (1 µs each) between reloads
    bool from_interrupt;                // the reloads run in the timer interrupt instead
    bool port61_in_gap = false;         // port 61h written again halfway through each gap
    // Timer interrupts every this many clocks while the reloads run in the main flow (0:
    // the BIOS's 18.2 Hz), whose handler writes port 61h: some are due as a reload begins,
    // some come between its writes, and each changes what the writes after it do.
    std::uint16_t interrupt_divisor = 0;
};

const ReloadCase* running = nullptr;
std::size_t reloads = 0;

void reload_next(machine::Machine& m) {
    m.set_timer2_count(running->counts[reloads++ % running->counts.size()]);
    m.end_of_interrupt();
}

// Gate low, gate high with the speaker cut off, and following the timer, in turn.
std::size_t interrupts = 0;
void write_port61(machine::Machine& m) {
    constexpr std::uint8_t values[] = {0x03, 0x02, 0x03, 0x01};
    m.write_speaker_control(values[interrupts++ % std::size(values)]);
    m.end_of_interrupt();
}

struct Observed {
    std::vector<std::int16_t> samples;
    std::vector<std::uint16_t> counts;  // channel 2's count read back after each reload
};

std::uint16_t read_count(pc::Pc& pc) {
    pc.out8(machine::port::timer_control, 0x80);  // latch channel 2
    const std::uint8_t low = pc.in8(machine::port::timer2);
    return static_cast<std::uint16_t>(low | pc.in8(machine::port::timer2) << 8);
}

Observed run(const ReloadCase& c, bool traced) {
    running = &c;
    reloads = 0;
    interrupts = 0;
    Observed seen;
    NullTrace trace;
    Sound sound;
    pc::PcConfig config;
    config.stop_after_frame = 3;
    pc::PcSinks sinks;
    sinks.sound = &sound;
    sinks.trace = traced ? &trace : nullptr;
    pc::Pc pc(config, sinks);
    try {
        if (c.square_wave_first) {
            pc.out8(machine::port::timer_control, 0xB6);
            pc.out8(machine::port::timer2, 0x30);
            pc.out8(machine::port::timer2, 0x00);
        }
        pc.write_speaker_control(c.port61);
        if (c.latch_first) {
            pc.out8(machine::port::timer_control, 0x80);
        }
        if (c.interrupt_divisor != 0) {
            pc.set_vector(machine::timer_interrupt_vector, write_port61);
            pc.set_timer0_divisor(c.interrupt_divisor);
        }
        if (c.from_interrupt) {
            pc.set_vector(machine::timer_interrupt_vector, reload_next);
            pc.set_timer0_divisor(99);
            pc.idle_until(pc.now() + 1'000'000'000'000);  // until power-off, in frame 4
        }
        for (std::size_t i = 0; i < 4 * c.counts.size(); ++i) {
            pc.set_timer2_count(c.counts[i % c.counts.size()]);
            seen.counts.push_back(read_count(pc));
            for (int k = 0; k < c.gap; ++k) {
                if (c.port61_in_gap && k == c.gap / 2) {
                    pc.write_speaker_control(c.port61);
                }
                pc.in8(0x80);
            }
        }
        pc.idle_until(pc.now() + 1'000'000'000'000);
    } catch (const pc::PowerOff&) {
    }
    pc.flush_sound();
    seen.samples = std::move(sound.samples);
    return seen;
}

// Gaps of 20 µs end a short count before the next reload and leave a long one running.
const ReloadCase cases[] = {
    {"speaker follows, counts end between reloads", 0x03, false, false, {5, 17, 9}, 20, false},
    {"speaker follows, counts still running at the next reload",
     0x03,
     false,
     false,
     {40, 300},
     20,
     false},
    {"count 0 counts 65,536", 0x03, false, false, {0, 3}, 20, false},
    {"gate low: the count holds, the speaker stays low", 0x02, false, false, {12, 30}, 20, false},
    {"gate high, speaker cut off: the count runs unheard", 0x01, false, false, {12, 30}, 20, false},
    {"a square wave sounding is stopped by the first reload",
     0x03,
     true,
     false,
     {25, 7},
     20,
     false},
    {"a pending latch is dropped by the control word", 0x03, false, true, {25, 7}, 5, false},
    {"port 61h written while a count runs or after it ended",
     0x03,
     false,
     false,
     {3, 40, 9, 300},
     20,
     false,
     true},
    {"interrupts between a reload's writes",
     0x03,
     false,
     false,
     {5, 17, 9, 300, 2, 40, 11, 1, 7, 3},
     1,
     false,
     false,
     13},
    {"at every interrupt, as the player does, until power-off",
     0x03,
     false,
     false,
     {60, 1, 0, 99, 127},
     0,
     true},
};

TEST(Timer2Reload, TheShortWayGivesTheCountsAndSoundOfThePortWrites) {
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Observed general = run(c, true);
        const Observed direct = run(c, false);
        EXPECT_EQ(direct.counts, general.counts);
        ASSERT_EQ(direct.samples.size(), general.samples.size());
        EXPECT_TRUE(direct.samples == general.samples) << "the sound differs";
        EXPECT_GT(general.samples.size(), 1000u);
    }
}

// The comparison above would pass if neither way sounded: the player's way does.
TEST(Timer2Reload, ReloadsAtEveryInterruptSound) {
    const Observed seen = run(cases[std::size(cases) - 1], false);
    ASSERT_GT(seen.samples.size(), 1000u);
    const auto [low, high] = std::minmax_element(seen.samples.begin(), seen.samples.end());
    EXPECT_GT(*high - *low, 1000);
}

}  // namespace
}  // namespace pelomar::test
