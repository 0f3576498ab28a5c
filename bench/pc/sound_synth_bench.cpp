// The cost of the sound synthesis per second of output at 48 kHz: the DAC at the player's
// 10,027 levels a second, and the speaker's 12,052 pulses a second (two edges each).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/clock.h"
#include "pc/sound/synth.h"

namespace {

using namespace pelomar;

struct Discard final : pc::SoundSink {
    std::int64_t total = 0;
    void sound_block(std::span<const std::int16_t> samples) override {
        for (const std::int16_t s : samples) {
            total += s;
        }
    }
};

// A changing level, like music, worked out before the timing starts.
std::uint8_t level_at(std::uint64_t n) {
    static const std::vector<std::uint8_t> levels = [] {
        std::vector<std::uint8_t> v(12'052);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double x = static_cast<double>(i);
            v[i] = static_cast<std::uint8_t>(128.0 + 60.0 * std::sin(0.0277 * x) +
                                             30.0 * std::sin(0.211 * x));
        }
        return v;
    }();
    return levels[n];
}

void BM_synthesis_dac_second(benchmark::State& state) {
    pc::SoundSynth synth(48'000);
    Discard sink;
    std::uint64_t second = 0;
    for (auto _ : state) {
        const std::uint64_t base = second * pc::timer_clock_hz;
        for (std::uint64_t n = 0; n < 10'027; ++n) {
            synth.dac_level(pc::timer_ticks_to_time(base + n * 119), 0, level_at(n));
        }
        synth.advance_to(pc::timer_ticks_to_time(base + pc::timer_clock_hz), sink);
        ++second;
    }
    benchmark::DoNotOptimize(sink.total);
}

void BM_synthesis_speaker_second(benchmark::State& state) {
    pc::SoundSynth synth(48'000);
    Discard sink;
    std::uint64_t second = 0;
    for (auto _ : state) {
        const std::uint64_t base = second * pc::timer_clock_hz;
        for (std::uint64_t n = 0; n < 12'052; ++n) {
            const std::uint64_t reload = base + n * 99;
            synth.speaker_level(pc::timer_ticks_to_time(reload), false);
            synth.speaker_level(pc::timer_ticks_to_time(reload + 1 + level_at(n) / 2), true);
        }
        synth.advance_to(pc::timer_ticks_to_time(base + pc::timer_clock_hz), sink);
        ++second;
    }
    benchmark::DoNotOptimize(sink.total);
}

// A second of output with both devices at rest: what a run with the sound unused costs.
void BM_synthesis_quiet_second(benchmark::State& state) {
    pc::SoundSynth synth(48'000);
    Discard sink;
    std::uint64_t second = 0;
    for (auto _ : state) {
        ++second;
        synth.advance_to(second * pc::picoseconds_per_second, sink);
    }
    benchmark::DoNotOptimize(sink.total);
}

BENCHMARK(BM_synthesis_dac_second)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_synthesis_speaker_second)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_synthesis_quiet_second)->Unit(benchmark::kMillisecond);

}  // namespace
