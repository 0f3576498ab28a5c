// The player on the emulated PC: a module read from a data directory, the port traffic of
// stretches of interrupts on each device, and the sound that comes out of the synthesis.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "machine/data_files.h"
#include "pc/pc.h"
#include "player/output_profile.h"
#include "player/player.h"
#include "tests/player/module_builder.h"
#include "tests/support/spectrum.h"
#include "tests/support/temp_dir.h"

namespace pelomar::test {
namespace {

struct Write {
    std::uint64_t clock;
    std::uint16_t port;
    std::uint8_t value;
};

struct Trace final : pc::PortTraceSink {
    std::vector<Write> writes;
    void port_write(std::uint32_t, std::uint64_t clock, std::uint16_t port,
                    std::uint8_t value) override {
        writes.push_back({clock, port, value});
    }
    std::vector<Write> to(std::uint16_t port) const {
        std::vector<Write> selected;
        for (const Write& w : writes) {
            if (w.port == port) {
                selected.push_back(w);
            }
        }
        return selected;
    }
};

struct Sound final : pc::SoundSink {
    std::vector<std::int16_t> samples;
    void sound_block(std::span<const std::int16_t> block) override {
        samples.insert(samples.end(), block.begin(), block.end());
    }
};

// One cycle of a sine in 8 bytes, signed as in the file; the note plays it over and over
// through a long sample, at 8 bytes per cycle of the tone.
const std::vector<std::uint8_t> cycle = {0x00, 0x5A, 0x7F, 0x5A, 0x00, 0xA6, 0x81, 0xA6};

std::vector<std::uint8_t> tone_module() {
    std::vector<std::uint8_t> sample;
    for (int i = 0; i < 3000; ++i) {
        sample.insert(sample.end(), cycle.begin(), cycle.end());
    }
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.song(1, {0}).cell(0, 0, 0, 1, 428).sample(1, sample);
    return module.bytes();
}

class PcPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        machine::reset_data_file_state();
        player::reset_player_state();
        dir.write("Pelomar.001", tone_module());
    }

    void choose(player::OutputDevice device) {
        player::output_settings().device = device;
        if (std::holds_alternative<player::Speaker>(device)) {
            player::output_settings().profile = player::speaker_profile;
            player::set_row_length(player::speaker_profile.default_row_length);
        }
    }

    // Loads the module, installs the player and polls the retrace bit, as a frame loop
    // does, for `seconds` of virtual time; then removes the player.
    void play(double seconds) {
        pc::PcConfig config;
        config.data_dir = dir.path();
        pc::PcSinks sinks;
        sinks.trace = &trace;
        sinks.sound = &sound;
        pc::Pc pc(config, sinks);
        machine::open_data_file(pc, "Pelomar.001");
        player::load_module(pc);
        machine::close_data_file(pc);
        player::install_player(pc);
        const pc::Time until = pc.now() + static_cast<pc::Time>(seconds * 1e12);
        while (pc.now() < until) {
            pc.in8(machine::port::input_status);
        }
        player::remove_player(pc);
        installed_until = trace.writes.back().clock;
        const pc::Time after = pc.now() + 50'000'000'000;  // 50 ms more with the player removed
        while (pc.now() < after) {
            pc.in8(machine::port::input_status);
        }
        pc.flush_sound();
    }

    // The byte that channel 0 plays at the j-th interrupt after its note started: the
    // position advances by step / 256 bytes per interrupt.
    static std::uint8_t note_byte(std::uint64_t j, std::uint64_t step) {
        return static_cast<std::uint8_t>(cycle[(j * step / 256) % cycle.size()] + 0x80);
    }

    TempDir dir;
    Trace trace;
    Sound sound;
    std::uint64_t installed_until = 0;
};

// The timer runs at the output rate: interrupts 119 clocks apart on average.
double mean_gap(const std::vector<Write>& writes, std::size_t stride) {
    return static_cast<double>(writes.back().clock - writes.front().clock) /
           static_cast<double>((writes.size() - 1) / stride);
}

// On the DAC, one byte per interrupt: the held bytes first, then the note.
TEST_F(PcPlayback, DacBytesFollowTheNote) {
    choose(player::LptDac{0x378});
    play(0.5);
    const std::vector<Write> dac = trace.to(0x378);
    ASSERT_GT(dac.size(), 5000u);
    EXPECT_EQ(dac[0].value, 0x80);  // four channels holding silence
    for (std::size_t i = 1; i < dac.size(); ++i) {
        ASSERT_EQ(dac[i].value, (note_byte(i - 1, 209) + 3 * 0x80) / 4) << "interrupt " << i;
        ASSERT_LE(dac[i].clock, installed_until);
    }
    EXPECT_NEAR(mean_gap(dac, 1), 119.0, 0.5);
}

// On the speaker, timer channel 2 reloaded in mode 0 with the sum ÷ 8 on every interrupt.
TEST_F(PcPlayback, SpeakerCountsFollowTheNote) {
    choose(player::Speaker{});
    play(0.5);
    const std::vector<Write> counts = trace.to(0x42);
    ASSERT_GT(counts.size(), 2 * 6000u);
    EXPECT_EQ(counts[0].value, 0x40);
    for (std::size_t i = 1; 2 * i + 1 < counts.size(); ++i) {
        ASSERT_EQ(counts[2 * i].value, (note_byte(i - 1, 174) + 3 * 0x80) / 8) << "interrupt " << i;
        ASSERT_EQ(counts[2 * i + 1].value, 0);
    }
    EXPECT_NEAR(mean_gap(counts, 2), 99.0, 0.5);
}

