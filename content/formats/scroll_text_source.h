#pragma once

// A scroll text of one's own, from a text file, made into what scene 2 scrolls: upper case,
// only characters with a glyph in the font, the blanks at both ends, within the plane's limit.

#include <optional>
#include <string>
#include <string_view>

namespace pelomar::content {

struct ScrollTextFault {
    int line = 0;    // from 1
    int column = 0;  // from 1, in characters (a UTF-8 sequence is one)
    std::string message;
};

struct ScrollText {
    std::string text;                      // ready for the scroller, without the NUL
    std::optional<ScrollTextFault> fault;  // set when the source is refused; text is then empty
};

// Each line break (LF, CR LF or CR) becomes one blank and lower-case letters become capitals;
// the 7 blanks in front and the 39 at the end are added where the source has fewer. Refused:
// a character without a glyph of its own, a text with nothing but blanks, and one longer than
// 11,593 characters with its blanks.
ScrollText prepare_scroll_text(std::string_view source);

}  // namespace pelomar::content
