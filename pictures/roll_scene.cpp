#include "pictures/roll_scene.h"

#include "pictures/pictures.h"
#include "scroller/display_start.h"
#include "scroller/scroller.h"
#include "scroller/split_screen.h"

namespace pelomar::pictures {

RollState& roll_state() {
    static RollState state;
    return state;
}

// Ends scene 2's split, goes back to rows of 40 bytes, shows rows 1-200 and makes colour 15
// white. Every other palette entry keeps what scene 2 left in it.
void set_up_roll_screen(machine::Machine& m) {
    scroller::set_line_compare(m, scroller::no_split_line_compare);
    m.write_crtc(scroller::crtc_row_offset, 0x14);
    scroller::write_display_start(m, roll_first_address);
    m.set_dac_entry(0x17, 63, 63, 63);
}

void run_roll_scene(machine::Machine& m) {
    RollState& s = roll_state();
    std::uint16_t address = roll_first_address;
    for (;;) {
        m.wait_for_frame();
        if (s.roll_frame_count >= roll_frames_per_row) {
            address = static_cast<std::uint16_t>(address + roll_row_bytes);
            scroller::write_display_start(m, address);
            s.roll_frame_count = 0;
        }
        ++s.roll_frame_count;
        // Only the variable wraps; the display keeps the address just written.
        if (address > roll_wrap_address) {
            address = 0;
        }
        if (m.escape_pressed()) {
            return;
        }
    }
}

}  // namespace pelomar::pictures
