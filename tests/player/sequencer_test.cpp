#include "player/sequencer.h"

#include <gtest/gtest.h>

#include <vector>

#include "player/timer_routine.h"
#include "tests/player/player_fixture.h"

namespace pelomar::test {
namespace {

struct Row {
    int pattern, row;
    bool operator==(const Row&) const = default;
};

class Sequencer : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        m.logging = false;
    }

    // Installs the player for the loaded module; interrupts then go to its routine.
    void install() { player::install_player(m); }
    void tick() { m.get_vector(machine::timer_interrupt_vector)(m); }
    // Runs row steps directly and gives, for each, the pattern and row it processed.
    Row step_row(std::uint16_t multiplier = 20) {
        player::process_row(m, multiplier);
        const int at = static_cast<std::uint16_t>(sequencer().row_pointer - 16);
        return {at / 1024, (at % 1024) / 16};
    }
    // The pattern of each of `count` patterns played, taken at their first row.
    std::vector<int> patterns_played(int count) {
        std::vector<int> patterns;
        while (static_cast<int>(patterns.size()) < count) {
            const Row r = step_row();
            if (r.row == 0) {
                patterns.push_back(r.pattern);
            }
        }
        return patterns;
    }
};

// After installation the first interrupt plays the held bytes, then starts order position 1
// at row 0.
TEST_F(Sequencer, FirstInterruptStartsTheSong) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.song(2, {1, 0}).cell(1, 0, 0, 1, 428).sample(1, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    load(module);
    install();
    m.logging = true;
    tick();
    // All four channels held the byte at 0x7000:0, the first sample's first byte.
    EXPECT_EQ(write_lines(m.log).front(), "out 378 " + hex2(0x90));
    EXPECT_EQ(sequencer().order_position, 2);
    EXPECT_EQ(sequencer().row_counter, 1);
    EXPECT_EQ(sequencer().row_pointer, 1024 + 16);
    EXPECT_EQ(sequencer().row_countdown, 1200);
    EXPECT_EQ(channel(0).remaining, 6);
    EXPECT_EQ(channel(0).step, 209);
}

// Song length 3 with orders 0, 2, 1 plays those three forever, whatever the other entries.
TEST_F(Sequencer, OrderWrapsAtTheSongLength) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.song(3, {0, 2, 1, 3, 3, 3});
    load(module);
    install();
    EXPECT_EQ(patterns_played(7), (std::vector<int>{0, 2, 1, 0, 2, 1, 0}));
}

TEST_F(Sequencer, SongLengthsOutsideTheTable) {
    // 0 behaves like 1.
    ModuleBuilder none = ModuleBuilder::with_31_samples();
    none.song(0, {2, 1, 0});
    load(none);
    install();
    EXPECT_EQ(patterns_played(3), (std::vector<int>{2, 2, 2}));

    // Above 128 the 128 entries are played, then the song repeats.
    ModuleBuilder long_song = ModuleBuilder::with_31_samples();
    long_song.song(200, {}).order(0, 1).order(127, 2);
    load(long_song);
    install();
    const std::vector<int> played = patterns_played(130);
    EXPECT_EQ(played[0], 1);
    EXPECT_EQ(played[127], 2);
    EXPECT_EQ(played[128], 1);
    EXPECT_EQ(sequencer().order_position, 3);
}

struct BreakCase {
    const char* why;
    int row_with_break;
    int channel;
    std::vector<Row> rows;  // the rows processed from the break row on
};

