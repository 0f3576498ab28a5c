#include "content/painting/picture_converter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <map>
#include <set>

#include <jpeglib.h>

#include "content/formats/content_error.h"
#include "content/formats/data_set.h"
#include "content/formats/palette.h"
#include "content/formats/pcx_file.h"
#include "content/formats/png_reader.h"
#include "content/painting/canvas.h"
#include "content_fixtures.h"

namespace pelomar::content {
namespace {

using testing::TempDir;

std::vector<std::uint8_t> rgb_of(const IndexedImage& image, const std::array<Rgb6, 16>& palette) {
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t c : image.pixels) {
        rgb.push_back(to_8bit(palette[c].r));
        rgb.push_back(to_8bit(palette[c].g));
        rgb.push_back(to_8bit(palette[c].b));
    }
    return rgb;
}

// A palette PNG whose palette has 20 entries, none of them a scene colour.
void write_palette_png(const std::filesystem::path& path, const IndexedImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[20];
    for (int i = 0; i < 20; ++i) {
        colours[i] = {static_cast<png_byte>(i * 3 + 1), static_cast<png_byte>(i * 5 + 2),
                      static_cast<png_byte>(i * 7 + 3)};
    }
    png_set_PLTE(png, info, colours, 20);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

IndexedImage stripes(int scene, const std::vector<std::uint8_t>& colours) {
    const ScenePicture& g = scene_picture(scene);
    IndexedImage image(g.width, g.height);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            image.at(x, y) = colours[static_cast<std::size_t>((x / 16 + y / 8) % colours.size())];
        }
    }
    return image;
}

TEST(PictureConverter, TheSceneColoursComeThroughExactly) {
    const TempDir dir;
    for (int scene : {1, 2, 3}) {
        const IndexedImage image = stripes(scene, steady_colours(scene, false));
        write_png(dir.path() / "in.png", image.width, image.height,
                  rgb_of(image, scene_palette(scene).colours));
        const ConvertedPicture out = convert_picture(dir.path() / "in.png", {scene});
        EXPECT_EQ(out.image.pixels, image.pixels) << "scene " << scene;
        EXPECT_EQ(testing::reference_pcx_decode(out.file).pixels, image.pixels);
        EXPECT_NE(out.summary.find("without dithering"), std::string::npos) << out.summary;
    }
}

TEST(PictureConverter, ScenesTwoAndThreeUseOnlyTheirSteadyColours) {
    EXPECT_EQ(steady_colours(1, false).size(), 16u);
    EXPECT_EQ(steady_colours(2, false), (std::vector<std::uint8_t>{0, 1, 3, 9, 10, 11, 15}));
    EXPECT_EQ(steady_colours(3, false), (std::vector<std::uint8_t>{0, 1, 3, 9, 10, 11, 15}));
    EXPECT_EQ(steady_colours(3, true).size(), 16u);
}

TEST(PictureConverter, MoreThanSixteenColoursAreDithered) {
    const TempDir dir;
    // A grey ramp across: no grey of the scene matches most of it.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto v = static_cast<std::uint8_t>(x * 255 / 319);
            rgb.insert(rgb.end(), {v, v, v});
        }
    }
    write_png(dir.path() / "ramp.png", 320, 800, rgb);
    PictureOptions options{1};
    const ConvertedPicture dithered = convert_picture(dir.path() / "ramp.png", options);
    EXPECT_NE(dithered.summary.find("with error diffusion"), std::string::npos);
    options.dither = DitherMode::never;
    const ConvertedPicture plain = convert_picture(dir.path() / "ramp.png", options);
    // Between two greys, dithering mixes them; without it a column is one colour.
    int mixed_columns = 0;
    for (int x = 0; x < 320; ++x) {
        bool mixed = false;
        for (int y = 1; y < 800; ++y) {
            mixed = mixed || dithered.image.at(x, y) != dithered.image.at(x, 0);
            EXPECT_EQ(plain.image.at(x, y), plain.image.at(x, 0));
        }
        mixed_columns += mixed ? 1 : 0;
    }
    EXPECT_GT(mixed_columns, 200);
}

TEST(PictureConverter, KeepIndicesTakesThePaletteIndices) {
    const TempDir dir;
    const IndexedImage image = stripes(2, {0, 2, 7, 14, 13});
    write_palette_png(dir.path() / "p.png", image);
    PictureOptions options{2};
    options.keep_indices = true;
    EXPECT_EQ(convert_picture(dir.path() / "p.png", options).image.pixels, image.pixels);

    IndexedImage high = image;
    high.at(5, 5) = 17;
    write_palette_png(dir.path() / "high.png", high);
    EXPECT_THROW(convert_picture(dir.path() / "high.png", options), ContentError);
}

