// The cost of one timer interrupt of the player: four channels mixed, the output sent, and
// the row step every row_length interrupts, on a machine whose ports cost nothing, on a bare
// machine through the machine interface, and on the emulated PC.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "machine/flat_machine.h"
#include "pc/pc.h"
#include "player/output_profile.h"
#include "player/player.h"
#include "player/player_state.h"
#include "player/timer_routine.h"

namespace {

using namespace pelomar;

// A module in memory whose every row starts a note on each channel, with long samples.
void set_up_playing_module(machine::Machine& m, std::uint16_t row_length) {
    player::reset_player_state();
    player::set_row_length(row_length);
    player::LoadedModule& module = player::loaded_module();
    module.header[950] = 1;
    module.patterns_in_memory = 1;
    for (int k = 1; k <= 4; ++k) {
        module.sample_table[k - 1] = {0x7000, static_cast<std::uint16_t>(0x4000 * (k - 1)), 0x3FFF};
    }
    for (std::uint16_t row = 0; row < 64; ++row) {
        for (std::uint16_t c = 0; c < 4; ++c) {
            const auto at = static_cast<std::uint16_t>(16 * row + 4 * c);
            const std::uint16_t step = 104 + 60 * c + row;
            m.write_byte(machine::pattern_area, at, static_cast<std::uint8_t>(step >> 8));
            m.write_byte(machine::pattern_area, at + 1, static_cast<std::uint8_t>(step & 0xFF));
            m.write_byte(machine::pattern_area, at + 2, static_cast<std::uint8_t>((c + 1) << 4));
        }
    }
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        m.write_byte(0x7000, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7));
    }
}

// The routine called directly on a machine of a type known here, so that the compiler may
// inline the machine's operations into it: the routine's own work.
template <class Device>
void BM_player_tick(benchmark::State& state) {
    machine::FlatMachine m;
    set_up_playing_module(m, static_cast<std::uint16_t>(state.range(0)));
    player::output_settings().device = Device{};
    for (auto _ : state) {
        player::player_tick<Device>(m);
    }
    benchmark::DoNotOptimize(player::player_state());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The least that the routine can cost behind the machine interface: its memory reads
// direct, its three device operations doing nothing, and the routine called through a pointer
// as an interrupt vector calls it. What BM_PlayerTickOnPc costs beyond this is the emulated
// PC's own work: the timer's edge and its delivery, the bus cycles and the devices' state.
class BareMachine final : public machine::FlatMachine {
public:
    BareMachine() { offer_direct_reads(&linear(0)); }
    void set_timer2_count(std::uint16_t) override {}
    void write_lpt_data(std::uint16_t, std::uint8_t) override {}
    void end_of_interrupt() override {}
};

template <class Device>
void BM_PlayerTickBare(benchmark::State& state) {
    BareMachine m;
    const player::OutputProfile profile =
        std::is_same_v<Device, player::Speaker> ? player::speaker_profile : player::lpt_dac_profile;
    set_up_playing_module(m, profile.default_row_length);
    player::output_settings().device = Device{};
    machine::InterruptRoutine routine = &player::player_tick<Device>;
    benchmark::DoNotOptimize(routine);
    for (auto _ : state) {
        routine(m);
    }
    benchmark::DoNotOptimize(player::player_state());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// One timer interrupt with the player installed on the emulated PC, the main flow idle:
// the timer's edge and its delivery, the routine with its port writes (which move the clock
// and, for the speaker, reprogram timer channel 2), and the end of interrupt. No sound
// output and no frame sink, so neither synthesis nor scan-out runs.
template <class Device>
void BM_PlayerTickOnPc(benchmark::State& state, Device device) {
    pc::Pc m(pc::PcConfig{}, pc::PcSinks{});
    const player::OutputProfile profile =
        std::is_same_v<Device, player::Speaker> ? player::speaker_profile : player::lpt_dac_profile;
    set_up_playing_module(m, profile.default_row_length);  // resets the output settings
    player::OutputSettings& settings = player::output_settings();
    settings.device = device;
    settings.profile = profile;
    player::install_player(m);
    const std::uint64_t divisor = settings.profile.timer_divisor;
    const std::uint64_t origin = pc::time_to_timer_ticks(m.now());
    std::uint64_t n = 0;
    for (auto _ : state) {
        m.idle_until(pc::timer_ticks_to_time(origin + divisor * ++n));
    }
    player::remove_player(m);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Rows of 1200 interrupts (the default), and of 20 (F01) where the row step weighs most.
BENCHMARK(BM_player_tick<player::LptDac>)->Arg(1200)->Arg(20);
BENCHMARK(BM_player_tick<player::Speaker>)->Arg(1440)->Arg(24);
BENCHMARK(BM_PlayerTickBare<player::LptDac>);
BENCHMARK(BM_PlayerTickBare<player::Speaker>);
BENCHMARK_CAPTURE(BM_PlayerTickOnPc, lpt, player::LptDac{0x378});
BENCHMARK_CAPTURE(BM_PlayerTickOnPc, speaker, player::Speaker{});

}  // namespace
