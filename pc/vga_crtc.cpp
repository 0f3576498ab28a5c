#include "pc/vga_crtc.h"

#include "machine/hardware.h"

namespace pelomar::pc {

namespace crtc = machine::crtc;

void VgaCrtc::write_data(std::uint8_t value) {
    const bool protect = (registers_[crtc::vertical_retrace_end] & 0x80) != 0;
    if (protect && index_ <= crtc::overflow) {
        if (index_ == crtc::overflow) {
            registers_[crtc::overflow] =
                static_cast<std::uint8_t>((registers_[crtc::overflow] & ~0x10) | (value & 0x10));
        }
        return;
    }
    registers_[index_] = value;
}

}  // namespace pelomar::pc
