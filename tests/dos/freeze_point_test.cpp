#include <gtest/gtest.h>

#include <string>

#include "freeze/freezing_machine.h"

namespace {

using pelomar::freeze::FreezePoint;
using pelomar::freeze::parse_freeze_point;

struct TailCase {
    const char* tail;  // as DOS hands it over: after the program's name, up to the CR
    bool ok;
    FreezePoint point;
};

TEST(FreezePoint, ReadsTheCommandTail) {
    const TailCase cases[] = {
        {" 3 2 500", true, {'3', 2, 500}},
        {"1 0 0\r", true, {'1', 0, 0}},  // the carriage return that ends a DOS tail
        {"\t2  3   99999999 ", true, {'2', 3, 99'999'999}},
        {"", false, {}},
        {"3 2", false, {}},        // too few numbers
        {"3 2 500 1", false, {}},  // too many
        {"4 1 10", false, {}},     // no such device
        {"0 1 10", false, {}},
        {"3 4 10", false, {}},  // no such scene
        {"3 1 -5", false, {}},
        {"3 1 1x", false, {}},
        {"3 1 999999999999", false, {}},  // more iterations than 32 bits hold
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.tail);
        FreezePoint point;
        const std::string tail = c.tail;
        ASSERT_EQ(parse_freeze_point(tail.data(), tail.size(), point), c.ok);
        if (c.ok) {
            EXPECT_EQ(point.device_key, c.point.device_key);
            EXPECT_EQ(point.scene, c.point.scene);
            EXPECT_EQ(point.iterations, c.point.iterations);
        }
    }
}

}  // namespace
