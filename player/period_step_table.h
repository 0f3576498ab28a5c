#pragma once

// Playback steps for the module format's note periods.

#include <array>
#include <cstdint>

namespace pelomar::player {

// Indexed by period 0..856. Value ÷ the profile's step divisor is the advance through a sample,
// in 1/256 byte, per output sample. Only the 36 periods of the three-octave note range hold a
// value; every other entry, period 0 included, is 0.
using PeriodStepTable = std::array<std::uint16_t, 857>;

const PeriodStepTable& period_step_table();

// The 12-bit step for a cell's period under `step_divisor`. Periods outside the table
// (857..4095) have no step, like every period that is not a note: they give 0, no note.
std::uint16_t step_for_period(std::uint16_t period, std::uint16_t step_divisor);

}  // namespace pelomar::player
