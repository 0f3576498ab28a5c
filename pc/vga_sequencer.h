#pragma once

// The VGA sequencer (ports 3C4h index, 3C5h data): clocking mode, map mask and memory mode.

#include <array>
#include <cstdint>

namespace pelomar::pc {

class VgaSequencer {
public:
    void write_index(std::uint8_t value) { index_ = value & 0x07; }
    std::uint8_t index() const { return index_; }
    void write_data(std::uint8_t value) { registers_[index_] = value; }
    std::uint8_t read_data() const { return registers_[index_]; }
    std::uint8_t reg(int index) const { return registers_[index & 0x07]; }

    // Register 02h bits 0–3: the planes that CPU writes reach.
    std::uint8_t map_mask() const { return registers_[2] & 0x0F; }
    // Register 01h bit 5: the screen shows black while the timing runs on.
    bool screen_off() const { return (registers_[1] & 0x20) != 0; }
    // Register 01h bit 3: the dot clock is halved, each pixel is two dots wide.
    bool half_dot_clock() const { return (registers_[1] & 0x08) != 0; }
    // Register 04h bit 2 clear: even CPU addresses reach planes 0 and 2, odd ones 1 and 3.
    bool odd_even() const { return (registers_[4] & 0x04) == 0; }

private:
    std::array<std::uint8_t, 8> registers_{};
    std::uint8_t index_ = 0;
};

}  // namespace pelomar::pc
