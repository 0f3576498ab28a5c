// The 8254 timer's channel outputs, tick by tick.

#include <gtest/gtest.h>

#include <optional>

#include "pc/pc.h"
#include "pc/pit.h"

namespace pelomar::test {
namespace {

using pc::PitChannel;

// Control word for mode 0 with a two-byte count at tick `at`, the low byte at at + 1 and
// the high byte at at + 2.
PitChannel mode0_with_count(std::uint16_t count, std::uint64_t at) {
    PitChannel ch;
    ch.control(3, 0);
    ch.write(static_cast<std::uint8_t>(count & 0xFF), at + 1);
    ch.write(static_cast<std::uint8_t>(count >> 8), at + 2);
    return ch;
}

struct Mode0Case {
    std::uint16_t count;
    std::uint64_t clocks;  // from the count's last byte to the rising edge
};

class Mode0 : public ::testing::TestWithParam<Mode0Case> {};

TEST_P(Mode0, OutputRisesCountPlusOneClocksAfterTheCountWasWritten) {
    const Mode0Case c = GetParam();
    const PitChannel ch = mode0_with_count(c.count, 100);
    const std::uint64_t written = 102;
    EXPECT_FALSE(ch.output(written));
    EXPECT_FALSE(ch.output(written + c.clocks - 1));
    EXPECT_TRUE(ch.output(written + c.clocks));
    EXPECT_EQ(ch.next_change(written), std::optional<std::uint64_t>(written + c.clocks));
    EXPECT_EQ(ch.next_change(written + c.clocks), std::nullopt) << "stays high";
}

INSTANTIATE_TEST_SUITE_P(Counts, Mode0,
                         ::testing::Values(Mode0Case{1, 2},         // shortest pulse
                                           Mode0Case{40, 41},       // a mid-level sample
                                           Mode0Case{98, 99},       // a whole 99-clock period
                                           Mode0Case{0, 65'537}));  // 0 counts as 65,536

TEST(Mode0, ControlWordSetsTheOutputLowAtOnce) {
    PitChannel ch = mode0_with_count(5, 0);
    ASSERT_TRUE(ch.output(50));
    ch.control(3, 0);
    EXPECT_FALSE(ch.output(60));
    EXPECT_EQ(ch.next_change(60), std::nullopt) << "no count yet";
}

TEST(Mode0, NewControlWordCancelsTheEdgeStillToCome) {
    PitChannel ch = mode0_with_count(98, 0);  // edge due at tick 101
    ch.control(3, 0);
    ch.write(40, 100);
    EXPECT_EQ(ch.next_change(100), std::nullopt) << "waiting for the high byte";
    EXPECT_FALSE(ch.output(101));
    ch.write(0, 101);
    EXPECT_EQ(ch.next_change(101), std::optional<std::uint64_t>(142));
}

TEST(Mode0, LowByteStopsTheCountingUntilTheHighByte) {
    PitChannel ch = mode0_with_count(10, 0);
    ch.write(20, 5);  // low byte of a new count: counting stops
    EXPECT_EQ(ch.next_change(5), std::nullopt);
    EXPECT_FALSE(ch.output(30));
    ch.write(0, 50);
    EXPECT_EQ(ch.next_change(50), std::optional<std::uint64_t>(71));
}

TEST(Mode0, LowGateHoldsTheCount) {
    PitChannel ch;
    ch.set_gate(false, 0);
    ch.control(3, 0);
    ch.write(10, 1);
    ch.write(0, 2);
    EXPECT_EQ(ch.next_change(2), std::nullopt);
    ch.set_gate(true, 20);
    EXPECT_EQ(ch.next_change(20), std::optional<std::uint64_t>(30));
    // Four clocks in, the gate drops for 100 clocks: the edge moves by as much.
    ch.set_gate(false, 24);
    EXPECT_EQ(ch.next_change(24), std::nullopt);
    EXPECT_FALSE(ch.output(40));
    ch.set_gate(true, 124);
    EXPECT_EQ(ch.next_change(124), std::optional<std::uint64_t>(130));
}

TEST(Mode3, SquareWaveHighForTheLargerHalf) {
    PitChannel ch;
    ch.control(3, 3);
    ch.write(5, 1);
    ch.write(0, 2);  // loads at tick 3
    // High 3 clocks, low 2, rising every 5.
    const bool expected[] = {true, true, true, false, false, true, true, true, false, false};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ch.output(3 + i), expected[i]) << "tick " << 3 + i;
    }
    EXPECT_EQ(ch.next_change(3), std::optional<std::uint64_t>(6));
    EXPECT_EQ(ch.next_change(6), std::optional<std::uint64_t>(8));
    EXPECT_EQ(ch.next_rise(3), std::optional<std::uint64_t>(8));
    EXPECT_EQ(ch.next_rise(8), std::optional<std::uint64_t>(13));
}

TEST(Mode3, LowGateHoldsTheOutputHighAndRaisingItRestarts) {
    PitChannel ch;
    ch.control(3, 3);
    ch.write(10, 1);
    ch.write(0, 2);
    ch.set_gate(false, 9);
    EXPECT_TRUE(ch.output(9));
    EXPECT_EQ(ch.next_change(9), std::nullopt);
    ch.set_gate(true, 100);
    EXPECT_EQ(ch.next_rise(100), std::optional<std::uint64_t>(111));
}

TEST(Mode2, OneClockLowPulseBeforeEachReload) {
    PitChannel ch;
    ch.control(3, 2);
    ch.write(4, 1);
    ch.write(0, 2);  // loads at tick 3
    EXPECT_TRUE(ch.output(5));
    EXPECT_FALSE(ch.output(6));
    EXPECT_TRUE(ch.output(7));
    EXPECT_EQ(ch.next_rise(3), std::optional<std::uint64_t>(7));
}

TEST(Counter, LatchHoldsTheCountForBothBytes) {
    PitChannel ch = mode0_with_count(1000, 0);  // counts down from tick 3
    ch.latch(103);
    EXPECT_EQ(ch.read(200), 900 & 0xFF);
    EXPECT_EQ(ch.read(300), 900 >> 8);
    const std::uint8_t low = ch.read(303);
    const std::uint8_t high = ch.read(303);
    EXPECT_EQ(low | high << 8, 700) << "unlatched: the count now";
}

// The speaker's reload of channel 2 at once must leave just what its three writes leave, from
// any state: each field stored once, none forgotten.
TEST(Mode0, ReloadAtOnceLeavesTheStateOfItsThreeWrites) {
    struct Before {
        const char* what;
        void (*make)(PitChannel&);
    };
    const Before befores[] = {
        {"power-on", [](PitChannel&) {}},
        {"a mode 0 count that has run out", [](PitChannel& ch) { ch = mode0_with_count(3, 0); }},
        {"a mode 0 count still running", [](PitChannel& ch) { ch = mode0_with_count(900, 0); }},
        {"a mode 0 count held by a low gate",
         [](PitChannel& ch) {
             ch = mode0_with_count(900, 0);
             ch.set_gate(false, 40);
         }},
        {"a low gate after the count ran out",
         [](PitChannel& ch) {
             ch = mode0_with_count(3, 0);
             ch.set_gate(false, 40);
         }},
        {"a square wave sounding",
         [](PitChannel& ch) {
             ch.control(3, 3);
             ch.write(0x33, 0);
             ch.write(0x05, 1);
         }},
        {"a rate generator, period found",
         [](PitChannel& ch) {
             ch.control(3, 2);
             ch.write(7, 0);
             ch.write(0, 1);
             (void)ch.output(50);
         }},
        {"low byte only written, access 1",
         [](PitChannel& ch) {
             ch.control(1, 0);
             ch.write(0x44, 5);
         }},
        {"the first byte of a count waiting for the second",
         [](PitChannel& ch) {
             ch.control(3, 0);
             ch.write(0x44, 5);
         }},
        {"a latch pending, its low byte read",
         [](PitChannel& ch) {
             ch = mode0_with_count(900, 0);
             ch.latch(30);
             (void)ch.read(31);
         }},
    };
    for (const Before& before : befores) {
        for (const std::uint16_t count : {0, 1, 0x00FF, 0x0100, 99, 0xFFFF}) {
            SCOPED_TRACE(before.what);
            SCOPED_TRACE(count);
            PitChannel written;
            before.make(written);
            PitChannel at_once = written;
            const std::uint64_t now = 100;
            written.control(3, 0);
            written.write(static_cast<std::uint8_t>(count & 0xFF), now - 1);
            written.write(static_cast<std::uint8_t>(count >> 8), now);
            EXPECT_EQ(at_once.reload_mode0(count, now), now + 1 + (count == 0 ? 65'536 : count));
            EXPECT_TRUE(at_once == written);
        }
    }
}

// Port 61h bit 0 is channel 2's gate: with it clear, a count written stays where it is.
TEST(SpeakerGate, PortSixtyOneBitZeroGatesChannelTwo) {
    pc::Pc pc({}, {});
    const auto count_now = [&] {
        pc.out8(0x43, 0x80);  // latch channel 2
        const std::uint8_t low = pc.in8(0x42);
        return static_cast<std::uint16_t>(low | pc.in8(0x42) << 8);
    };
    pc.set_timer2_count(5000);
    for (int i = 0; i < 100; ++i) {
        pc.in8(0x80);
    }
    EXPECT_EQ(count_now(), 5000);
    pc.write_speaker_control(0x31);
    for (int i = 0; i < 100; ++i) {
        pc.in8(0x80);
    }
    const std::uint16_t counted = count_now();
    EXPECT_LT(counted, 5000 - 115);  // 100 µs and more at 1.19 clocks per µs
    EXPECT_GT(counted, 5000 - 130);
    EXPECT_EQ(pc.read_speaker_control(), 0x31) << "reads give the value written";
}

}  // namespace
}  // namespace pelomar::test
