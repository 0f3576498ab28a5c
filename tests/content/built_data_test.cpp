// The demo's own seven files as the builder makes them.

#include <gtest/gtest.h>

#include <sstream>

#include "content/check/check.h"
#include "content/formats/data_set.h"
#include "content/formats/font_format.h"
#include "content/formats/module_format.h"
#include "content/formats/palette.h"
#include "content/formats/pcx_file.h"
#include "content/music/sample_banks.h"
#include "content/music/song_timing.h"
#include "content/painting/paintings.h"
#include "content/tool/builder.h"
#include "content_fixtures.h"

namespace pelomar::content {
namespace {

const std::vector<BuiltFile>& built() {
    static const std::vector<BuiltFile> files = [] {
        std::vector<std::string> warnings;
        auto f = build_data_set({PELOMAR_SCORES_DIR, PELOMAR_FONT_DIR}, warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        return f;
    }();
    return files;
}

const std::vector<std::uint8_t>& file(std::string_view name) {
    for (const BuiltFile& f : built()) {
        if (f.name == name) {
            return f.bytes;
        }
    }
    ADD_FAILURE() << "not built: " << name;
    static const std::vector<std::uint8_t> none;
    return none;
}

TEST(BuiltData, TwoBuildsAreByteIdentical) {
    std::vector<std::string> warnings;
    const std::vector<BuiltFile> again =
        build_data_set({PELOMAR_SCORES_DIR, PELOMAR_FONT_DIR}, warnings);
    ASSERT_EQ(again.size(), 7u);
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, data_files[i].name);
        EXPECT_TRUE(again[i].bytes == built()[i].bytes) << again[i].name << " differs";
    }
}

TEST(BuiltData, TheCheckerPassesTheSet) {
    const testing::TempDir dir;
    write_data_set(built(), dir.path());
    std::ostringstream out;
    EXPECT_EQ(check_directory(dir.path(), out), 0) << out.str();
    EXPECT_NE(out.str().find("0 errors, 0 warnings"), std::string::npos) << out.str();
}

struct ModuleCase {
    const char* name;
    ModuleLayout layout;
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltModules : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(BuiltModules, StayWithinThePlayersLimitsAndPlayLongEnough) {
    const ParsedModule parsed = parse_module(file(GetParam().name));
    const Module& m = parsed.module;
    EXPECT_EQ(m.layout, GetParam().layout);
    EXPECT_EQ(parsed.expected_size, parsed.file_size);
    EXPECT_LE(parsed.pattern_count, max_patterns);
    std::vector<std::uint32_t> lengths;
    for (std::uint16_t w : parsed.length_words) {
        EXPECT_LE(w, 0x7FFF);
        lengths.push_back(2u * w);
    }
    for (const SamplePlace& p : place_samples(lengths)) {
        EXPECT_TRUE(p.fits()) << "sample " << p.record;
    }
    // The tempo is set in the first row, and somewhere a pattern breaks early.
    bool speed = false, breaks = false;
    for (const Cell& c : m.patterns[m.order[0]][0]) {
        speed = speed || c.effect == 0xF;
    }
    for (const PatternRows& rows : m.patterns) {
        for (const auto& row : rows) {
            for (const Cell& c : row) {
                breaks = breaks || c.effect == 0xD;
            }
        }
    }
    EXPECT_TRUE(speed);
    EXPECT_TRUE(breaks);
    const SongPass pass = time_song_pass(parsed.song_length, parsed.order_table, m.patterns);
    EXPECT_GE(pass.dac_seconds(), 75.0);
    EXPECT_GE(pass.speaker_seconds(), 75.0);
}

INSTANTIATE_TEST_SUITE_P(AllThree, BuiltModules,
                         ::testing::Values(ModuleCase{"Pelomar.001", ModuleLayout::mk},
                                           ModuleCase{"PeLomar.002", ModuleLayout::flt4},
                                           ModuleCase{"PeLomar.007", ModuleLayout::fifteen}),
                         [](const auto& param_info) {
                             return "scene_" + std::to_string(param_info.index + 1);
                         });

class BuiltPictures : public ::testing::TestWithParam<int> {};

TEST_P(BuiltPictures, HaveAProperHeaderAndDecodeToThePaintedPicture) {
    const int scene = GetParam();
    const std::vector<std::uint8_t>& bytes = file(data_files[3 + scene - 1].name);
    const ScenePicture& g = scene_picture(scene);
    EXPECT_LE(bytes.size(), g.size_limit);
    const auto header = read_pcx_header(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->manufacturer, 0x0A);
    EXPECT_EQ(header->encoding, 1);
    EXPECT_EQ(header->bits_per_pixel, 1);
    EXPECT_EQ(header->planes, 4);
    EXPECT_EQ(header->width(), g.width);
    EXPECT_EQ(header->height(), g.height);
    EXPECT_EQ(header->bytes_per_line, g.bytes_per_plane_row);

    const IndexedImage painted = scene == 1   ? paint_glide()
                                 : scene == 2 ? paint_marquee(PELOMAR_FONT_DIR)
                                              : paint_credits(PELOMAR_FONT_DIR);
    EXPECT_TRUE(testing::reference_pcx_decode(bytes).pixels == painted.pixels);
    // The demo's own reading of the data agrees, and takes every byte.
    const PlanarDecode d = decode_planar(bytes, g.height, g.bytes_per_plane_row);
    EXPECT_EQ(d.rows_complete, g.height);
    EXPECT_EQ(d.bytes_used + pcx_header_size, bytes.size());
    EXPECT_TRUE(planar_to_image(d, g.width, g.height).pixels == painted.pixels);
}

INSTANTIATE_TEST_SUITE_P(AllThree, BuiltPictures, ::testing::Values(1, 2, 3));

// At the glide's lowest point the band of colour 0 under the picture must not show as an edge:
// the picture grows dark over its last rows, from little colour 0 to all of its last row.
TEST(BuiltPictures, SceneOneFadesIntoColourZeroOverItsLastRows) {
    const IndexedImage image = paint_glide();
    const auto black_share = [&](int from_bottom, int rows) {
        int n = 0;
        for (int y = image.height - from_bottom; y < image.height - from_bottom + rows; ++y) {
            for (int x = 0; x < image.width; ++x) {
                n += image.at(x, y) == 0 ? 1 : 0;
            }
        }
        return static_cast<double>(n) / (rows * image.width);
    };
    EXPECT_LT(black_share(48, 8), 0.2);
    EXPECT_GT(black_share(24, 8), 0.3);
    EXPECT_LT(black_share(24, 8), 0.8);
    EXPECT_EQ(black_share(1, 1), 1.0);
}

TEST(BuiltPictures, SceneTwoShowsEveryChaseLightAndGlowBelowTheBand) {
    const IndexedImage image = paint_marquee(PELOMAR_FONT_DIR);
    std::array<int, 16> seen{};
    for (int y = 0; y < 159; ++y) {
        for (int x = 0; x < 320; ++x) {
            ++seen[image.at(x, y)];
        }
    }
    for (std::uint8_t c : marquee_ring) {
        EXPECT_GT(seen[c], 0) << "chase light " << int(c);
    }
    for (std::uint8_t c : cycling_colours) {
        EXPECT_GT(seen[c], 0) << "glow " << int(c);
    }
}

TEST(BuiltPictures, SceneThreeKeepsTheColoursLeftFromSceneTwoForDecoration) {
    const IndexedImage image = paint_credits(PELOMAR_FONT_DIR);
    const ScenePalette& palette = scene_palette(3);
    std::size_t leftover = 0;
    for (std::uint8_t c : image.pixels) {
        leftover += palette.roles[c] == ColourRole::leftover ? 1 : 0;
    }
    EXPECT_GT(leftover, 0u);
    EXPECT_LT(leftover, image.pixels.size() / 100);
}

TEST(BuiltFont, HoldsFortySevenGlyphsInCyclingFillsWithAFixedEdge) {
    const std::vector<std::uint8_t>& font = file("Pelomar.003");
    ASSERT_EQ(font.size(), 30'080u);
    const ScenePalette& palette = scene_palette(2);
    for (int g = 0; g < glyph_count; ++g) {
        const IndexedImage glyph = unpack_glyph(font, g);
        int cycling = 0, fixed = 0, other = 0;
        for (std::uint8_t c : glyph.pixels) {
            if (c == 0) {
                continue;
            }
            if (palette.roles[c] == ColourRole::cycling) {
                ++cycling;
            } else if (palette.roles[c] == ColourRole::fixed) {
                ++fixed;
            } else {
                ++other;
            }
        }
        if (g == 0) {
            EXPECT_EQ(cycling + fixed + other, 0) << "the blank";
            continue;
        }
        EXPECT_GT(cycling, 0) << "glyph '" << glyph_characters[g] << "'";
        EXPECT_GT(fixed, 0) << "glyph '" << glyph_characters[g] << "'";
        EXPECT_EQ(other, 0) << "glyph '" << glyph_characters[g] << "'";
    }
}

}  // namespace
}  // namespace pelomar::content
