#pragma once

// The text that scene 2 scrolls, in upper case and only in characters with a glyph of their
// own, ended by a NUL.

#include <cstddef>

namespace pelomar::scroller {

inline constexpr std::size_t scroll_text_length = 3'699;  // characters before the NUL

extern const char scroll_text[scroll_text_length + 1];

}  // namespace pelomar::scroller
