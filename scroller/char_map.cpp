#include "scroller/char_map.h"

namespace pelomar::scroller {

namespace {

constexpr std::array<std::uint8_t, 92> make_char_map() {
    std::array<std::uint8_t, 92> map{};  // every code not named below: the blank
    map[' '] = 0;
    map['!'] = 1;
    map['"'] = 2;
    map['-'] = 3;
    map['\''] = 4;
    map['('] = 5;
    map[')'] = 6;
    map['+'] = 7;
    map[','] = 8;
    map['.'] = 9;
    for (int digit = 0; digit < 10; ++digit) {
        map['0' + digit] = static_cast<std::uint8_t>(10 + digit);
    }
    map['?'] = 20;
    for (int letter = 0; letter < 26; ++letter) {
        map['A' + letter] = static_cast<std::uint8_t>(21 + letter);
    }
    map['['] = 47;
    return map;
}

}  // namespace

const std::array<std::uint8_t, 92> char_map = make_char_map();

std::uint16_t glyph_offset(std::uint8_t code) {
    std::uint16_t glyph = code < char_map.size() ? char_map[code] : blank_glyph;
    if (glyph >= glyph_count) {
        glyph = blank_glyph;
    }
    return static_cast<std::uint16_t>(glyph * glyph_bytes);
}

}  // namespace pelomar::scroller
