// The text that the window shows beside the picture: the failed demo's last line, for its
// message box, and the title as the legacy WM_NAME holds it.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/last_line.h"
#include "host/x11_title.h"

namespace pelomar {
namespace {

// The pieces arrive as the emulated DOS writes them: a warning first, a reason without its
// line feed; pieces of one byte go through put(), as single characters do.
TEST(WindowText, LastLineOfStandardError) {
    struct Case {
        std::vector<std::string> writes;
        const char* line;  // what the box shows
    };
    const Case cases[] = {
        {{}, ""},
        {{"pelomar: cannot open data file Pelomar.003: file not found\n"},
         "pelomar: cannot open data file Pelomar.003: file not found"},
        // a warning, then the reason
        {{"pelomar: that parallel port is not present; the music will be silent\n",
          "pelomar: not enough memory\n"},
         "pelomar: not enough memory"},
        // one write of two lines; a line begun after the last; blank lines after it
        {{"first\nsecond\n"}, "second"},
        {{"first\n", "seco", "nd"}, "second"},
        {{"dos line\r\n"}, "dos line"},
        {{"the reason\n", "\n\n"}, "the reason"},
        {{"o", "k", "\n"}, "ok"},
    };
    for (const Case& c : cases) {
        std::ostringstream target;
        host::LastLine buffer(target);
        std::ostream errors(&buffer);
        std::string all;
        for (const std::string& w : c.writes) {
            if (w.size() == 1) {
                errors.put(w[0]);
            } else {
                errors << w;
            }
            all += w;
        }
        errors.flush();
        EXPECT_EQ(target.str(), all) << "passed on unchanged";
        EXPECT_EQ(buffer.line(), c.line);
    }
}

TEST(WindowText, TitleInLatin1) {
    // U+00B7 is Latin-1's 0xB7; the em dash has no place there.
    EXPECT_EQ(host::latin1_title("pelomar — the glide · DAC on LPT1"),
              "pelomar -- the glide \xB7 DAC on LPT1");
    EXPECT_EQ(host::latin1_title("pelomar"), "pelomar");
    // a byte that is no UTF-8 is shown as one '?', and the rest still comes through
    EXPECT_EQ(host::latin1_title("a\xFF"
                                 "b"),
              "a?b");
}

}  // namespace
}  // namespace pelomar
