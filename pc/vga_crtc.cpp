#include "pc/vga_crtc.h"

namespace pelomar::pc {

void VgaCrtc::write_data(std::uint8_t value) {
    const bool protect = (registers_[0x11] & 0x80) != 0;
    if (protect && index_ <= 0x07) {
        if (index_ == 0x07) {
            registers_[0x07] =
                static_cast<std::uint8_t>((registers_[0x07] & ~0x10) | (value & 0x10));
        }
        return;
    }
    registers_[index_] = value;
}

}  // namespace pelomar::pc
