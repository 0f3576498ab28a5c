#pragma once

// The demo's entry and scene script.

#include <cstdint>

#include "machine/machine.h"

namespace pelomar::driver {

inline constexpr std::uint8_t timer_only_mask =
    static_cast<std::uint8_t>(~machine::irq_mask::timer);

// The master interrupt controller's mask as found just before scene 1's frame loop.
std::uint8_t saved_interrupt_mask();

// The scene whose steps (load, frame loop) run: 1 to 3, 0 before scene 1.
int current_scene();

// Runs the whole demo. Never returns: every path ends in `terminate`.
[[noreturn]] void run_demo(machine::Machine& m);

}  // namespace pelomar::driver
