#include "pc/vga_dac.h"

namespace pelomar::pc {

VgaDac::VgaDac() = default;

void VgaDac::write_index(std::uint8_t value) {
    write_index_ = value;
    component_ = 0;
    reading_ = false;
}

void VgaDac::read_index(std::uint8_t value) {
    read_index_ = value;
    component_ = 0;
    reading_ = true;
}

void VgaDac::write_data(std::uint8_t value) {
    entries_[write_index_][component_] = value & 0x3F;
    if (++component_ == 3) {
        component_ = 0;
        ++write_index_;
    }
}

std::uint8_t VgaDac::read_data() {
    const std::uint8_t value = entries_[read_index_][component_];
    if (++component_ == 3) {
        component_ = 0;
        ++read_index_;
    }
    return value;
}

std::uint32_t VgaDac::rgb(std::uint8_t index) const {
    const auto& e = entries_[index & mask_];
    const auto show = [](std::uint8_t c) {
        return static_cast<std::uint32_t>((c << 2) | (c >> 4));
    };
    return show(e[0]) << 16 | show(e[1]) << 8 | show(e[2]);
}

}  // namespace pelomar::pc
