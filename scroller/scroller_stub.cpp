#include "scroller/scroller.h"

// Placeholder operations until the scroller scene lands: each has no effect, but the frame
// loop waits for frames and Escape, so the script walks its scenes.
namespace pelomar::scroller {

void set_up_split_screen(machine::Machine&) {}
void set_line_compare(machine::Machine&, std::uint16_t) {}
void set_scroller_palette(machine::Machine&) {}

void run_scroller_scene(machine::Machine& m) {
    do {
        m.wait_for_frame();
    } while (!m.escape_pressed());
}

void reset_scroller_state() {}

}  // namespace pelomar::scroller
