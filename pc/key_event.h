#pragma once

#include <cstdint>

namespace pelomar::pc {

// One key of a key script or of the live keyboard.
struct KeyEvent {
    std::uint8_t scan_code = 0;  // make code, 1..0x7F
    std::uint8_t ascii = 0;      // character code that DOS returns; 0 for an extended key
    // 0: typed into the keyboard buffer before power-on. N ≥ 1: the make code reaches port
    // 60h as frame N begins and the break code `hold` frames later.
    std::uint32_t frame = 0;
    std::uint32_t hold = 1;
};

}  // namespace pelomar::pc
