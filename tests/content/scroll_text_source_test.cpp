// A scroll text of one's own: what is made of a source, and where a refused one goes wrong.

#include <gtest/gtest.h>

#include <string>

#include "content/formats/scroll_text_source.h"

namespace pelomar {
namespace {

const std::string lead(7, ' ');
const std::string tail(39, ' ');

TEST(ScrollTextSource, AcceptedTextsBecomeWhatTheScrollerShows) {
    struct Case {
        std::string source;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"Hello, world!", lead + "HELLO, WORLD!" + tail, "upper-cased, blanks added at both ends"},
        {"two\nlines\r\nand\rmore\n", lead + "TWO LINES AND MORE" + tail,
         "each line break, of any kind, is one blank"},
        {"\xEF\xBB\xBFok", lead + "OK" + tail, "a byte order mark is no character"},
        {"   A", lead + "A" + tail, "three blanks in front made up to seven"},
        {std::string(9, ' ') + "A" + std::string(40, ' '),
         std::string(9, ' ') + "A" + std::string(40, ' '), "more blanks than needed are kept"},
        {"\"QUOTED\" (1+2) -'?.", lead + "\"QUOTED\" (1+2) -'?." + tail,
         "every mark with a glyph, the quotation mark too"},
        {std::string(11'593 - 46, 'A'), lead + std::string(11'593 - 46, 'A') + tail,
         "exactly the limit with its blanks"},
    };
    for (const Case& c : cases) {
        const content::ScrollText got = content::prepare_scroll_text(c.source);
        EXPECT_FALSE(got.fault) << c.why << ": " << got.fault->message;
        EXPECT_EQ(got.text, c.text) << c.why;
    }
}

TEST(ScrollTextSource, RefusedTextsSayWhere) {
    struct Case {
        std::string source;
        int line;
        int column;
        const char* says;
        const char* why;
    };
    const Case cases[] = {
        {"GOOD [BAD]", 1, 6, "'[' has no glyph", "the bracket maps past the font"},
        {"one\ntwo\nthr/ee", 3, 4, "'/'", "lines counted from 1 across line breaks"},
        {"a\r\nb\r\nc_", 3, 2, "'_'", "CR LF is one line break"},
        {"caf\xC3\xA9 au lait", 1, 4, "'\xC3\xA9'", "a UTF-8 letter, shown whole"},
        {"\xC3\xA9t\xC3\xA9 x\\", 1, 1, "'\xC3\xA9'", "the first bad character counts"},
        {"ab\tcd", 1, 3, "the control character 0x09", "a tab"},
        {std::string("ab\0cd", 5), 1, 3, "0x00", "the terminator's code inside the text"},
        {"x\x80y", 1, 2, "'\x80'", "a stray UTF-8 continuation byte"},
        {"ok\n~", 2, 1, "'~'", "a mark beyond the map"},
        {"  \n \n", 3, 1, "nothing to show", "only blanks and line breaks"},
        {"", 1, 1, "nothing to show", "an empty file"},
        {std::string(11'593 - 45, 'A'), 1, 11'593 - 45 + 1, "11,594 with its blanks",
         "one over, and only by the blanks added at the end: the text's end"},
        {"A\n" + std::string(11'600, 'B'), 2, 11'585, "longer than 11,593",
         "the first character past the limit, counting the 7 blanks added in front"},
    };
    for (const Case& c : cases) {
        const content::ScrollText got = content::prepare_scroll_text(c.source);
        ASSERT_TRUE(got.fault) << c.why;
        EXPECT_EQ(got.fault->line, c.line) << c.why;
        EXPECT_EQ(got.fault->column, c.column) << c.why;
        EXPECT_NE(got.fault->message.find(c.says), std::string::npos)
            << c.why << ": " << got.fault->message;
        EXPECT_EQ(got.text, "") << c.why;
    }
}

}  // namespace
}  // namespace pelomar
