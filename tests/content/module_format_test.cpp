#include "content/formats/module_format.h"

#include <gtest/gtest.h>

#include "content/formats/content_error.h"
#include "content_fixtures.h"

namespace pelomar::content {
namespace {

using testing::small_module;

struct LayoutCase {
    ModuleLayout layout;
    std::size_t header;
    const char* tag;  // at bytes 1080..1083, or nullptr
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << layout_name(c.layout);
}

class ModuleLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ModuleLayouts, WriteThenParseGivesTheModuleBack) {
    const LayoutCase& c = GetParam();
    Module m = small_module(c.layout, 3, {10, 0, 6});
    m.order = {2, 0, 1, 0};
    m.patterns[1][63][3] = Cell{3, 113, 0xD, 0};
    const std::vector<std::uint8_t> bytes = write_module(m);

    ASSERT_EQ(bytes.size(), c.header + 3 * 1024 + 16);
    if (c.tag != nullptr) {
        EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), c.tag);
    }
    const std::size_t song_at = 20 + 30 * record_count(c.layout);
    EXPECT_EQ(bytes[song_at], 4);      // song length
    EXPECT_EQ(bytes[song_at + 2], 2);  // first order entry

    const ParsedModule parsed = parse_module(bytes);
    EXPECT_TRUE(parsed.header_complete);
    EXPECT_EQ(parsed.module.layout, c.layout);
    EXPECT_EQ(parsed.module.title, "fixture");
    EXPECT_EQ(parsed.module.order, m.order);
    EXPECT_EQ(parsed.pattern_count, 3);
    EXPECT_EQ(parsed.patterns_present, 3);
    EXPECT_EQ(parsed.expected_size, bytes.size());
    ASSERT_EQ(parsed.module.samples.size(), m.samples.size());
    for (std::size_t k = 0; k < m.samples.size(); ++k) {
        EXPECT_EQ(parsed.module.samples[k].data, m.samples[k].data) << "sample " << k + 1;
        EXPECT_EQ(parsed.module.samples[k].name, m.samples[k].name);
    }
    const Cell& cell = parsed.module.patterns[1][63][3];
    EXPECT_EQ(cell.sample, 3);
    EXPECT_EQ(cell.period, 113);
    EXPECT_EQ(cell.effect, 0xD);
}

INSTANTIATE_TEST_SUITE_P(AllThree, ModuleLayouts,
                         ::testing::Values(LayoutCase{ModuleLayout::mk, 1084, "M.K."},
                                           LayoutCase{ModuleLayout::flt4, 1084, "FLT4"},
                                           LayoutCase{ModuleLayout::fifteen, 600, nullptr}));

TEST(ModuleCells, SampleNumberIsSplitOverTheHighNibblesOfBytesZeroAndTwo) {
    Module m = small_module(ModuleLayout::mk, 1, {});
    m.patterns[0][0][0] = Cell{17, 856, 0xF, 0x06};
    const std::vector<std::uint8_t> bytes = write_module(m);
    EXPECT_EQ(bytes[1084], 0x13);
    EXPECT_EQ(bytes[1085], 0x58);
    EXPECT_EQ(bytes[1086], 0x1F);
    EXPECT_EQ(bytes[1087], 0x06);
}

TEST(ModuleRecords, NoLoopFullVolumeAndTheLengthInWords) {
    const std::vector<std::uint8_t> bytes =
        write_module(small_module(ModuleLayout::mk, 1, {65'534}));
    const std::size_t record = 20;
    EXPECT_EQ(bytes[record + 22], 0x7F);  // 32,767 words
    EXPECT_EQ(bytes[record + 23], 0xFF);
    EXPECT_EQ(bytes[record + 25], 64);  // volume
    EXPECT_EQ(bytes[record + 29], 1);   // repeat length of one word: no loop
}

struct LimitCase {
    const char* what;
    void (*spoil)(Module&);
    const char* message;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.what;
}

class ModuleLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ModuleLimits, AreRefused) {
    Module m = small_module(ModuleLayout::mk, 2, {100});
    GetParam().spoil(m);
    try {
        write_module(m);
        FAIL() << "accepted: " << GetParam().what;
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleLimits,
    ::testing::Values(
        LimitCase{"64 patterns",
                  [](Module& m) {
                      m.patterns.resize(64);
                      m.order = {63};
                  },
                  "at most 63"},
        LimitCase{"a sample of 65,536 bytes", [](Module& m) { m.samples[0].data.resize(65'536); },
                  "at most 65,534"},
        LimitCase{"an odd sample length", [](Module& m) { m.samples[0].data.resize(101); },
                  "odd number"},
        LimitCase{"an order entry without its pattern",
                  [](Module& m) {
                      m.order = {0, 2};
                  },
                  "missing pattern"},
        LimitCase{"a pattern in no order position", [](Module& m) { m.order = {0}; },
                  "in no order position"},
        LimitCase{"no order positions", [](Module& m) { m.order.clear(); }, "1 to 128"},
        LimitCase{"31 records in the 15-sample layout",
                  [](Module& m) { m.layout = ModuleLayout::fifteen; }, "needs 15 sample records"},
        LimitCase{"a title of 21 characters", [](Module& m) { m.title = std::string(21, 'x'); },
                  "longer than 20"}),
    [](const auto& param_info) { return "case_" + std::to_string(param_info.index); });

TEST(ModuleLargestValues, AreWritten) {
    Module m = small_module(ModuleLayout::mk, 63, {65'534});
    EXPECT_EQ(write_module(m).size(), 1084 + 63 * 1024 + 65'534u);
}

TEST(ModuleParse, CountsPatternsOverAllOrderEntriesEvenBeyondTheSongLength) {
    Module m = small_module(ModuleLayout::mk, 4, {20});
    std::vector<std::uint8_t> bytes = write_module(m);
    // Song length 3, order 0 0 0, and pattern 3 named only in entry 100.
    bytes[950] = 3;
    for (int i = 0; i < 128; ++i) {
        bytes[952 + i] = 0;
    }
    bytes[952 + 100] = 3;
    const ParsedModule parsed = parse_module(bytes);
    EXPECT_EQ(parsed.pattern_count, 4);
    EXPECT_EQ(parsed.expected_size, 1084 + 4096 + 20u);
    EXPECT_EQ(parsed.module.samples[0].data, m.samples[0].data);  // from file offset 5180
}

TEST(ModuleParse, AnyOtherSignatureReadsAsTheFifteenSampleLayout) {
    std::vector<std::uint8_t> bytes = write_module(small_module(ModuleLayout::mk, 1, {8}));
    for (const char* tag : {"M!K!", "4CHN", "m.k.", "FLT8"}) {
        std::copy(tag, tag + 4, bytes.begin() + 1080);
        EXPECT_EQ(parse_module(bytes).module.layout, ModuleLayout::fifteen) << tag;
    }
}

TEST(ModuleParse, ATruncatedFileSaysWhatIsMissing) {
    std::vector<std::uint8_t> bytes = write_module(small_module(ModuleLayout::mk, 2, {64}));
    bytes.resize(1084 + 1024 + 500);
    const ParsedModule parsed = parse_module(bytes);
    EXPECT_EQ(parsed.pattern_count, 2);
    EXPECT_EQ(parsed.patterns_present, 1);
    EXPECT_TRUE(parsed.module.samples[0].data.empty());
    EXPECT_GT(parsed.expected_size, bytes.size());

    EXPECT_FALSE(parse_module(std::vector<std::uint8_t>(599, 0)).header_complete);
}

}  // namespace
}  // namespace pelomar::content
