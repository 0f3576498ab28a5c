#pragma once

// Drawing into the scroller band: one glyph column per frame, and the clear at each wrap.

#include <cstdint>

#include "machine/machine.h"

namespace pelomar::scroller {

// Copies the 160 bytes at `glyph_src` (planes 0-3, 40 rows each) to `write_pos` + 80 × row
// in write mode 0, and moves `glyph_src` on to the glyph's next column. Leaves the map mask
// at 0x08.
void draw_glyph_column(machine::Machine& m);

// Writes `words` zero words from video offset 16,000 in all four planes, in write mode 2 so
// that each zero byte makes eight pixels colour 0; write mode 0 afterwards.
void clear_scroller_band(machine::Machine& m, std::uint16_t words);

}  // namespace pelomar::scroller
