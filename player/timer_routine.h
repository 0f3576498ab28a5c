#pragma once

// The timer routine: one output sample per interrupt from the four channels, and the row
// step every row_length interrupts.

#include "machine/machine.h"
#include "player/output_profile.h"

namespace pelomar::player {

// One variant per output device: the sum ÷ 4 to the DAC with rows of 20 interrupts per F
// unit, or the sum ÷ 8 as timer channel 2's count with rows of 24 per F unit.
template <class Device>
void player_tick(machine::Machine& m);

extern template void player_tick<LptDac>(machine::Machine& m);
extern template void player_tick<Speaker>(machine::Machine& m);

}  // namespace pelomar::player
