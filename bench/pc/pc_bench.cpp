// How fast the emulated PC runs: the scan-out of one frame, the expansion of a frame to
// colour, a frame's pacing loop, the timer-interrupt path, and all of them together as a
// whole headless run.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "pc/bios_video.h"
#include "pc/bus.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "pc/vga_scanout.h"
#include "pc/vga_timing.h"

namespace {

using namespace pelomar;

class NullFrames : public pc::FrameSink {
public:
    void frame_done(std::uint32_t, const pc::Frame& frame) override {
        benchmark::DoNotOptimize(frame.pixels(0)[0]);
    }
};

// Every plane byte different, so that each pixel takes the full path.
void paint(machine::Machine& m) {
    m.set_map_mask(0x0F);
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        m.write_byte(machine::video_segment, static_cast<std::uint16_t>(i),
                     static_cast<std::uint8_t>(i * 37 + (i >> 8)));
    }
}

// A VGA card alone, set to mode 0Dh by the BIOS's mode set, whose ports cost nothing.
class BareVga final : public pc::Bus {
public:
    BareVga() {
        pc::bios::set_video_mode(*this, 0x0D);
        for (int p = 0; p < 4; ++p) {
            for (std::uint32_t i = 0; i < 0x10000; ++i) {
                card.planes().write(p, static_cast<std::uint16_t>(i),
                                    static_cast<std::uint8_t>(i * (37 + 2 * p) + (i >> 8)));
            }
        }
    }
    void out8(std::uint16_t port, std::uint8_t value) override { card.write_port(port, value); }
    std::uint8_t in8(std::uint16_t port) override {
        if (port == 0x3DA) {
            card.read_input_status();
        }
        return 0;
    }
    std::uint8_t read_byte(std::uint16_t, std::uint16_t) override { return 0; }
    void write_byte(std::uint16_t, std::uint16_t, std::uint8_t) override {}
    pc::Vga& vga() override { return card; }

    pc::Vga card;
};

// One frame of mode 0Dh, 400 scan lines of 320 pixels, drawn as colour indices.
void BM_ScanOutFrame(benchmark::State& state) {
    BareVga vga;
    pc::VgaScanout scanout;
    pc::Frame frame;
    NullFrames sink;
    std::uint64_t period = 0;
    for (auto _ : state) {
        scanout.draw_lines_until(pc::vga_timing::line_start(period * 449 + 399), vga.card, frame,
                                 &sink);
        benchmark::DoNotOptimize(frame.pixels(399)[0]);
        ++period;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanOutFrame);

// A scanned-out frame expanded to 640 × 400 colours, as a front end that takes it pays.
void BM_ExpandFrame(benchmark::State& state) {
    BareVga vga;
    pc::VgaScanout scanout;
    pc::Frame frame;
    NullFrames sink;
    scanout.draw_lines_until(pc::vga_timing::line_start(399), vga.card, frame, &sink);
    pc::Image image;
    for (auto _ : state) {
        pc::expand(frame, image);
        benchmark::DoNotOptimize(image.pixels[0]);
    }
}
BENCHMARK(BM_ExpandFrame);

// The pacing loop of a frame (wait for retrace, write the start address) on a PC that has
// no frame sink, so nothing is drawn and no interrupt runs.
void BM_WaitForFrame(benchmark::State& state) {
    pc::Pc pc({}, {});
    pc.set_display_mode(machine::display_mode::graphics);
    for (auto _ : state) {
        pc.wait_for_frame();
        pc.write_crtc(0x0D, static_cast<std::uint8_t>(pc.frame_number()));
    }
}
BENCHMARK(BM_WaitForFrame);

// The player's interrupt routine as the speaker variant does it: reload timer channel 2,
// send a sample, acknowledge.
void speaker_tick(machine::Machine& m) {
    m.set_timer2_count(40);
    m.write_lpt_data(0x378, 0x80);
    m.end_of_interrupt();
}

// Timer interrupts of that routine at the speaker's rate with the main flow idle and no
// frame sink: per iteration, one interrupt period of virtual time.
void BM_TimerInterrupts(benchmark::State& state) {
    pc::Pc pc({}, {});
    pc.set_vector(0x08, speaker_tick);
    pc.set_timer0_divisor(99);
    pc.write_speaker_control(0x33);
    const std::uint64_t origin = pc::time_to_timer_ticks(pc.now());
    std::uint64_t n = 0;
    for (auto _ : state) {
        pc.idle_until(pc::timer_ticks_to_time(origin + 99 * ++n));
    }
    state.counters["interrupts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimerInterrupts);

// About 43 s of virtual time: 3000 frames scanned out with the speaker player's interrupts.
void BM_HeadlessRun(benchmark::State& state) {
    for (auto _ : state) {
        NullFrames frames;
        pc::PcConfig config;
        config.stop_after_frame = 3000;
        pc::PcSinks sinks;
        sinks.frames = &frames;
        pc::Pc pc(config, sinks);
        pc.set_display_mode(machine::display_mode::graphics);
        paint(pc);
        pc.set_vector(0x08, speaker_tick);
        pc.set_timer0_divisor(99);
        pc.write_speaker_control(0x33);
        try {
            for (;;) {
                pc.wait_for_frame();
                pc.write_crtc(0x0D, static_cast<std::uint8_t>(pc.frame_number()));
                pc.escape_pressed();
            }
        } catch (const pc::PowerOff&) {
        }
    }
}
BENCHMARK(BM_HeadlessRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
