#pragma once

// The VGA DAC: 256 colour entries of three 6-bit components. Port 3C8h sets the write
// index, 3C7h the read index; 3C9h moves the components red, green, blue in turn and then
// steps the index on. Port 3C6h is the pixel mask.

#include <array>
#include <cstdint>

namespace pelomar::pc {

class VgaDac {
public:
    VgaDac();

    void write_index(std::uint8_t value);
    void read_index(std::uint8_t value);
    void write_data(std::uint8_t value);
    std::uint8_t read_data();
    std::uint8_t write_index_value() const { return write_index_; }
    // 3C7h read: 0 after a write index was set, 3 after a read index.
    std::uint8_t state() const { return reading_ ? 0x03 : 0x00; }
    void write_mask(std::uint8_t value) { mask_ = value; }
    std::uint8_t mask() const { return mask_; }

    // Entry `index` (after the pixel mask) as 0x00RRGGBB; a 6-bit component c shows as
    // (c << 2) | (c >> 4).
    std::uint32_t rgb(std::uint8_t index) const;
    std::array<std::uint8_t, 3> entry(std::uint8_t index) const { return entries_[index]; }

private:
    std::array<std::array<std::uint8_t, 3>, 256> entries_{};
    std::uint8_t write_index_ = 0;
    std::uint8_t read_index_ = 0;
    std::uint8_t component_ = 0;  // 0 red, 1 green, 2 blue
    bool reading_ = false;
    std::uint8_t mask_ = 0xFF;
};

}  // namespace pelomar::pc
