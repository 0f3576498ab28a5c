#include "pictures/pictures.h"

// Placeholder operations until the picture scenes land: each has no effect, but the frame
// loops wait for frames and Escape, so the script walks its scenes.
namespace pelomar::pictures {

PictureGeometry& picture_geometry() {
    static PictureGeometry geometry;
    return geometry;
}

void decode_picture(machine::Machine&) {}
void set_bounce_palette(machine::Machine&) {}

void run_bounce_scene(machine::Machine& m) {
    do {
        m.wait_for_frame();
    } while (!m.escape_pressed());
    while (m.escape_pressed()) {
    }
}

void set_up_roll_screen(machine::Machine&) {}

void run_roll_scene(machine::Machine& m) {
    do {
        m.wait_for_frame();
    } while (!m.escape_pressed());
}

void reset_pictures_state() {}

}  // namespace pelomar::pictures
