#pragma once

// How the PC's own firmware (BIOS video services, the text screen) reaches the hardware:
// port accesses that cost time and are traced like any program's, and memory, with no
// interrupt delivered in between.

#include <cstdint>

namespace pelomar::pc {

class Vga;

class Bus {
public:
    virtual ~Bus() = default;
    virtual void out8(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t in8(std::uint16_t port) = 0;
    virtual std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) = 0;
    virtual void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) = 0;
    // The VGA itself, for what firmware does inside the card (clearing the planes, resetting
    // the attribute flip-flop). The scan-out has caught up with the present when it returns.
    virtual Vga& vga() = 0;

    std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset) {
        return static_cast<std::uint16_t>(read_byte(segment, offset) |
                                          read_byte(segment, static_cast<std::uint16_t>(offset + 1))
                                              << 8);
    }
    void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
        write_byte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
        write_byte(segment, static_cast<std::uint16_t>(offset + 1),
                   static_cast<std::uint8_t>(value >> 8));
    }
};

}  // namespace pelomar::pc
