#include "content/formats/scroll_text_source.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "content/formats/number_text.h"
#include "scroller/char_map.h"
#include "scroller/scroll_text.h"

namespace pelomar::content {

namespace {

struct Position {
    int line = 1;
    int column = 1;
};

// The blank, and every code that the character map sends to a glyph of the font other than
// the blank: '[' maps one past the font and codes beyond the map show the blank.
bool has_glyph(unsigned char c) {
    if (c == ' ') {
        return true;
    }
    if (c >= scroller::char_map.size()) {
        return false;
    }
    const std::uint8_t glyph = scroller::char_map[c];
    return glyph != scroller::blank_glyph && glyph < scroller::glyph_count;
}

// The whole UTF-8 sequence that starts at `at`, for the message.
std::string character_at(std::string_view source, std::size_t at) {
    std::size_t end = at + 1;
    while (end < source.size() && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80) {
        ++end;
    }
    const unsigned char c = static_cast<unsigned char>(source[at]);
    if (c < 0x20 || c == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", c);
        return std::string("the control character ") + code;
    }
    return "'" + std::string(source.substr(at, end - at)) + "'";
}

ScrollText refuse(Position at, std::string message) {
    ScrollText result;
    result.fault = ScrollTextFault{at.line, at.column, std::move(message)};
    return result;
}

}  // namespace

ScrollText prepare_scroll_text(std::string_view source) {
    if (source.substr(0, 3) == "\xEF\xBB\xBF") {  // a UTF-8 byte order mark
        source.remove_prefix(3);
    }
    std::string body;
    std::vector<Position> where;  // of each character of `body` in the source
    Position at;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c == '\n' || c == '\r') {
            body += ' ';
            where.push_back(at);
            if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
                ++i;
            }
            at = {at.line + 1, 1};
            continue;
        }
        const unsigned char upper = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
        if (!has_glyph(upper)) {
            return refuse(at, character_at(source, i) +
                                  " has no glyph in the font; the text may hold letters, "
                                  "digits, blanks and ! \" - ' ( ) + , . ?");
        }
        body += static_cast<char>(upper);
        where.push_back(at);
        ++at.column;
    }
    const std::size_t first = body.find_first_not_of(' ');
    if (first == std::string::npos) {
        return refuse(at, "the text has nothing to show but blanks");
    }
    const std::size_t trailing = body.size() - 1 - body.find_last_not_of(' ');
    const std::size_t lead =
        first < scroller::scroll_text_lead ? scroller::scroll_text_lead - first : 0;
    const std::size_t tail =
        trailing < scroller::scroll_text_tail ? scroller::scroll_text_tail - trailing : 0;
    const std::size_t length = lead + body.size() + tail;
    if (length > scroller::scroll_text_limit) {
        // The first character past the limit, or the text's end when only the added blanks
        // pass it.
        const std::size_t past = scroller::scroll_text_limit - lead;
        return refuse(past < where.size() ? where[past] : at,
                      "the text is longer than " + with_commas(scroller::scroll_text_limit) +
                          " characters (" + with_commas(length) +
                          " with its blanks at both ends); more would run past the end of video "
                          "memory's plane");
    }
    ScrollText result;
    result.text = std::string(lead, ' ') + body + std::string(tail, ' ');
    return result;
}

}  // namespace pelomar::content
