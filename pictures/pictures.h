#pragma once

// The picture decoder and the two picture scenes, as the scene script uses them.

#include <cstdint>

#include "machine/machine.h"

namespace pelomar::pictures {

// The size of the picture to decode, set by the scene script before each decode.
struct PictureGeometry {
    std::uint16_t rows = 0;                 // pixel rows to decode
    std::uint16_t bytes_per_plane_row = 0;  // bytes of one row in one plane
};

PictureGeometry& picture_geometry();

// Expands the picture file in the picture buffer into the four planes of video memory.
void decode_picture(machine::Machine& m);

void set_bounce_palette(machine::Machine& m);
void run_bounce_scene(machine::Machine& m);

void set_up_roll_screen(machine::Machine& m);
void run_roll_scene(machine::Machine& m);

// Puts all state of the picture scenes at its program-start values.
void reset_pictures_state();

}  // namespace pelomar::pictures
