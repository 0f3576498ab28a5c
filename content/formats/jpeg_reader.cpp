#include "content/formats/jpeg_reader.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "content/formats/content_error.h"

namespace pelomar::content {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX] = {};
};

void on_error(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, error->text);
    std::longjmp(error->jump, 1);
}

void on_message(j_common_ptr, int) {}

// Reads into `out`, which the caller owns, so that a jump out of libjpeg skips no destructor.
bool read_into(std::FILE* file, PngPicture& out, jpeg_decompress_struct& info, ErrorManager& error,
               std::vector<std::uint8_t>& row) {
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = on_error;
    error.base.emit_message = on_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    row.resize(static_cast<std::size_t>(out.width) * 3);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* pixel = &out.rgba[(y * out.width + x) * 4];
            pixel[0] = row[x * 3];
            pixel[1] = row[x * 3 + 1];
            pixel[2] = row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool looks_like_jpeg(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char start[3] = {};
    const bool jpeg = std::fread(start, 1, 3, file) == 3 && start[0] == 0xFF && start[1] == 0xD8 &&
                      start[2] == 0xFF;
    std::fclose(file);
    return jpeg;
}

PngPicture read_jpeg(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw ContentError(path.string() + ": can not be opened");
    }
    PngPicture picture;
    jpeg_decompress_struct info{};
    ErrorManager error{};
    std::vector<std::uint8_t> row;
    const bool ok = read_into(file, picture, info, error, row);
    std::fclose(file);
    if (!ok) {
        throw ContentError(path.string() + ": " + error.text);
    }
    return picture;
}

PngPicture read_picture_image(const std::filesystem::path& path) {
    return looks_like_jpeg(path) ? read_jpeg(path) : read_png(path);
}

}  // namespace pelomar::content