TEST(PictureConverter, BadInputSaysWhy) {
    const TempDir dir;
    dir.write("text.png", {'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0});
    write_png(dir.path() / "small.png", 320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0));
    // Noise in 16 colours that no run can shorten: more than scene 1 may read.
    std::vector<std::uint8_t> noise;
    Scatter rng(7);
    const auto& palette = scene_palette(1).colours;
    for (int i = 0; i < 320 * 800; ++i) {
        const Rgb6& c = palette[static_cast<std::size_t>(rng.below(16))];
        noise.insert(noise.end(), {to_8bit(c.r), to_8bit(c.g), to_8bit(c.b)});
    }
    write_png(dir.path() / "noise.png", 320, 800, noise);
    dir.write("broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1});
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"text.png", "not a PNG file"},
        {"small.png", "is 320 x 200 pixels; scene 1 needs 320 x 800: resize it, or let --fit"},
        {"broken.jpg", "broken.jpg: "},
        {"noise.png", "more than the 131,070 that scene 1 can read"},
        {"missing.png", "can not be opened"},
    };
    for (const auto& c : cases) {
        try {
            convert_picture(dir.path() / c.file, {1});
            ADD_FAILURE() << "accepted " << c.file;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    PictureOptions keep{1};
    keep.keep_indices = true;
    keep.fit = FitMode::scale;
    EXPECT_THROW(convert_picture(dir.path() / "small.png", keep), ContentError)
        << "colour numbers are not kept through a change of size";
}

// A JPEG of `width` x `height` in the colours of `rgb_at`, at the highest quality.
template <typename Colour>
void write_jpeg(const std::filesystem::path& path, int width, int height, Colour rgb_at) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 3> c = rgb_at(x, y);
            std::copy(c.begin(), c.end(), row.begin() + x * 3);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The colours that cover at least 1% of the picture: resampling blends the pixels along an
// edge, and a JPEG rings there, into a few of other colours.
int colours_used(const IndexedImage& image) {
    std::map<std::uint8_t, std::size_t> count;
    for (std::uint8_t c : image.pixels) {
        ++count[c];
    }
    int used = 0;
    for (const auto& [colour, n] : count) {
        used += n * 100 >= image.pixels.size();
    }
    return used;
}

// A 300 x 300 picture of four quadrants in scene 1's colours 3, 4, 10 and 12, brought to
// 320 x 800 by each fit; the same as a JPEG.
TEST(PictureConverter, EachFitGivesTheScenesSize) {
    const TempDir dir;
    const auto& palette = scene_palette(1).colours;
    const std::uint8_t quadrant[2][2] = {{3, 4}, {10, 12}};
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            const Rgb6& c = palette[quadrant[y / 150][x / 150]];
            rgb.insert(rgb.end(), {to_8bit(c.r), to_8bit(c.g), to_8bit(c.b)});
        }
    }
    write_png(dir.path() / "square.png", 300, 300, rgb);
    write_jpeg(dir.path() / "square.jpg", 300, 300, [&](int x, int y) {
        return std::array<std::uint8_t, 3>{rgb[(y * 300 + x) * 3], rgb[(y * 300 + x) * 3 + 1],
                                           rgb[(y * 300 + x) * 3 + 2]};
    });
    struct Point {
        int x, y;
        std::uint8_t colour;
    };
    struct Case {
        FitMode fit;
        int colours;
        std::vector<Point> points;
        const char* says;
        const char* why;
    };
    const Case cases[] = {
        {FitMode::scale,
         4,
         {{0, 0, 3}, {319, 0, 4}, {0, 799, 10}, {319, 799, 12}, {150, 390, 3}},
         "stretched to 320 x 800",
         "each quadrant stretched to 160 x 400"},
        {FitMode::crop,
         4,
         {{0, 0, 3}, {319, 0, 4}, {0, 799, 10}, {319, 799, 12}},
         "cropped to 320 x 800",
         "the middle 112.5 columns scaled by 2.67: all four still show"},
        {FitMode::pad,
         5,
         {{160, 100, 0}, {160, 700, 0}, {0, 240, 3}, {319, 559, 12}},
         "padded with black",
         "320 x 320 in the middle, black above and below"},
    };
    for (const char* file : {"square.png", "square.jpg"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.why);
            PictureOptions options{1};
            options.fit = c.fit;
            options.dither = DitherMode::never;
            const ConvertedPicture out = convert_picture(dir.path() / file, options);
            EXPECT_EQ(out.image.width, 320);
            EXPECT_EQ(out.image.height, 800);
            EXPECT_EQ(colours_used(out.image), c.colours);
            for (const Point& p : c.points) {
                EXPECT_EQ(out.image.at(p.x, p.y), p.colour) << p.x << "," << p.y;
            }
            EXPECT_NE(out.summary.find(c.says), std::string::npos) << out.summary;
            EXPECT_NE(out.summary.find("300 x 300"), std::string::npos) << out.summary;
        }
    }
}

// A band of flat grey between two of the scene's colours: ordered dithering gives a pattern
// that repeats every 8 pixels, error diffusion one that does not, and both mix colours.
TEST(PictureConverter, OrderedAndDiffusedDithering) {
    const TempDir dir;
    std::vector<std::uint8_t> rgb(320 * 800 * 3, 0);
    std::fill(rgb.begin() + 320 * 3 * 100, rgb.begin() + 320 * 3 * 200, 110);
    write_png(dir.path() / "grey.png", 320, 800, rgb);
    for (const DitherMode mode : {DitherMode::ordered, DitherMode::always}) {
        PictureOptions options{1};
        options.dither = mode;
        const ConvertedPicture out = convert_picture(dir.path() / "grey.png", options);
        std::set<std::uint8_t> band;
        for (int y = 100; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                band.insert(out.image.at(x, y));
            }
        }
        EXPECT_GE(band.size(), 2u);
        int repeats = 0;
        for (int y = 100; y < 192; ++y) {
            for (int x = 0; x < 300; ++x) {
                repeats += out.image.at(x, y) == out.image.at(x + 8, y + 8);
            }
        }
        if (mode == DitherMode::ordered) {
            EXPECT_EQ(repeats, 92 * 300) << "a fixed 8 x 8 pattern";
            EXPECT_NE(out.summary.find("ordered dithering"), std::string::npos) << out.summary;
        } else {
            EXPECT_LT(repeats, 92 * 300);
            EXPECT_NE(out.summary.find("error diffusion"), std::string::npos) << out.summary;
        }
    }
}

}  // namespace
}  // namespace pelomar::content
