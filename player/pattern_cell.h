#pragma once

// A cell of a pattern in memory: four bytes for one channel in one row, decoded here and
// nowhere else. Once loaded, the 12-bit period that the file holds is replaced by the
// channel's step (module_loader.cpp); the other bits stay as in the file.
//   byte 0  bits 4-7: the sample number's high nibble; bits 0-3: pitch bits 8-11
//   byte 1  pitch bits 0-7
//   byte 2  bits 4-7: the sample number's low nibble; bits 0-3: the effect code
//   byte 3  the effect's parameter

#include <cstdint>

namespace pelomar::player {

// The effect codes that the player acts on; the others do nothing.
enum class Effect : std::uint8_t {
    pattern_break = 0xD,  // to row 0 of the next order position; the parameter is not used
    set_speed = 0xF,      // the row length, from the parameter
};

constexpr std::uint16_t cell_pitch(std::uint8_t byte0, std::uint8_t byte1) {
    return static_cast<std::uint16_t>(((byte0 & 0x0F) << 8) | byte1);
}

// The four bytes as they lie in memory, read by the names of what they hold.
struct PatternCell {
    std::uint8_t byte0 = 0, byte1 = 0, byte2 = 0, byte3 = 0;

    // 0: none (the last one goes on); 1-31 name a sample.
    constexpr std::uint8_t sample() const {
        return static_cast<std::uint8_t>((byte0 & 0xF0) + (byte2 >> 4));
    }
    // 12 bits: the period in the file, the step in memory; 0: no new note.
    constexpr std::uint16_t pitch() const { return cell_pitch(byte0, byte1); }
    constexpr Effect effect() const { return static_cast<Effect>(byte2 & 0x0F); }  // 0-15
    constexpr std::uint8_t parameter() const { return byte3; }
};

// Bytes 0 and 1 of a cell whose byte 0 was `byte0`, with `pitch` in place of its pitch.
constexpr std::uint8_t cell_byte0_with_pitch(std::uint8_t byte0, std::uint16_t pitch) {
    return static_cast<std::uint8_t>((byte0 & 0xF0) | (pitch >> 8));
}
constexpr std::uint8_t cell_byte1_with_pitch(std::uint16_t pitch) {
    return static_cast<std::uint8_t>(pitch & 0xFF);
}

}  // namespace pelomar::player
