#pragma once

// The split-screen text scroller of scene 2 and its palette, as the scene script and the
// rolling scene use them.

#include <cstdint>

#include "machine/machine.h"

namespace pelomar::scroller {

// Clears scene 1's picture and programs the split screen.
void set_up_split_screen(machine::Machine& m);
// Writes a 10-bit line compare value into CRTC 18h and its bits 8 and 9 into 07h and 09h.
void set_line_compare(machine::Machine& m, std::uint16_t value);
void set_scroller_palette(machine::Machine& m);
void run_scroller_scene(machine::Machine& m);

// Puts all state of the scroller scene at its program-start values.
void reset_scroller_state();

}  // namespace pelomar::scroller
