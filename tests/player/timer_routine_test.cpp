#include "player/timer_routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/player_fixture.h"

namespace pelomar::test {
namespace {

class Mixer : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        sequencer().row_countdown = 1000;  // no row step in these tests
        for (int c = 0; c < 4; ++c) {
            channel(c) = {{0x8000, static_cast<std::uint16_t>(0x100 * c)}, 0, 0, 0, 1};
            m.write_byte(0x8000, static_cast<std::uint16_t>(0x100 * c), 0x80);
        }
    }
    // Channel c plays `bytes` from bank 0x7000, offset 0x1000 × c.
    void play(int c, const std::vector<std::uint8_t>& bytes, std::uint16_t step) {
        const auto offset = static_cast<std::uint16_t>(0x1000 * c);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            m.write_byte(0x7000, static_cast<std::uint16_t>(offset + i), bytes[i]);
        }
        channel(c) = {{0x7000, offset}, static_cast<std::uint16_t>(bytes.size()), step, 0, 1};
    }
    void tick_dac() { player::player_tick<player::LptDac>(m); }
    void tick_speaker() { player::player_tick<player::Speaker>(m); }
};

// Step 209: byte 0 on the first two interrupts, then bytes 1 and 2.
TEST_F(Mixer, AdvancesByItsFixedPointStep) {
    play(0, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 209);
    struct After {
        std::uint8_t dac;  // (byte + 3 × 0x80) ÷ 4
        std::uint16_t offset;
        std::uint8_t fraction;
    };
    const After expected[] = {
        {(0x10 + 0x180) / 4, 0, 209},
        {(0x10 + 0x180) / 4, 1, 162},
        {(0x20 + 0x180) / 4, 2, 115},
        {(0x30 + 0x180) / 4, 3, 68},
    };
    state().lpt_port = 0x378;
    for (const After& e : expected) {
        m.log.clear();
        tick_dac();
        EXPECT_EQ(write_lines(m.log)[0], "out 378 " + hex2(e.dac));
        EXPECT_EQ(channel(0).position.offset, e.offset);
        EXPECT_EQ(channel(0).fraction, e.fraction);
    }
    EXPECT_EQ(channel(0).remaining, 8 - 3);
}

// A channel moves only while 5 or more bytes remain: a sample of 4 bytes or fewer holds its
// first byte, and a longer one stops with 1 to 4 bytes left.
TEST_F(Mixer, ShortSamplesHoldTheirByte) {
    struct Case {
        std::uint16_t length, step;
        std::uint16_t offset_after, remaining_after;
    };
    const Case cases[] = {
        {1, 790, 0, 1}, {4, 790, 0, 4}, {5, 790, 3, 2},  // 3 bytes, then it holds
        {5, 256, 1, 4}, {9, 790, 6, 3}, {4, 256, 0, 4},
        {0, 790, 0, 0},  // an empty row: nothing to play
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " step " << c.step);
        SetUp();
        play(1, std::vector<std::uint8_t>(c.length, 0x90), c.step);
        for (int i = 0; i < 20; ++i) {
            tick_dac();
        }
        EXPECT_EQ(channel(1).position.offset, 0x1000 + c.offset_after);
        EXPECT_EQ(channel(1).remaining, c.remaining_after);
    }
}

struct SumCase {
    std::uint8_t bytes[4];
    const char* dac;    // the one write to the DAC's data register
    const char* count;  // the low byte of timer channel 2's count
};

TEST_F(Mixer, SendsTheScaledSum) {
    const SumCase cases[] = {
        {{0x80, 0x80, 0x80, 0x80}, "80", "40"},  // silence: the middle of both
        {{0xFF, 0xFF, 0xFF, 0xFF}, "ff", "7f"},
        {{0x00, 0x00, 0x00, 0x00}, "00", "00"},
        {{0xFF, 0x00, 0x00, 0x00}, "3f", "1f"},
        {{0x01, 0x02, 0x03, 0x05}, "02", "01"},  // remainders dropped
        {{0xFF, 0xFF, 0xFF, 0xFC}, "fe", "7f"},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.dac);
        for (int c_ = 0; c_ < 4; ++c_) {
            play(c_, {c.bytes[c_]}, 0);
        }
        state().lpt_port = 0x278;
        m.log.clear();
        tick_dac();
        EXPECT_EQ(write_lines(m.log),
                  (std::vector<std::string>{std::string("out 278 ") + c.dac, "out 20 20"}));
        m.log.clear();
        tick_speaker();
        EXPECT_EQ(write_lines(m.log),
                  (std::vector<std::string>{"out 43 b0", std::string("out 42 ") + c.count,
                                            "out 42 00", "out 20 20"}));
    }
}

// With no port at the chosen address, the DAC routine writes nothing but the acknowledgement.
TEST_F(Mixer, AbsentPortGetsNothing) {
    state().lpt_port = 0;
    tick_dac();
    EXPECT_EQ(write_lines(m.log), std::vector<std::string>{"out 20 20"});
}

// The row step runs when the countdown reaches 0, before the acknowledgement; a countdown
// that passes 0 wraps to 65,535.
TEST_F(Mixer, RowStepBeforeTheAcknowledgement) {
    load(ModuleBuilder::with_31_samples());
    sequencer() = player::SequencerState{};
    sequencer().row_length = 7;
    sequencer().row_countdown = 2;
    tick_dac();
    EXPECT_EQ(sequencer().row_countdown, 1);
    tick_dac();
    EXPECT_EQ(sequencer().row_countdown, 7);
    EXPECT_EQ(sequencer().row_counter, 1);
    EXPECT_EQ(write_lines(m.log).back(), "out 20 20");

    sequencer().row_countdown = 0;
    tick_dac();
    EXPECT_EQ(sequencer().row_countdown, 65'535);
    EXPECT_EQ(sequencer().row_counter, 1);
}

}  // namespace
}  // namespace pelomar::test
