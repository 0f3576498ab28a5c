#pragma once

// The video BIOS (INT 10h): mode sets for modes 03h and 0Dh and the screen on/off service.
// A mode set programs the VGA through its ports, as the BIOS does, so its writes cost time
// and appear in the port trace.

#include <cstdint>

#include "pc/bus.h"

namespace pelomar::pc::bios {

// AH=00h. Modes 03h (80 × 25 text) and 0Dh (320 × 200, 16 colours); bit 7 keeps video
// memory as it is. Other modes are not supported and change nothing.
void set_video_mode(Bus& bus, std::uint8_t mode);
// The register values of a mode set straight into the card, without time or trace: the
// state in which the power-on self test leaves the VGA.
void power_on_video(Bus& bus);
// AH=12h BL=36h: sequencer register 01h bit 5 set (screen off) or clear.
void set_video_refresh(Bus& bus, bool on);

}  // namespace pelomar::pc::bios
