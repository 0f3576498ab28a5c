#pragma once

// The seven data files in their smallest valid form: silent one-pattern modules, pictures of
// colour 0 and an empty font. Enough for the scene script to walk all three scenes.

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace pelomar::test {

void write_minimal_data_files(const TempDir& dir);

// A picture file for `rows` rows of `bytes_per_plane_row`, every row one run of colour 0.
std::vector<std::uint8_t> blank_picture(int rows);
// A 31-sample module with one empty pattern and no samples.
std::vector<std::uint8_t> silent_module();

}  // namespace pelomar::test
