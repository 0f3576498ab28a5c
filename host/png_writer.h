#pragma once

#include <filesystem>
#include <string>

#include "pc/sinks.h"

namespace pelomar::host {

// Writes the image as an 8-bit RGB PNG of 640 × 400. Returns an error text, empty on success.
std::string write_png(const std::filesystem::path& path, const pc::Image& image);

}  // namespace pelomar::host
