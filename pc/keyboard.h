#pragma once

// The keyboard as port 60h shows it: the last scan code that the keyboard sent, a make
// code while a key goes down and the break code (make | 0x80) when it comes up. Each code
// raises interrupt line 1. Scripted keys wait here for the frame at which they are pressed;
// the first code of a frame arrives as the frame begins and any further ones follow a
// millisecond apart, as the keyboard's serial line delivers them.

#include <cstdint>
#include <map>
#include <vector>

#include "pc/key_event.h"

namespace pelomar::pc {

class Keyboard {
public:
    // Keeps the scripted keys of frames 1 and up; the break of a key comes `hold` frames
    // after its make (at least one).
    void schedule(const std::vector<KeyEvent>& keys);
    struct Code {
        std::uint8_t code;       // make or break code
        std::uint8_t character;  // what the key types (for a make code)
    };
    // The codes that the keyboard sends as frame `frame` begins, in script order.
    std::vector<Code> take_codes_for(std::uint64_t frame);

    void send(std::uint8_t code) { data_ = code; }
    std::uint8_t data() const { return data_; }

private:
    std::multimap<std::uint64_t, Code> scheduled_;  // by frame
    std::uint8_t data_ = 0;
};

}  // namespace pelomar::pc
