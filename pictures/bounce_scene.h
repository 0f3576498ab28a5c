#pragma once

// Scene 1: the screen glides down an 800-row picture one row per frame and back up.

#include <cstdint>

namespace pelomar::pictures {

inline constexpr std::uint16_t bounce_row_bytes = 40;
// Past this address the direction turns: the lowest position is 25,040, rows 626-825, whose
// last 26 rows show the cleared memory behind the picture.
inline constexpr std::uint16_t bounce_turn_address = 25'000;

}  // namespace pelomar::pictures
