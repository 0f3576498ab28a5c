// The ports and BIOS data area that programs find at power-on, and the parallel ports.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/port_decode.h"
#include "tests/pc/pc_test_support.h"

namespace pelomar::test {
namespace {

struct LptCase {
    std::uint16_t lpt1;
    std::uint16_t lpt2;
};

class ParallelPorts : public ::testing::TestWithParam<LptCase> {};

TEST_P(ParallelPorts, BiosDataAreaListsTheConfiguredPortsAndEachHoldsItsLevel) {
    const LptCase c = GetParam();
    pc::PcConfig config;
    config.lpt1 = c.lpt1;
    config.lpt2 = c.lpt2;
    pc::Pc pc(config, {});
    EXPECT_EQ(pc.lpt_base_address(1), c.lpt1);
    EXPECT_EQ(pc.lpt_base_address(2), c.lpt2);
    for (const std::uint16_t base : {c.lpt1, c.lpt2}) {
        if (base == 0) {
            continue;
        }
        EXPECT_EQ(pc.in8(base), 0x80) << "the middle level at power-on";
        pc.write_lpt_data(base, static_cast<std::uint8_t>(base & 0xFF));
        EXPECT_EQ(pc.in8(base), base & 0xFF);
    }
    if (c.lpt1 != 0 && c.lpt2 != 0) {
        EXPECT_EQ(pc.in8(c.lpt1), c.lpt1 & 0xFF) << "the two ports are separate";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelPorts,
                         ::testing::Values(LptCase{0x378, 0x278}, LptCase{0x3BC, 0},
                                           LptCase{0, 0x278}, LptCase{0, 0}));

// write_lpt_data goes straight to a parallel port's data register when no trace is on, and
// through out8 with one; both must reach the device that the decode gives the address to.
struct LptWriteCase {
    const char* what;
    std::uint16_t lpt1;
    std::uint16_t lpt2;
    std::uint16_t port;  // written
};

const LptWriteCase lpt_write_cases[] = {
    {"the first port's DAC", 0x378, 0x278, 0x378},
    {"the second port's DAC", 0x378, 0x278, 0x278},
    {"two ports at one address: the first has it", 0x278, 0x278, 0x278},
    {"the keyboard's 60h is read only: written, it is the port's", 0x60, 0, 0x60},
    {"port 61h stays the speaker's", 0x61, 0x378, 0x61},
    {"21h stays the interrupt mask", 0x21, 0x378, 0x21},
    {"an address without a port", 0x378, 0, 0x3BC},
    {"address 0: no port, nothing sent", 0, 0x278, 0},
};

struct LptWriteSeen {
    std::vector<std::int16_t> samples;
    std::vector<int> reads;  // the written port, 61h and 21h after each write
};

struct Samples final : pc::SoundSink {
    std::vector<std::int16_t> samples;
    void sound_block(std::span<const std::int16_t> block) override {
        samples.insert(samples.end(), block.begin(), block.end());
    }
};

LptWriteSeen write_lpt(const LptWriteCase& c, bool traced) {
    TraceRecorder trace;
    Samples sound;
    pc::PcConfig config;
    config.lpt1 = c.lpt1;
    config.lpt2 = c.lpt2;
    pc::PcSinks sinks;
    sinks.sound = &sound;
    sinks.trace = traced ? &trace : nullptr;
    pc::Pc pc(config, sinks);
    LptWriteSeen seen;
    for (const std::uint8_t value : {0x80, 0xF0, 0x10, 0xB8, 0x01, 0x80}) {
        pc.write_lpt_data(c.port, value);
        seen.reads.push_back(c.port == 0 ? -1 : pc.in8(c.port));
        seen.reads.push_back(pc.in8(0x61));
        seen.reads.push_back(pc.in8(0x21));
        pc.idle_until(pc.now() + 2'000'000'000);  // 2 ms
    }
    pc.flush_sound();
    seen.samples = std::move(sound.samples);
    return seen;
}

TEST(ParallelPortData, TheDirectWriteReachesWhatThePortWriteReaches) {
    for (const LptWriteCase& c : lpt_write_cases) {
        SCOPED_TRACE(c.what);
        const LptWriteSeen general = write_lpt(c, true);
        const LptWriteSeen direct = write_lpt(c, false);
        EXPECT_EQ(direct.reads, general.reads);
        ASSERT_GT(general.samples.size(), 500u);
        EXPECT_TRUE(direct.samples == general.samples) << "the sound differs";
    }
}

// The player's DAC writes beside a timer interrupt whose routine writes the DAC too (every
// 13 clocks: some are due as a write begins, some come in its bus cycle) and the speaker's
// reloads, whose counts end between writes: the direct write takes each in the order that the
// port write does.
std::vector<std::int16_t> dac_beside_interrupts_and_speaker(bool traced) {
    static std::uint8_t routine_level = 0;
    routine_level = 0;
    TraceRecorder trace;
    Samples sound;
    pc::PcConfig config;
    config.stop_after_frame = 2;
    pc::PcSinks sinks;
    sinks.sound = &sound;
    sinks.trace = traced ? &trace : nullptr;
    pc::Pc pc(config, sinks);
    try {
        pc.set_vector(machine::timer_interrupt_vector, [](machine::Machine& m) {
            routine_level = static_cast<std::uint8_t>(routine_level + 53);
            m.write_lpt_data(0x378, routine_level);
            m.end_of_interrupt();
        });
        pc.set_timer0_divisor(13);
        pc.write_speaker_control(0x03);
        for (int i = 0;; ++i) {
            pc.write_lpt_data(0x378, static_cast<std::uint8_t>(i * 29));
            if (i % 5 == 0) {
                pc.set_timer2_count(static_cast<std::uint16_t>(i % 40));
            }
            for (int k = 0; k < i % 3; ++k) {
                pc.in8(0x80);
            }
        }
    } catch (const pc::PowerOff&) {
    }
    pc.flush_sound();
    return std::move(sound.samples);
}

TEST(ParallelPortData, TheDirectWriteTakesWhatIsDueInTheOrderOfThePortWrite) {
    const auto general = dac_beside_interrupts_and_speaker(true);
    ASSERT_GT(general.size(), 1000u);
    EXPECT_GT(*std::max_element(general.begin(), general.end()), 1000) << "heard";
    EXPECT_TRUE(dac_beside_interrupts_and_speaker(false) == general) << "the sound differs";
}

// A parallel port set where a chip already answers shares its addresses: the chip keeps
// what it has, and the port gets what the chip leaves (the keyboard's 60h is read only).
TEST(PortDecode, TheFirstClaimantOwnsAPort) {
    using pc::PortAccess;
    using pc::PortOwner;
    const pc::PortDecode decode(0x60, 0x3D4);
    struct Case {
        std::uint16_t port;
        PortAccess access;
        PortOwner owner;
    };
    const Case cases[] = {
        {0x60, PortAccess::read, PortOwner::keyboard_data},
        {0x60, PortAccess::write, PortOwner::lpt1},
        {0x61, PortAccess::write, PortOwner::speaker},
        {0x62, PortAccess::read, PortOwner::lpt1},
        {0x3D4, PortAccess::write, PortOwner::vga},
        {0x3D6, PortAccess::read, PortOwner::lpt2},
        {0x3DA, PortAccess::read, PortOwner::vga_input_status},
        {0x3DA, PortAccess::write, PortOwner::vga},
        {0x21, PortAccess::write, PortOwner::pic_data},
        {0x43, PortAccess::read, PortOwner::timer},
        {0x64, PortAccess::write, PortOwner::none},
        {0x378, PortAccess::write, PortOwner::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode.owner(c.port, c.access), c.owner) << std::hex << c.port;
    }
}

TEST(PowerOnPorts, ValuesThatProgramsSaveAndRestore) {
    pc::Pc pc({}, {});
    EXPECT_EQ(pc.read_interrupt_mask(), 0xB8);
    EXPECT_EQ(pc.read_speaker_control(), 0x30);
    pc.write_speaker_control(0x33);
    EXPECT_EQ(pc.read_speaker_control(), 0x33);
    pc.write_interrupt_mask(0xFE);
    EXPECT_EQ(pc.read_interrupt_mask(), 0xFE);
    EXPECT_EQ(pc.in8(0x2F8), 0xFF) << "nothing at the serial port";
    EXPECT_EQ(pc.read_keyboard_data(), 0);
    EXPECT_EQ(pc.get_vector(0x08), &pc::bios::timer_interrupt);
    EXPECT_EQ(pc.get_vector(0x09), &pc::bios::keyboard_interrupt);
    EXPECT_EQ(pc.read_word(0x40, pc::bios::keyboard_head),
              pc.read_word(0x40, pc::bios::keyboard_tail));
}

TEST(PowerOnPorts, MemoryStartsZeroedAndWrapsAtOneMebibyte) {
    pc::Pc pc({}, {});
    EXPECT_EQ(pc.read_byte(0x4000, 0x1234), 0);
    pc.write_byte(0xFFFF, 0x0010, 0x5A);  // linear 0x100000 wraps to 0
    EXPECT_EQ(pc.read_byte(0x0000, 0x0000), 0x5A);
    pc.write_byte(0x1234, 0x0005, 0xA5);
    EXPECT_EQ(pc.read_byte(0x1000, 0x2345), 0xA5) << "the same linear address";
    EXPECT_EQ(pc.program_segment(), 0x0A00);
}

// The machine interface loads a byte below the video window itself while no call has work
// on entry, and asks the PC otherwise: both ways give the same byte, about the window's
// edges and the wrap at 1 MiB.
TEST(PowerOnPorts, AMemoryReadGivesTheSameByteEitherWay) {
    struct Case {
        std::uint16_t segment;
        std::uint16_t offset;
        const char* why;
    };
    const Case cases[] = {
        {0x0000, 0x0000, "the first byte"},
        {0x9000, 0xFFFF, "the last byte below the window"},
        {0x9FFF, 0x0010, "the window's first byte: the graphics window, unmapped in text mode"},
        {0xB800, 0x0001, "text memory"},
        {0xBFFF, 0x000F, "the window's last byte"},
        {0xC000, 0x0000, "just above the window"},
        {0xFFFF, 0x000F, "the last byte of the mebibyte"},
        {0xFFFF, 0x0010, "wraps to the first byte"},
        {0xFFFF, 0xFFFF, "wraps to 0xFFEF"},
    };
    pc::Pc pc({}, {});
    std::uint8_t value = 0x11;
    for (const Case& c : cases) {
        pc.write_byte(c.segment, c.offset, value);
        value = static_cast<std::uint8_t>(value + 0x22);
    }
    std::vector<std::uint8_t> direct;
    for (const Case& c : cases) {
        direct.push_back(pc.read_byte(c.segment, c.offset));
    }
    // A timer request that the processor does not take yet gives every call work on entry.
    pc.disable_interrupts();
    const pc::Time rise = pc::timer_ticks_to_time(65'537);
    while (pc.now() <= rise) {
        pc.in_vertical_retrace();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(pc.read_byte(cases[i].segment, cases[i].offset), direct[i]) << cases[i].why;
    }
    EXPECT_EQ(direct[0], direct[7]) << "the same linear address";
    EXPECT_EQ(direct[2], 0xFF) << "the graphics window reads as nothing there";
    pc.enable_interrupts();
    EXPECT_EQ(pc.read_byte(0x40, pc::bios::timer_count), 1) << "the request was waiting";
}

TEST(Idle, TheClockRunsOnWithInterruptsAndFramesAndStopsAtPowerOff) {
    FrameRecorder frames;
    pc::PcConfig config;
    config.stop_after_frame = 70;
    pc::PcSinks sinks;
    sinks.frames = &frames;
    pc::Pc pc(config, sinks);
    pc.idle_until(retrace_time(36));
    EXPECT_EQ(pc.now(), retrace_time(36));
    EXPECT_EQ(pc.frame_number(), 36u);
    EXPECT_EQ(frames.numbers().size(), 36u);
    EXPECT_EQ(pc.read_word(0x40, pc::bios::timer_count), 9) << "0.5 s at 18.2 Hz";
    pc.idle_until(retrace_time(1000));
    EXPECT_EQ(pc.now(), retrace_time(71)) << "switched off, without an exception";
    EXPECT_THROW(pc.in8(0x80), pc::PowerOff);
}

}  // namespace
}  // namespace pelomar::test
