#pragma once

// The PC's 1 MiB of conventional memory, addressed as paragraph × 16 + offset. The VGA
// window (0xA0000–0xBFFFF) belongs to the video card; the owner of this object routes those
// addresses there, so the bytes here behind that window are never seen.

#include <array>
#include <cstdint>

#include "machine/memory_map.h"

namespace pelomar::pc {

class Memory {
public:
    static constexpr std::uint32_t size = machine::memory_bytes;

    Memory() = default;
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // The linear address of segment:offset; it wraps at 1 MiB as on a PC with A20 off.
    static constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
        return machine::linear_address(segment, offset);
    }

    std::uint8_t read(std::uint32_t address) const { return bytes_[address & (size - 1)]; }
    // All of it, by linear address.
    const std::uint8_t* bytes() const { return bytes_.data(); }
    void write(std::uint32_t address, std::uint8_t value) { bytes_[address & (size - 1)] = value; }

    // Paragraph:offset access for firmware code; a word's high byte wraps within the segment.
    std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) const {
        return read(linear(segment, offset));
    }
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
        write(linear(segment, offset), value);
    }
    std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset) const;
    void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

private:
    // Held in the object, not behind a pointer: the owner keeps it on the heap, and each
    // read is then one load.
    std::array<std::uint8_t, size> bytes_{};
};

}  // namespace pelomar::pc
