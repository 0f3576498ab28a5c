#pragma once

// A user's PNG or JPEG made into the picture file of a scene: brought to the scene's size,
// reduced to the colours the scene shows, encoded and checked against the scene's file limit.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/formats/indexed_image.h"
#include "content/painting/fit_image.h"
#include "content/painting/quantize.h"

namespace pelomar::content {

struct PictureOptions {
    int scene = 1;  // 1..3
    DitherMode dither = DitherMode::automatic;
    bool keep_indices = false;      // use a palette PNG's indices as the colour numbers
    bool animated_colours = false;  // also map to the colours the scene animates
    FitMode fit = FitMode::exact;   // how a picture of another size is brought to the scene's
};

// The modes by the names the tools give them: "auto", "on" or "diffusion", "ordered", "off";
// "" or "exact", "crop", "pad", "scale". Throws ContentError for another name.
DitherMode dither_mode(const std::string& name);
FitMode fit_mode(const std::string& name);

// The colour numbers that a picture for `scene` is reduced to: every colour that stays put in
// the scene, and with `animated` also those that it animates (taken at their first frame).
std::vector<std::uint8_t> steady_colours(int scene, bool animated);

struct ConvertedPicture {
    std::vector<std::uint8_t> file;
    IndexedImage image;
    std::string summary;  // one line on what was done
};

// Encodes an indexed picture for `scene`; throws ContentError when its size is not the
// scene's, or when the file would exceed the scene's limit.
std::vector<std::uint8_t> encode_scene_picture(const IndexedImage& image, int scene);

// `image`: a PNG or a JPEG. Throws ContentError when it can not be read, has another size
// than the scene's with FitMode::exact, or keeps indices of a picture that must be resized.
ConvertedPicture convert_picture(const std::filesystem::path& image, const PictureOptions& options);

}  // namespace pelomar::content
