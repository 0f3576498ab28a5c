#pragma once

// The live window's title: the scene on screen and where the sound goes, as the PC's hardware
// shows them, e.g. "pelomar — the glide · DAC on LPT1".

#include <cstdint>
#include <string>

#include "pc/sinks.h"

namespace pelomar::app {

// The scene is the one whose data file DOS opened last; `lpt1` and `lpt2` are the parallel
// ports' addresses (0 for an absent one), which explain a run that plays to nowhere.
std::string window_title(const pc::PcInput& pc, std::uint16_t lpt1, std::uint16_t lpt2);

}  // namespace pelomar::app
