#include "content/formats/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "content/formats/content_error.h"

namespace pelomar::content {

namespace {

struct ErrorText {
    char text[200] = {};
};

void on_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Reads into `out`, which the caller owns, so that a jump out of libpng skips no destructor.
// Returns false with `error` filled in on failure.
bool read_into(std::FILE* file, PngPicture& out, std::vector<png_bytep>& rows, ErrorText& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    if (png == nullptr) {
        std::snprintf(error.text, sizeof error.text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    if (out.width > 8192 || out.height > 8192) {
        std::snprintf(error.text, sizeof error.text, "larger than 8192 pixels on a side");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colour_type = png_get_color_type(png, info);
    const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        out.has_palette = true;
        png_colorp palette = nullptr;
        int palette_size = 0;
        png_get_PLTE(png, info, &palette, &palette_size);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_get_tRNS(png, info, &alpha, &alpha_count, nullptr);
        png_set_packing(png);
        png_read_update_info(png, info);
        out.indices.assign(pixels, 0);
        rows.resize(out.height);
        for (int y = 0; y < out.height; ++y) {
            rows[y] = out.indices.data() + static_cast<std::size_t>(y) * out.width;
        }
        png_read_image(png, rows.data());
        out.rgba.assign(pixels * 4, 0);
        for (std::size_t i = 0; i < pixels; ++i) {
            const int index = out.indices[i];
            if (index < palette_size) {
                out.rgba[4 * i] = palette[index].red;
                out.rgba[4 * i + 1] = palette[index].green;
                out.rgba[4 * i + 2] = palette[index].blue;
            }
            out.rgba[4 * i + 3] = index < alpha_count ? alpha[index] : 255;
        }
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        out.rgba.assign(pixels * 4, 0);
        rows.resize(out.height);
        for (int y = 0; y < out.height; ++y) {
            rows[y] = out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
        }
        png_read_image(png, rows.data());
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

PngPicture read_png(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw ContentError(path.string() + ": can not be opened");
    }
    unsigned char signature[8] = {};
    const bool is_png = std::fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0;
    if (!is_png) {
        std::fclose(file);
        throw ContentError(path.string() + ": not a PNG file");
    }
    std::rewind(file);
    PngPicture picture;
    std::vector<png_bytep> rows;
    ErrorText error;
    const bool ok = read_into(file, picture, rows, error);
    std::fclose(file);
    if (!ok) {
        throw ContentError(path.string() + ": " + error.text);
    }
    return picture;
}

namespace {

// `pixels`: RGB triples, or palette indices when `palette` (RGB triples) is given.
bool write_from(std::FILE* file, int width, int height, const std::vector<std::uint8_t>& pixels,
                const std::vector<std::uint8_t>* palette, std::vector<png_bytep>& rows,
                ErrorText& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    if (palette != nullptr) {
        for (std::size_t i = 0; i + 2 < palette->size(); i += 3) {
            entries.push_back({(*palette)[i], (*palette)[i + 1], (*palette)[i + 2]});
        }
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    }
    png_write_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * (palette != nullptr ? 1 : 3);
    rows.resize(height);
    for (int y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * row_bytes);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace {

void write_file_png(const std::filesystem::path& path, int width, int height,
                    const std::vector<std::uint8_t>& pixels,
                    const std::vector<std::uint8_t>* palette) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw ContentError(path.string() + ": can not be written");
    }
    std::vector<png_bytep> rows;
    ErrorText error;
    const bool ok = write_from(file, width, height, pixels, palette, rows, error);
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        throw ContentError(path.string() + ": can not be written" +
                           (error.text[0] != 0 ? std::string(": ") + error.text : ""));
    }
}

}  // namespace

void write_png(const std::filesystem::path& path, int width, int height,
               const std::vector<std::uint8_t>& rgb) {
    write_file_png(path, width, height, rgb, nullptr);
}

void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette_rgb) {
    write_file_png(path, width, height, indices, &palette_rgb);
}

}  // namespace pelomar::content
