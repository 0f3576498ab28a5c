#include "scroller/char_map.h"
#include "scroller/glyph_column.h"
#include "scroller/palette_effects.h"
#include "scroller/scroll_text.h"
#include "scroller/scroller.h"
#include "scroller/scroller_state.h"

namespace pelomar::scroller {

// One iteration per displayed frame. The column is drawn before the wait, so that the
// frame's register and palette writes come right after the retrace begins; the display start
// puts that column at byte 38 of the window, and the next iteration's column at byte 39, the
// right edge. The first character, on entry and after each wrap, is taken without a test for
// the terminator.
void run_scroller_scene(machine::Machine& m) {
    ScrollerState& s = scroller_state();
    const char* const text = current_scroll_text();
    s.text_pos = 0;
    std::uint8_t c = static_cast<std::uint8_t>(text[s.text_pos]);
    ++s.text_pos;
    s.glyph_src = glyph_offset(c);
    for (;;) {
        draw_glyph_column(m);
        const std::uint16_t start = static_cast<std::uint16_t>(s.write_pos - window_lead);
        m.wait_for_frame();
        m.write_display_start(start);
        step_palette_effects(m);
        if (s.column_count >= 4) {
            c = static_cast<std::uint8_t>(text[s.text_pos]);
            if (c == 0) {
                s.write_pos = first_write_pos;
                clear_scroller_band(m, band_words);
                s.text_pos = 0;
                c = static_cast<std::uint8_t>(text[s.text_pos]);
            }
            ++s.text_pos;
            s.glyph_src = glyph_offset(c);
            s.column_count = 0;
        }
        ++s.column_count;
        s.write_pos = static_cast<std::uint16_t>(s.write_pos + 1);
        if (m.escape_pressed()) {
            return;
        }
    }
}

}  // namespace pelomar::scroller