// The note comes out of the synthesis as a tone of output rate × step / 256 / 8 Hz, about
// 1,023 Hz on both devices, far above anything else below it. (The player takes the byte
// at the position without interpolating, so the tone carries its own small images, such as
// 10,026.7 − 9 × 1,023.2 = 818 Hz on the DAC.)
TEST_F(PcPlayback, NoteSoundsOnEachDevice) {
    const struct {
        player::OutputDevice device;
        double hz;
    } cases[] = {
        {player::LptDac{0x378}, 1'193'182.0 / 119 * 209 / 256 / 8},
        {player::LptDac{0x278}, 1'193'182.0 / 119 * 209 / 256 / 8},
        {player::Speaker{}, 1'193'182.0 / 99 * 174 / 256 / 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        SetUp();
        trace = {};
        sound = {};
        choose(c.device);
        play(1.0);
        ASSERT_GT(sound.samples.size(), 48'000u);
        const std::vector<double> middle(sound.samples.end() - 40'000,
                                         sound.samples.end() - 16'000);
        const Spectrum spectrum(middle, 48'000);
        const double tone = spectrum.amplitude_at(c.hz);
        EXPECT_GT(decibels(tone, 32'767), -20.0);
        const Spectrum::Peak elsewhere = spectrum.strongest_between(20, c.hz - 50, 5);
        EXPECT_LT(decibels(elsewhere.amplitude, tone), -20.0) << "at " << elsewhere.hz << " Hz";
    }
}

// Held bytes on the speaker: a constant count, so a carrier of fixed width, whose edges the
// emulated timer reports. Nothing may fold back below 5 kHz.
TEST_F(PcPlayback, ConstantCountOnTheSpeakerLeavesNoAlias) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.sample(1, {0x20, 0x20});  // held by all four channels: count (4 × 0xA0) ÷ 8 = 80
    dir.write("Pelomar.001", module.bytes());
    choose(player::Speaker{});
    play(1.6);
    const std::vector<Write> counts = trace.to(0x42);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back().value, 0);
    EXPECT_EQ(counts[counts.size() - 2].value, 80);
    const std::vector<double> settled(sound.samples.end() - 40'000, sound.samples.end() - 16'000);
    const Spectrum::Peak peak = Spectrum(settled, 48'000).strongest_between(20, 5000, 2);
    EXPECT_LT(decibels(peak.amplitude, 32'767), -110.0) << "at " << peak.hz << " Hz";
}

// Channel 2 as a square wave (mode 3, as a beep sets it): its edges come by themselves, with no
// port access between them, for as long as port 61h lets them through. The tone sounds at
// the timer's frequency, and stops when port 61h cuts it off.
TEST(SpeakerTone, ASquareWaveSoundsUntilPortSixtyOneStopsIt) {
    Sound sound;
    pc::PcSinks sinks;
    sinks.sound = &sound;
    pc::Pc pc({}, sinks);
    constexpr std::uint16_t count = 1193;         // 1,000.15 Hz
    pc.out8(machine::port::timer_control, 0xB6);  // channel 2, both bytes, mode 3
    pc.out8(machine::port::timer2, count & 0xFF);
    pc.out8(machine::port::timer2, count >> 8);
    const auto idle_for = [&](double seconds) {
        pc.idle_until(pc.now() + static_cast<pc::Time>(seconds * 1e12));
        pc.flush_sound();
    };
    pc.write_speaker_control(0x03);
    idle_for(1.0);
    const std::size_t on = sound.samples.size();
    pc.write_speaker_control(0x00);
    idle_for(0.5);

    const std::vector<double> tone(sound.samples.begin() + 24'000, sound.samples.begin() + on);
    const Spectrum spectrum(tone, 48'000);
    const Spectrum::Peak peak = spectrum.strongest_between(20, 5000, 2);
    EXPECT_NEAR(peak.hz, 1'193'182.0 / count, 2.0);
    EXPECT_GT(decibels(peak.amplitude, 32'767), -20.0);
    const std::vector<double> after(sound.samples.end() - 12'000, sound.samples.end());
    EXPECT_LT(decibels(Spectrum(after, 48'000).strongest_between(20, 5000, 2).amplitude, 32'767),
              -90.0);
}

// A module with more patterns than memory holds, read through the emulated DOS: the patterns
// beyond the 64 are skipped in the file and the samples come from their true offsets.
TEST_F(PcPlayback, PatternsBeyondMemoryAreSkippedInTheFile) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.song(2, {0, 90}).sample(1, {0x11, 0x22, 0x33, 0x44});
    dir.write("PeLomar.002", module.bytes());
    std::ostringstream errors;
    pc::PcConfig config;
    config.data_dir = dir.path();
    pc::PcSinks sinks;
    sinks.errors = &errors;
    pc::Pc pc(config, sinks);
    machine::open_data_file(pc, "PeLomar.002");
    player::load_module(pc);
    machine::close_data_file(pc);
    EXPECT_EQ(pc.read_byte(0x7000, 0), 0x91);
    EXPECT_EQ(pc.read_byte(0x7000, 3), 0xC4);
    EXPECT_EQ(errors.str(),
              "pelomar: the module does not fit in memory; left out: patterns 64 to 90\n");
}

}  // namespace
}  // namespace pelomar::test
