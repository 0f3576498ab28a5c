// A tracker's module made into one the player plays: the loop unrolled for the note's length
// and heard so, the volume baked, and each loss listed where it lies.

#include "content/music/module_import.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/formats/content_error.h"
#include "content/music/module_render.h"
#include "content/music/period_table.h"

namespace pelomar::content {
namespace {

constexpr std::uint16_t c2 = 214 * 2;  // C-2's period, 428

// One pattern: sample 1 (a 100-byte attack, then a looped 100-byte square wave, at volume 32)
// struck at row 0 and again at row 32 of channel 1; cells that lose something elsewhere.
Module tracker_module() {
    Module m;
    m.title = "loop";
    m.layout = ModuleLayout::mk;
    m.samples.resize(31);
    SampleRecord& s = m.samples[0];
    s.name = "square";
    for (int i = 0; i < 100; ++i) {
        s.data.push_back(static_cast<std::int8_t>(100 - i));
    }
    for (int i = 0; i < 100; ++i) {
        s.data.push_back(static_cast<std::int8_t>(i % 20 < 10 ? 60 : -60));
    }
    s.volume = 32;
    s.finetune = 3;
    s.repeat_start = 50;  // words: bytes 100 to 199
    s.repeat_length = 50;
    m.order = {0};
    m.patterns.resize(1);
    PatternRows& p = m.patterns[0];
    p[0][0] = {1, c2, 0xF, 0x06};
    p[32][0] = {1, c2, 0, 0};
    p[4][1] = {0, 0, 0x4, 0x37};   // vibrato
    p[8][2] = {1, 430, 0, 0};      // a period between the player's C-2 and C#2
    p[9][3] = {0, 0, 0xF, 0x7D};   // a tempo
    p[12][3] = {0, 0, 0xE, 0xD3};  // note delay
    return m;
}

TEST(ModuleImport, LoopUnrolledForItsLongestNoteAndHeardSo) {
    const Module original = tracker_module();
    const std::vector<std::uint8_t> file = write_module(original);
    const ImportedModule imported = import_module(file);
    const SampleRecord& s = imported.module.samples[0];

    // 32 rows at speed 6 last about 3.84 s; at C-2 that is about 31,400 bytes.
    EXPECT_GE(s.data.size(), 31'000u);
    EXPECT_LE(s.data.size(), static_cast<std::size_t>(max_sample_bytes));
    EXPECT_EQ(s.repeat_length, 1) << "no loop left for the player to ignore";
    EXPECT_EQ(s.volume, 64);
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        const std::int8_t want = i < 100 ? static_cast<std::int8_t>((100 - static_cast<int>(i)) / 2)
                                         : static_cast<std::int8_t>(i % 20 < 10 ? 30 : -30);
        ASSERT_EQ(s.data[i], want) << "byte " << i << ": the loop repeated at half volume";
    }

    // Channel 1 alone from 0.5 s to 3.5 s: the original is silent after its 200 bytes, the
    // imported one plays the loop, a quarter of +-30 about the middle as the DAC sums it.
    const std::uint64_t interrupts = 36'000;
    const std::vector<std::uint8_t> before = render_module(file, interrupts, 0x1);
    const std::vector<std::uint8_t> after =
        render_module(write_module(imported.module), interrupts, 0x1);
    ASSERT_EQ(after.size(), interrupts);
    const auto window = [](const std::vector<std::uint8_t>& levels) {
        return std::minmax_element(levels.begin() + 5'000, levels.begin() + 35'000);
    };
    const auto [quiet_low, quiet_high] = window(before);
    EXPECT_EQ(*quiet_low, *quiet_high) << "the original's note ends with its 200 bytes";
    const auto [low, high] = window(after);
    EXPECT_NEAR(*high - *low, 15, 2) << "the loop's square wave, held to the next note";
}

// Only the patterns the song plays are kept, numbered as they first play.
TEST(ModuleImport, PatternsThatTheSongPlaysRenumbered) {
    Module m = tracker_module();
    m.patterns.resize(3);
    m.patterns[2][0][0] = {1, c2, 0xF, 0x03};
    m.order = {2, 0, 1};
    std::vector<std::uint8_t> bytes = write_module(m);
    bytes[950] = 2;  // the song length: pattern 1 is laid out but never played
    const ImportedModule imported = import_module(bytes);
    EXPECT_EQ(imported.module.order, (std::vector<std::uint8_t>{0, 1}));
    ASSERT_EQ(imported.module.patterns.size(), 2u);
    EXPECT_EQ(imported.module.patterns[0][0][0].parameter, 0x03) << "pattern 2 is now 0";
    EXPECT_NO_THROW(write_module(imported.module));
}

TEST(ModuleImport, EachLossIsListedWhereItLies) {
    const ImportedModule imported = import_module(write_module(tracker_module()));
    const char* const expected[] = {
        "pattern 0 row 4 channel 2: 437 (vibrato) dropped",
        "pattern 0 row 8 channel 3: period 430 played as C-2",
        "pattern 0 row 9 channel 4: F7D dropped (a tempo",
        "pattern 0 row 12 channel 4: ED3 (note delay) dropped",
        "sample 1: finetune 3 dropped",
        // Channel 3's note of row 8 holds to the song's end, 56 rows: longer than 65,534 bytes.
        "sample 1: its longest note wants 68,",
    };
    for (const char* loss : expected) {
        EXPECT_NE(std::find_if(imported.losses.begin(), imported.losses.end(),
                               [&](const std::string& l) { return l.find(loss) == 0; }),
                  imported.losses.end())
            << loss;
    }
    EXPECT_EQ(imported.losses.size(), std::size(expected))
        << testing::PrintToString(imported.losses);
    const PatternRows& p = imported.module.patterns[0];
    EXPECT_EQ(p[0][0].effect, 0xF) << "a speed stays";
    EXPECT_EQ(p[8][2].period, note_periods[reference_note]);
    EXPECT_EQ(p[4][1].effect, 0);

    // A 15-sample module without a speed, naming a sample past its records.
    Module old = tracker_module();
    old.layout = ModuleLayout::fifteen;
    old.samples.resize(15);
    old.patterns[0][0][0] = {1, c2, 0, 0};
    old.patterns[0][20][1] = {0, c2, 0, 0};
    std::vector<std::uint8_t> bytes = write_module(old);
    bytes[600 + (20 * 4 + 1) * 4] |= 0x10;  // row 20, channel 2: sample 16, in the high nibble
    const ImportedModule fixed = import_module(bytes);
    EXPECT_NE(std::find(fixed.losses.begin(), fixed.losses.end(),
                        "pattern 0 row 20 channel 2: sample 16 does not exist in this layout; "
                        "the cell names none"),
              fixed.losses.end());
    EXPECT_EQ(fixed.module.patterns[0][20][1].sample, 0);
    const Cell& start = fixed.module.patterns[0][0][0];
    EXPECT_EQ(start.effect, 0xF) << "the tracker's starting speed, in the first cell without "
                                    "an effect";
    EXPECT_EQ(start.parameter, 6);

    // A note struck at volume 16 plays from a copy of its sample at that volume, in the first
    // free record; one at the sample's own volume needs none.
    Module loud = tracker_module();
    loud.patterns[0][40][0] = {1, c2, 0xC, 16};
    loud.patterns[0][48][0] = {1, c2, 0xC, 32};
    const ImportedModule copied = import_module(write_module(loud));
    EXPECT_EQ(copied.module.patterns[0][40][0].sample, 2);
    EXPECT_EQ(copied.module.patterns[0][40][0].effect, 0) << "the volume is in the copy";
    EXPECT_EQ(copied.module.patterns[0][48][0].sample, 1);
    const std::vector<std::int8_t>& once = copied.module.samples[0].data;
    const std::vector<std::int8_t>& quiet = copied.module.samples[1].data;
    ASSERT_EQ(quiet.size(), once.size());
    for (std::size_t i = 0; i < quiet.size(); i += 97) {
        EXPECT_EQ(quiet[i], once[i] * 16 / 32) << i;
    }

    // Cells naming an empty sample: a note of it is silence, a cell without a note names none.
    Module empty = tracker_module();
    empty.patterns[0][44][2] = {5, c2, 0, 0};
    empty.patterns[0][46][2] = {6, 0, 0, 0};
    const ImportedModule quietened = import_module(write_module(empty));
    const Cell& note = quietened.module.patterns[0][44][2];
    ASSERT_NE(note.sample, 0);
    EXPECT_EQ(quietened.module.samples[note.sample - 1].data, std::vector<std::int8_t>(2, 0));
    EXPECT_EQ(quietened.module.patterns[0][46][2].sample, 0);

    // Volume 0 and a note cut within a note are written out as notes of that silence.
    Module cut = tracker_module();
    cut.patterns[0][20][0] = {0, 0, 0xC, 0x00};
    cut.patterns[0][40][0] = {0, 0, 0xE, 0xC2};
    const ImportedModule written = import_module(write_module(cut));
    for (const int row : {20, 40}) {
        const Cell& c = written.module.patterns[0][row][0];
        ASSERT_NE(c.sample, 0) << row;
        EXPECT_NE(c.period, 0) << row;
        EXPECT_EQ(written.module.samples[c.sample - 1].data, std::vector<std::int8_t>(2, 0)) << row;
    }
    EXPECT_THROW(import_module(std::vector<std::uint8_t>(700, 0)), ContentError)
        << "a file that ends within its patterns";
}

}  // namespace
}  // namespace pelomar::content