TEST_F(Sequencer, PatternBreak) {
    const BreakCase cases[] = {
        {"below row 63: row 0 of the next order position", 10, 2, {{0, 10}, {1, 0}, {1, 1}}},
        {"in row 63: the next order position is skipped", 63, 0, {{0, 63}, {2, 0}, {2, 1}}},
        {"in row 0", 0, 3, {{0, 0}, {1, 0}}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        ModuleBuilder module = ModuleBuilder::with_31_samples();
        module.song(4, {0, 1, 2, 3})
            .cell(0, static_cast<std::uint8_t>(c.row_with_break),
                  static_cast<std::uint8_t>(c.channel), 0, 0, 0xD,
                  0x20);  // the parameter is ignored
        load(module);
        install();
        for (int r = 0; r < c.row_with_break; ++r) {
            step_row();
        }
        for (const Row& expected : c.rows) {
            const Row got = step_row();
            EXPECT_EQ(got.pattern, expected.pattern);
            EXPECT_EQ(got.row, expected.row);
        }
    }
}

// The row that holds the break plays its full length before the next pattern starts.
TEST_F(Sequencer, BreakRowPlaysItsFullLength) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.song(2, {0, 1}).cell(0, 0, 1, 0, 0, 0xD, 0).cell(1, 0, 0, 1, 428);
    module.sample(1, std::vector<std::uint8_t>(100, 0x10));
    load(module);
    install();
    tick();  // row 0 of pattern 0, with the break
    for (int i = 0; i < 1199; ++i) {
        tick();
    }
    EXPECT_EQ(channel(0).remaining, 0);
    tick();  // row 0 of pattern 1
    EXPECT_EQ(sequencer().row_pointer, 1024 + 16);
    EXPECT_EQ(channel(0).remaining, 100);
}

struct SpeedCase {
    std::uint8_t parameter;
    std::uint16_t dac, speaker;  // row length in interrupts; 0 stands for 65,536
};

TEST_F(Sequencer, RowLengthEffect) {
    const SpeedCase cases[] = {
        {0x03, 600, 720},   {0x06, 1200, 1440}, {0x01, 200, 240},
        {0x19, 5000, 6000}, {0x1A, 80, 96},  // 260 mod 256 = 4
        {0xFF, 4920, 5904},                  // 2550 mod 256 = 246
        {0x00, 0, 0},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "F" << std::hex << int(c.parameter));
        for (const bool speaker : {false, true}) {
            SetUp();
            ModuleBuilder module = ModuleBuilder::with_31_samples();
            module.cell(0, 1, 2, 0, 0, 0xF, c.parameter);
            load(module);
            install();
            step_row(speaker ? 24 : 20);
            step_row(speaker ? 24 : 20);
            const std::uint16_t expected = speaker ? c.speaker : c.dac;
            EXPECT_EQ(sequencer().row_length, expected);
            // The row that sets it already has the new length.
            EXPECT_EQ(sequencer().row_countdown, expected);
        }
    }
}

// Row length 0 makes a row of 65,536 interrupts.
TEST_F(Sequencer, RowLengthZeroLasts65536Interrupts) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.cell(0, 0, 0, 0, 0, 0xF, 0x00);
    load(module);
    install();
    tick();
    ASSERT_EQ(sequencer().row_counter, 1);
    for (int i = 0; i < 65'535; ++i) {
        tick();
    }
    EXPECT_EQ(sequencer().row_counter, 1);
    tick();
    EXPECT_EQ(sequencer().row_counter, 2);
}

// When several channels hold F in one row, the last in channel order wins.
TEST_F(Sequencer, HigherChannelsRowLengthWins) {
    const struct {
        std::uint8_t first, second;
        std::uint16_t expected;
    } cases[] = {{0x03, 0x06, 1200}, {0x06, 0x03, 600}};
    for (const auto& c : cases) {
        SetUp();
        ModuleBuilder module = ModuleBuilder::with_31_samples();
        module.cell(0, 0, 1, 0, 0, 0xF, c.first).cell(0, 0, 3, 0, 0, 0xF, c.second);
        load(module);
        install();
        step_row();
        EXPECT_EQ(sequencer().row_length, c.expected);
    }
}

TEST_F(Sequencer, NotesAndSampleNumbers) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    for (int k = 1; k <= 31; ++k) {
        module.sample_words(k, static_cast<std::uint16_t>(10 * k));
    }
    module
        .cell(0, 0, 0, 17, 856)  // sample 17 plays row 17
        .cell(0, 0, 1, 1, 428)   // sample 1 plays row 1
        .cell(0, 0, 2, 5, 0)     // a sample without a note: only the number changes
        .cell(0, 1, 2, 0, 214)   // a note without a sample plays the last one named
        .cell(0, 2, 0, 0, 856);  // ... from its first byte again
    load(module);
    install();
    channel(2) = {{0x7000, 0x0123}, 50, 300, 7, 9};
    step_row();
    EXPECT_EQ(channel(0).position.offset, row(17).offset);
    EXPECT_EQ(channel(0).remaining, 340);
    EXPECT_EQ(channel(0).step, 104);
    EXPECT_EQ(channel(0).last_sample, 17);
    EXPECT_EQ(channel(1).position.offset, 0);
    EXPECT_EQ(channel(1).remaining, 20);
    EXPECT_EQ(channel(2), (player::ChannelState{{0x7000, 0x0123}, 50, 300, 7, 5}));

    step_row();
    EXPECT_EQ(channel(2).position.offset, row(5).offset);
    EXPECT_EQ(channel(2).step, 418);
    EXPECT_EQ(channel(2).fraction, 0);

    channel(0).position.offset = 0x4444;
    channel(0).fraction = 99;
    step_row();
    EXPECT_EQ(channel(0).position.offset, row(17).offset);
    EXPECT_EQ(channel(0).remaining, 340);
    EXPECT_EQ(channel(0).fraction, 0);
}

