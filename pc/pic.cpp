#include "pc/pic.h"

namespace pelomar::pc {

void Pic::write_command(std::uint8_t value) {
    if ((value & 0x10) != 0) {
        // ICW1: start of initialization.
        mask_ = 0;
        requests_ = 0;
        in_service_ = 0;
        read_in_service_ = false;
        single_ = (value & 0x02) != 0;
        expect_icw4_ = (value & 0x01) != 0;
        init_words_left_ = 1 + (single_ ? 0 : 1) + (expect_icw4_ ? 1 : 0);
        update();
        return;
    }
    if ((value & 0x18) == 0x08) {
        // OCW3: which register port 20h reads.
        if ((value & 0x02) != 0) {
            read_in_service_ = (value & 0x01) != 0;
        }
        return;
    }
    // OCW2: end of interrupt.
    const int kind = value >> 5;
    if (kind == 1) {
        end_of_interrupt();
        return;
    }
    if (kind == 3) {
        in_service_ &= static_cast<std::uint8_t>(~(1u << (value & 0x07)));
    }
    update();
}

void Pic::write_data(std::uint8_t value) {
    if (init_words_left_ > 0) {
        const int total = 1 + (single_ ? 0 : 1) + (expect_icw4_ ? 1 : 0);
        if (init_words_left_ == total) {
            vector_base_ = value & 0xF8;  // ICW2
        }
        --init_words_left_;  // ICW3 and ICW4 change nothing that is modelled
        return;
    }
    mask_ = value;
    update();
}

}  // namespace pelomar::pc
