// The text that the window shows beside the picture: the title as the legacy WM_NAME holds
// it.

#include <gtest/gtest.h>

#include "host/x11_title.h"

namespace pelomar {
namespace {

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
