#pragma once

// The VGA attribute controller (port 3C0h, index and data alternately; 3C1h reads data).
// Its palette registers map a pixel's 4-bit colour to a DAC entry.

#include <array>
#include <cstdint>

namespace pelomar::pc {

class VgaAttribute {
public:
    // A write to 3C0h: the index when the flip-flop is clear, else the data. Returns true when
    // a register changed (so the colour table must be rebuilt).
    bool write(std::uint8_t value);
    std::uint8_t read_index() const {
        return static_cast<std::uint8_t>(index_ | (source_ ? 0x20 : 0));
    }
    std::uint8_t read_data() const { return registers_[index_]; }
    // Reading input status 1 (3DAh) clears the flip-flop, so the next write is an index.
    void reset_flip_flop() { data_next_ = false; }
    std::uint8_t reg(int index) const { return registers_[index % registers_.size()]; }
    // Index bit 5 (palette address source): the display uses the palette only while it is set.
    bool palette_source() const { return source_; }

    bool graphics() const { return (registers_[0x10] & 0x01) != 0; }
    bool blink() const { return (registers_[0x10] & 0x08) != 0; }

private:
    std::array<std::uint8_t, 0x20> registers_{};
    std::uint8_t index_ = 0;
    bool source_ = false;
    bool data_next_ = false;
};

}  // namespace pelomar::pc
