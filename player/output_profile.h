#pragma once

// The sound output chosen at the prompt and the rates and factors that the module player
// uses for it. Chosen once at start-up, before the first module is loaded; the loader, the
// timer routine and the installation read it.

#include <cstdint>
#include <variant>

#include "machine/hardware.h"

namespace pelomar::player {

// An 8-bit DAC on the data register of a parallel port.
struct LptDac {
    std::uint16_t lpt_port = 0;  // I/O address of the data register; 0 when the port is absent
};

// The PC speaker, driven by pulse width through timer channel 2.
struct Speaker {};

using OutputDevice = std::variant<LptDac, Speaker>;

struct OutputProfile {
    std::uint16_t timer_divisor;       // timer channel 0 divisor while the player runs
    std::uint16_t step_divisor;        // divides every note's table value at load time
    std::uint16_t row_multiplier;      // interrupts per unit of 10 × effect F's parameter
    std::uint16_t default_row_length;  // interrupts per row at program start (F06)
};

inline constexpr OutputProfile lpt_dac_profile{119, 10, 20, 1200};  // 10,026.7 Hz
inline constexpr OutputProfile speaker_profile{99, 12, 24, 1440};   // 12,052.3 Hz

// Output samples (timer interrupts) per second: the timer's input clock over the divisor.
constexpr double output_rate(const OutputProfile& profile) {
    return static_cast<double>(machine::timer_clock_hz) / profile.timer_divisor;
}

// Until the prompt is answered: the DAC of no port, with its profile.
struct OutputSettings {
    OutputDevice device = LptDac{0};
    OutputProfile profile = lpt_dac_profile;
};

// The device and profile in force (part of the player's state).
OutputSettings& output_settings();

inline bool uses_speaker() {
    return std::holds_alternative<Speaker>(output_settings().device);
}

}  // namespace pelomar::player
