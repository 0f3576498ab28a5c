#include "pc/memory.h"

namespace pelomar::pc {

std::uint16_t Memory::read_word(std::uint16_t segment, std::uint16_t offset) const {
    const std::uint8_t low = read_byte(segment, offset);
    const std::uint8_t high = read_byte(segment, static_cast<std::uint16_t>(offset + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void Memory::write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    write_byte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    write_byte(segment, static_cast<std::uint16_t>(offset + 1),
               static_cast<std::uint8_t>(value >> 8));
}

}  // namespace pelomar::pc
