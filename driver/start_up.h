#pragma once

// Start-up: the load-address check, the sound prompt and the output profile.

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace pelomar::driver {

// The highest paragraph at which a program of `paragraphs` may be loaded, so that all of it
// stays below the fixed memory areas from paragraph 0x4000 up.
constexpr std::uint16_t highest_load_segment_for(std::uint16_t paragraphs) {
    return static_cast<std::uint16_t>(machine::picture_buffer - paragraphs);
}
// For code and data of less than 32 KiB.
inline constexpr std::uint16_t highest_load_segment = highest_load_segment_for(0x800);

inline constexpr std::string_view not_enough_memory = "Not enough memory.$";
inline constexpr std::string_view sound_prompt =
    "What sound do you want?\n\r"
    "1) To my VudovEviviv in LPT1\n\r"
    "2) To my VudovEviviv in LPT2\n\r"
    "3) to my RAZE RE-Davozud\n\r"
    "Press 1,2 or 3$";

// Ends the program with "Not enough memory." when it was loaded too high.
void check_load_address(machine::Machine& m);
// Prints the prompt, reads one key and sets the output device.
void choose_output_device(machine::Machine& m);
// Puts the speaker profile in force when the speaker was chosen.
void apply_output_profile();

}  // namespace pelomar::driver
