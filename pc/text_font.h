#pragma once

// The text mode's character set: 256 characters of 8 × 16 pixels in code-page-437 order,
// one byte per pixel row (top first), bit 7 the leftmost pixel. It is rendered from a
// TrueType font when the program is built.

#include <array>
#include <cstdint>

namespace pelomar::pc {

extern const std::array<std::array<std::uint8_t, 16>, 256> text_font;

}  // namespace pelomar::pc
