#include "content/painting/picture_converter.h"

#include "content/formats/content_error.h"
#include "content/formats/data_set.h"
#include "content/formats/jpeg_reader.h"
#include "content/formats/number_text.h"
#include "content/formats/palette.h"
#include "content/formats/pcx_file.h"
#include "content/formats/png_reader.h"

namespace pelomar::content {

DitherMode dither_mode(const std::string& name) {
    if (name == "auto") {
        return DitherMode::automatic;
    }
    if (name == "on" || name == "diffusion") {
        return DitherMode::always;
    }
    if (name == "ordered") {
        return DitherMode::ordered;
    }
    if (name == "off") {
        return DitherMode::never;
    }
    throw ContentError("dithering is auto, diffusion, ordered or off, not '" + name + "'");
}

FitMode fit_mode(const std::string& name) {
    if (name.empty() || name == "exact") {
        return FitMode::exact;
    }
    if (name == "crop") {
        return FitMode::crop;
    }
    if (name == "pad") {
        return FitMode::pad;
    }
    if (name == "scale") {
        return FitMode::scale;
    }
    throw ContentError("the fit is crop, pad or scale, not '" + name + "'");
}

std::vector<std::uint8_t> steady_colours(int scene, bool animated) {
    const ScenePalette& p = scene_palette(scene);
    std::vector<std::uint8_t> colours;
    for (std::uint8_t c = 0; c < 16; ++c) {
        if (p.roles[c] == ColourRole::fixed || animated) {
            colours.push_back(c);
        }
    }
    return colours;
}

std::vector<std::uint8_t> encode_scene_picture(const IndexedImage& image, int scene) {
    const ScenePicture& g = scene_picture(scene);
    if (image.width != g.width || image.height != g.height) {
        throw ContentError("the picture is " + std::to_string(image.width) + " x " +
                           std::to_string(image.height) + " pixels; scene " +
                           std::to_string(scene) + " needs exactly " + std::to_string(g.width) +
                           " x " + std::to_string(g.height));
    }
    std::vector<std::uint8_t> file = encode_pcx(image, scene_palette(scene).colours);
    if (file.size() > g.size_limit) {
        throw ContentError("the encoded picture takes " + with_commas(file.size()) +
                           " bytes, more than the " + with_commas(g.size_limit) + " that scene " +
                           std::to_string(scene) +
                           " can read; use larger flat areas or less dithering");
    }
    return file;
}

ConvertedPicture convert_picture(const std::filesystem::path& png, const PictureOptions& options) {
    if (options.scene < 1 || options.scene > 3) {
        throw ContentError("the scene is 1, 2 or 3");
    }
    PngPicture input = read_picture_image(png);
    const ScenePicture& g = scene_picture(options.scene);
    const bool resize = input.width != g.width || input.height != g.height;
    if (resize && options.fit == FitMode::exact) {
        throw ContentError(png.string() + " is " + std::to_string(input.width) + " x " +
                           std::to_string(input.height) + " pixels; scene " +
                           std::to_string(options.scene) + " needs " + std::to_string(g.width) +
                           " x " + std::to_string(g.height) +
                           ": resize it, or let --fit crop, pad or scale do it");
    }
    if (resize && options.keep_indices) {
        throw ContentError(png.string() +
                           ": colour numbers can not be kept through a change of size; give "
                           "the picture the scene's size or map its colours");
    }
    std::string fitted;
    if (resize) {
        FittedImage f = fit_image(input, g.width, g.height, options.fit);
        input.rgba = std::move(f.rgba);
        input.width = g.width;
        input.height = g.height;
        input.has_palette = false;
        fitted = f.summary + "; ";
    }
    ConvertedPicture out;
    if (options.keep_indices) {
        if (!input.has_palette) {
            throw ContentError(png.string() + " has no palette, so it has no indices to keep");
        }
        for (std::uint8_t index : input.indices) {
            if (index > 15) {
                throw ContentError(png.string() + " uses palette index " + std::to_string(index) +
                                   "; the picture has colour numbers 0 to 15 only");
            }
        }
        out.image = IndexedImage(input.width, input.height);
        out.image.pixels = input.indices;
        out.summary = "kept the palette indices as colour numbers";
    } else {
        const std::vector<std::uint8_t> allowed =
            steady_colours(options.scene, options.animated_colours);
        QuantizeResult q = quantize(input.width, input.height, input.rgba,
                                    scene_palette(options.scene).colours, allowed, options.dither);
        out.image = std::move(q.image);
        out.summary = std::string(q.distinct_colours > 16 ? "more than 16"
                                                          : std::to_string(q.distinct_colours)) +
                      " colours reduced to the scene's " + std::to_string(allowed.size()) +
                      (!q.dithered                             ? ", without dithering"
                       : options.dither == DitherMode::ordered ? ", with ordered dithering"
                                                               : ", with error diffusion");
    }
    out.summary = fitted + out.summary;
    out.file = encode_scene_picture(out.image, options.scene);
    out.summary += "; " + with_commas(out.file.size()) + " bytes of the " +
                   with_commas(g.size_limit) + " allowed";
    return out;
}

}  // namespace pelomar::content
