#pragma once

// BIOS teletype output on the text screen (INT 10h AH=0Eh): characters at the cursor of
// page 0 in the BIOS data area, carriage return, line feed, backspace, wrapping at the end
// of a line and scrolling at the bottom. Only in text mode; in graphics modes nothing is
// drawn.

#include <cstdint>
#include <string_view>

#include "pc/bus.h"

namespace pelomar::pc::text_screen {

// Writes the characters and then moves the hardware cursor (CRT controller 0Eh/0Fh) to the
// new position once.
void write(Bus& bus, std::string_view text);

}  // namespace pelomar::pc::text_screen
