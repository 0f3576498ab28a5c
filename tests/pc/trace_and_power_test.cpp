// The port trace, switching off at the stop frame, the sound that reaches that instant, and
// determinism.

#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "tests/pc/pc_test_support.h"

namespace pelomar::test {
namespace {

TEST(PortTrace, RecordsEachWriteWithTheClockAfterItsCost) {
    TraceRecorder trace;
    pc::PcSinks sinks;
    sinks.trace = &trace;
    pc::Pc pc({}, sinks);
    pc.set_timer0_divisor(119);
    for (int i = 0; i < 6; ++i) {
        pc.in8(0x80);
    }
    pc.write_crtc(0x0D, 0x28);
    pc.in8(0x80);
    pc.out8(0x3C9, 0xFF);
    pc.disable_interrupts();
    pc.wait_for_frame();
    pc.write_lpt_data(0x378, 0x80);
    const std::uint64_t after_retrace = pc::time_to_timer_ticks(retrace_time(1) + 2'000'000);
    const std::vector<TraceRecord> expected = {
        {0, 1, 0x43, 0x36},  // 1 µs: 1.19 clocks round down to 1
        {0, 2, 0x40, 119},
        {0, 3, 0x40, 0},
        {0, 11, 0x3D4, 0x0D},  // six reads later, at 10 µs
        {0, 13, 0x3D5, 0x28},
        {0, 15, 0x3C9, 0xFF},             // 13 µs
        {1, after_retrace, 0x378, 0x80},  // the wait returned 1 µs into retrace 1
    };
    const std::vector<TraceRecord>& main_flow = trace.records;
    ASSERT_EQ(main_flow.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(main_flow[i].frame, expected[i].frame) << i;
        EXPECT_EQ(main_flow[i].clock, expected[i].clock) << i;
        EXPECT_EQ(main_flow[i].port, expected[i].port) << i;
        EXPECT_EQ(main_flow[i].value, expected[i].value) << i;
    }
}

TEST(PortTrace, IncludesTheWritesOfInterruptHandlers) {
    TraceRecorder trace;
    pc::PcSinks sinks;
    sinks.trace = &trace;
    pc::Pc pc({}, sinks);
    while (pc.now() < retrace_time(10)) {
        pc.in_vertical_retrace();
    }
    // The BIOS timer handler acknowledges each of its interrupts: the first output rise
    // comes 65,536 clocks after the count loaded at clock 1, in frame 3, and the handler's
    // write costs a microsecond.
    ASSERT_FALSE(trace.records.empty());
    EXPECT_EQ(trace.records[0], (TraceRecord{3, 65538, 0x20, 0x20}));
    EXPECT_EQ(trace.records.size(), 2u) << "and again 65,536 clocks later, in frame 7";
}

TEST(PowerOff, MachineSwitchesOffAsTheFrameAfterTheStopFrameBegins) {
    FrameRecorder frames;
    SampleCounter sound;
    pc::PcConfig config;
    config.stop_after_frame = 3;
    pc::PcSinks sinks;
    sinks.frames = &frames;
    sinks.sound = &sound;
    pc::Pc pc(config, sinks);
    EXPECT_THROW(
        for (;;) { pc.in_vertical_retrace(); }, pc::PowerOff);
    EXPECT_EQ(pc.now(), retrace_time(4)) << "exactly there, never past";
    EXPECT_EQ(pc.frame_number(), 3u);
    EXPECT_EQ(frames.numbers(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // Every sample whose instant lies before the switch-off, at 48,000 per second.
    const auto expected_samples = static_cast<std::size_t>(
        (static_cast<pc::Wide>(pc.now()) * 48'000 + pc::picoseconds_per_second - 1) /
        pc::picoseconds_per_second);
    EXPECT_EQ(sound.count, expected_samples);
    EXPECT_THROW(pc.out8(0x80, 0), pc::PowerOff);
    EXPECT_THROW(pc.read_byte(0, 0), pc::PowerOff);
    EXPECT_EQ(pc.now(), retrace_time(4));
}

TEST(PowerOff, LongServiceCallsAlsoStopThere) {
    pc::PcConfig config;
    config.stop_after_frame = 0;
    pc::Pc pc(config, {});
    EXPECT_THROW(pc.read_key(), pc::PowerOff);
    EXPECT_EQ(pc.now(), retrace_time(1));
}

// A small program with a timer handler, video memory, palette and DAC writes.
void timer_program(machine::Machine& m) {
    m.write_lpt_data(0x378, static_cast<std::uint8_t>(m.read_byte(0x40, 0x6C) * 13));
    m.set_dac_entry(0, m.read_byte(0x40, 0x6C) & 0x3F, 0, 0);
    m.end_of_interrupt();
}

struct RunResult {
    std::vector<TraceRecord> trace;
    std::uint64_t frames_hash;
    std::size_t samples;
};

RunResult run_program() {
    TraceRecorder trace;
    FrameRecorder frames;
    SampleCounter sound;
    pc::PcConfig config;
    config.stop_after_frame = 20;
    config.keys = {{0x01, 0x1B, 5, 2}};
    pc::PcSinks sinks;
    sinks.trace = &trace;
    sinks.frames = &frames;
    sinks.sound = &sound;
    pc::Pc pc(config, sinks);
    try {
        pc.set_display_mode(0x0D);
        pc.set_vector(0x08, timer_program);
        pc.set_timer0_divisor(500);
        paint_row_ids(pc, 200, 40);
        for (std::uint16_t a = 0;; a = static_cast<std::uint16_t>(a + 40)) {
            pc.wait_for_frame();
            pc.write_crtc(0x0D, static_cast<std::uint8_t>(a & 0xFF));
            pc.write_crtc(0x0C, static_cast<std::uint8_t>(a >> 8));
            if (pc.escape_pressed()) {
                pc.set_timer2_count(static_cast<std::uint16_t>(a));
            }
        }
    } catch (const pc::PowerOff&) {
    }
    pc.flush_sound();
    return {trace.records, frames.hash(), sound.count};
}

TEST(Determinism, TwoIdenticalRunsGiveTheSameTraceImagesAndSound) {
    const RunResult a = run_program();
    const RunResult b = run_program();
    EXPECT_GT(a.trace.size(), 1000u);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(a.frames_hash, b.frames_hash);
    EXPECT_EQ(a.samples, b.samples);
}

}  // namespace
}  // namespace pelomar::test
