#pragma once

// The text that scene 2 scrolls, in upper case and only in characters with a glyph of their
// own, ended by a NUL.

#include <cstddef>

namespace pelomar::scroller {

inline constexpr std::size_t scroll_text_length = 3'699;  // characters before the NUL
// The longest text whose columns stay inside the 64 KiB plane: a pass writes up to byte
// 19,160 + 4 × the number of characters.
inline constexpr std::size_t scroll_text_limit = 11'593;
inline constexpr std::size_t scroll_text_lead = 7;   // blanks that let the first word run in
inline constexpr std::size_t scroll_text_tail = 39;  // blanks that let the last words out

extern const char scroll_text[scroll_text_length + 1];

// The text the scene scrolls: the stored one unless the host set another, which follows the
// same rules (upper case, glyphs of the font only, the blanks at both ends, at most the limit)
// and lives as long as the run. A null pointer restores the stored text.
const char* current_scroll_text();
void use_scroll_text(const char* text);

}  // namespace pelomar::scroller
