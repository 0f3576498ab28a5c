#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/timer_routine.h"
#include "tests/player/player_fixture.h"

namespace pelomar::test {
namespace {

class Installation : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        load(ModuleBuilder::with_31_samples());
        m.set_vector(machine::timer_interrupt_vector, &bios_timer);
        m.log.clear();
    }
    static void bios_timer(machine::Machine&) {}
    static void other_timer(machine::Machine&) {}
    machine::InterruptRoutine vector() {
        m.logging = false;
        const machine::InterruptRoutine routine = m.get_vector(machine::timer_interrupt_vector);
        m.logging = true;
        return routine;
    }
};

// Port 61h is neither read nor written for the DAC; interrupts are off only around the
// timer's control word and divisor.
TEST_F(Installation, DacOrderOfWrites) {
    player::install_player(m);
    EXPECT_EQ(lines(m.log),
              (std::vector<std::string>{"get vector 08", "vector 08", "cli", "out 43 36",
                                        "out 40 77", "out 40 00", "sti"}));
    EXPECT_EQ(vector(), &player::player_tick<player::LptDac>);
    m.log.clear();
    player::remove_player(m);
    EXPECT_EQ(lines(m.log), (std::vector<std::string>{"cli", "out 43 36", "out 40 ff", "out 40 ff",
                                                      "sti", "vector 08"}));
    EXPECT_EQ(vector(), &bios_timer);
}

TEST_F(Installation, SpeakerOrderOfWrites) {
    use_speaker();
    m.speaker_control = 0x30;
    player::install_player(m);
    EXPECT_EQ(lines(m.log),
              (std::vector<std::string>{"get vector 08", "in 61", "out 61 33", "vector 08", "cli",
                                        "out 43 36", "out 40 63", "out 40 00", "sti"}));
    EXPECT_EQ(vector(), &player::player_tick<player::Speaker>);
    m.log.clear();
    player::remove_player(m);
    EXPECT_EQ(lines(m.log), (std::vector<std::string>{"cli", "out 43 36", "out 40 ff", "out 40 ff",
                                                      "sti", "vector 08", "out 61 30"}));
    EXPECT_EQ(vector(), &bios_timer);
}

// Each installation saves what it finds, so each removal restores what the last one found.
TEST_F(Installation, SavesAnewEachTime) {
    use_speaker();
    m.speaker_control = 0x30;
    player::install_player(m);
    player::remove_player(m);
    m.set_vector(machine::timer_interrupt_vector, &other_timer);
    m.speaker_control = 0x4C;
    player::install_player(m);
    EXPECT_EQ(m.speaker_control, 0x4F);
    player::remove_player(m);
    EXPECT_EQ(vector(), &other_timer);
    EXPECT_EQ(m.speaker_control, 0x4C);
}

// Installation resets only the song position and the channels' counts.
TEST_F(Installation, ResetsOnlyTheSongPosition) {
    player::SequencerState s{};
    s.row_length = 333;
    s.row_countdown = 17;
    s.row_counter = 12;
    s.order_position = 9;
    s.break_pending = true;
    s.row_pointer = 0x1230;
    sequencer() = s;
    const player::ChannelState playing{{0x8000, 0x4321}, 77, 500, 12, 21};
    for (int c = 0; c < 4; ++c) {
        channel(c) = playing;
    }
    player::install_player(m);

    s.row_countdown = 1;
    s.row_counter = 64;
    s.order_position = 1;
    EXPECT_EQ(sequencer(), s);
    player::ChannelState reset = playing;
    reset.remaining = 0;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(channel(c), reset);
    }
}

}  // namespace
}  // namespace pelomar::test
