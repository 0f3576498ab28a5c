#include "scroller/display_start.h"

namespace pelomar::scroller {

void write_display_start(machine::Machine& m, std::uint16_t address) {
    m.write_crtc(crtc_start_low, static_cast<std::uint8_t>(address & 0xFF));
    m.write_crtc(crtc_start_high, static_cast<std::uint8_t>(address >> 8));
}

}  // namespace pelomar::scroller