// A note whose sample row holds nothing, or whose number has no row, holds the silent byte.
TEST_F(Sequencer, NotesWithoutASamplePlayNothing) {
    const struct {
        const char* why;
        std::uint8_t sample;
    } cases[] = {
        {"a row no module wrote", 3}, {"sample number 32", 32}, {"sample number 255", 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        ModuleBuilder module = ModuleBuilder::with_31_samples();
        module.sample_words(1, 100, 0x30).cell(0, 0, 0, c.sample, 428);
        load(module);
        install();
        step_row();
        EXPECT_EQ(channel(0).last_sample, c.sample);
        EXPECT_EQ(channel(0).position.bank, player::silent_byte_bank);
        EXPECT_EQ(channel(0).position.offset, player::silent_byte_offset);
        EXPECT_EQ(channel(0).remaining, 0);
        // Channels 1..3 hold sample 1's first byte (0x30 + 0x80), channel 0 silence.
        m.logging = true;
        tick();
        EXPECT_EQ(write_lines(m.log).front(), "out 378 " + hex2((3 * 0xB0 + 0x80) / 4));
    }
}

// An order entry naming a pattern that the loader left out plays as an empty pattern.
TEST_F(Sequencer, LeftOutPatternHoldsNothing) {
    ModuleBuilder module = ModuleBuilder::with_31_samples();
    module.song(2, {64, 0}).sample_words(1, 100);
    module.cell(0, 0, 0, 1, 428).cell(64, 0, 0, 1, 428).cell(64, 5, 0, 0, 0, 0xD, 0);
    load(module);
    install();
    for (int r = 0; r < 64; ++r) {
        const Row got = step_row();
        ASSERT_EQ(got.row, r);
        EXPECT_EQ(channel(0).remaining, 0);
    }
    EXPECT_EQ(step_row(), (Row{0, 0}));
    EXPECT_EQ(channel(0).remaining, 200);
}

// Installation restarts the song and the channels' counts; the row length, a pending break,
// the row pointer and each channel's sample, step, fraction and position carry over from
// the previous scene.
TEST_F(Sequencer, StateCarriesOverBetweenScenes) {
    ModuleBuilder first = ModuleBuilder::with_31_samples();
    first.song(1, {0})
        .sample_words(1, 1000)
        .cell(0, 0, 3, 1, 428, 0xF, 3)
        .cell(0, 1, 0, 0, 0, 0xD, 0);
    load(first);
    install();
    tick();  // row 0: F03, a note on channel 3
    for (int i = 0; i < 600; ++i) {
        tick();  // the last one processes row 1, with the break
    }
    ASSERT_TRUE(sequencer().break_pending);
    player::remove_player(m);
    const player::ChannelState playing = channel(3);

    ModuleBuilder second = ModuleBuilder::with_31_samples();
    second.song(3, {1, 2, 0});
    load(second);
    install();
    EXPECT_EQ(sequencer().row_length, 600);
    EXPECT_EQ(channel(3).remaining, 0);
    EXPECT_EQ(channel(3).position.offset, playing.position.offset);
    EXPECT_EQ(channel(3).step, playing.step);
    EXPECT_EQ(channel(3).fraction, playing.fraction);
    tick();
    // The pending break skips order position 1.
    EXPECT_EQ(sequencer().row_pointer, 2 * 1024 + 16);
    EXPECT_EQ(sequencer().order_position, 3);
    EXPECT_FALSE(sequencer().break_pending);
    EXPECT_EQ(sequencer().row_countdown, 600);
}

}  // namespace
}  // namespace pelomar::test
