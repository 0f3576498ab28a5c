#include "pc/keyboard.h"

#include <algorithm>

namespace pelomar::pc {

void Keyboard::schedule(const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) {
        if (key.frame == 0) {
            continue;
        }
        const std::uint8_t make = key.scan_code & 0x7F;
        const std::uint64_t release =
            std::uint64_t{key.frame} + std::max<std::uint32_t>(key.hold, 1);
        scheduled_.emplace(key.frame, Code{make, key.ascii});
        scheduled_.emplace(release, Code{static_cast<std::uint8_t>(make | 0x80), key.ascii});
    }
}

std::vector<Keyboard::Code> Keyboard::take_codes_for(std::uint64_t frame) {
    std::vector<Code> codes;
    const auto [first, last] = scheduled_.equal_range(frame);
    for (auto it = first; it != last; ++it) {
        codes.push_back(it->second);
    }
    scheduled_.erase(first, last);
    return codes;
}

}  // namespace pelomar::pc
