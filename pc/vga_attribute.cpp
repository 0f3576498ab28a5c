#include "pc/vga_attribute.h"

namespace pelomar::pc {

bool VgaAttribute::write(std::uint8_t value) {
    if (!data_next_) {
        data_next_ = true;
        const bool old_source = source_;
        index_ = value & 0x1F;
        source_ = (value & 0x20) != 0;
        return old_source != source_;
    }
    data_next_ = false;
    const bool changed = registers_[index_] != value;
    registers_[index_] = value;
    return changed;
}

}  // namespace pelomar::pc
