// The clock on its own: events at their instants, in a fixed order when they coincide, and
// the next instant that a program polling the input status could tell from now.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/scheduler.h"
#include "pc/vga_timing.h"

namespace pelomar::test {
namespace {

using pc::Time;
using pc::vga_timing::line_start;
using pc::vga_timing::lines_per_frame;

struct Seen {
    std::string event;
    Time at;
    bool operator==(const Seen&) const = default;
};

// Logs each event; the board's part of rescheduling is to clear a time once it has come.
class EventLog final : public pc::Scheduler::Events {
public:
    void image_done(std::uint32_t period) override {
        log.push_back({"image " + std::to_string(period), scheduler.now()});
    }
    void retrace_begins() override { log.push_back({"retrace", scheduler.now()}); }
    void key_code_due() override {
        log.push_back({"key", scheduler.now()});
        scheduler.set_key_time(pc::never);
    }
    void timer0_rises() override {
        log.push_back({"timer", scheduler.now()});
        scheduler.set_timer0_time(pc::never);
    }

    pc::Scheduler scheduler{*this};
    std::vector<Seen> log;
};

// The input status from the video events' phase is the status of the display timing, at
// every step of a walk over two frames in steps that land on and beside the line edges.
TEST(Scheduler, InputStatusFollowsTheDisplayTiming) {
    EventLog events;
    pc::Scheduler& s = events.scheduler;
    const Time end = line_start(2 * lines_per_frame + 20);
    Time step = 1;
    for (Time t = 0; t < end; t += step) {
        s.advance_to(t);
        ASSERT_EQ(s.input_status(), pc::vga_timing::input_status(t)) << "at " << t << " ps";
        step = step * 7 % 9'999'991 + 1;  // up to 10 µs, a third of a line
    }
    EventLog edges;
    int checked = 0;
    for (const std::uint64_t line : {399, 400, 411, 412, 413, 414, 448, 449, 450}) {
        for (const Time t : {line_start(line) - 1, line_start(line), line_start(line) + 1}) {
            edges.scheduler.advance_to(t);
            EXPECT_EQ(edges.scheduler.input_status(), pc::vga_timing::input_status(t))
                << "line " << line << " at " << t << " ps";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 27);
    // The horizontal blanking's edges of every line of four frames, to the picosecond: the
    // first instant of dot 640 and of the next line, and the instant before each. A dot
    // begins exactly on a picosecond only every 1,007 dots; the first such dot 640 of a
    // displayed line is in line 62 of frame 3.
    EventLog dots;
    for (std::uint64_t line = 0; line < 4 * lines_per_frame; ++line) {
        for (const std::uint64_t dot : {640, 800}) {
            const Time edge = pc::dots_to_time(line * pc::vga_timing::dots_per_line + dot);
            for (const Time t : {edge - 1, edge}) {
                dots.scheduler.advance_to(t);
                ASSERT_EQ(dots.scheduler.input_status(), pc::vga_timing::input_status(t))
                    << "line " << line << " dot " << dot << " at " << t << " ps";
            }
        }
    }
}

TEST(Scheduler, EventsComeAtTheirInstantsAndInAFixedOrderWhenTheyCoincide) {
    EventLog events;
    pc::Scheduler& s = events.scheduler;
    const Time image = line_start(400);
    s.set_timer0_time(image);
    s.set_key_time(image);
    s.advance_to(image - 1);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(s.now(), image - 1);

    s.advance_to(line_start(lines_per_frame + 400));
    const std::vector<Seen> expected = {
        {"image 0", image},
        {"key", image},
        {"timer", image},
        {"retrace", line_start(412)},
        {"image 1", line_start(lines_per_frame + 400)},
    };
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(s.next_event(), line_start(lines_per_frame + 412));
}

TEST(Scheduler, APollSeesTheNextRetraceEdgeOrAnEarlierEvent) {
    struct Case {
        Time now;
        Time timer0;
        Time seen;
    };
    const Case cases[] = {
        {line_start(100), pc::never, line_start(412)},
        {line_start(412), pc::never, line_start(414)},
        {line_start(413) + 5, pc::never, line_start(414)},
        {line_start(414), pc::never, line_start(lines_per_frame + 412)},
        {line_start(100), line_start(200), line_start(200)},
    };
    for (const Case& c : cases) {
        EventLog events;
        events.scheduler.advance_to(c.now);
        events.scheduler.set_timer0_time(c.timer0);
        EXPECT_EQ(events.scheduler.next_event_seen_by_a_poll(), c.seen) << c.now;
    }
}

// The short way to the timer's rise against the event loop: it is taken exactly when the
// loop's first event up to the limit would be the rise, and leaves the clock where the loop
// would run that event.
TEST(Scheduler, TheTimersRiseIsReachedDirectlyExactlyWhenItIsTheFirstEventWithinTheLimit) {
    const Time image = line_start(400);  // the first video event
    struct Case {
        Time timer0;
        Time key;
        Time limit;
        const char* why;
    };
    const Case cases[] = {
        {1000, pc::never, pc::never, "the rise alone"},
        {1000, pc::never, 1000, "the rise at the limit"},
        {1000, pc::never, 999, "the rise beyond the limit"},
        {1000, 1000, pc::never, "a key code at the same instant comes first"},
        {1000, 1001, pc::never, "a key code just after"},
        {1001, 1000, pc::never, "a key code just before"},
        {image, pc::never, pc::never, "the image's end at the same instant comes first"},
        {image - 1, pc::never, pc::never, "just before the image's end"},
        {pc::never, pc::never, pc::never, "no rise coming"},
    };
    for (const Case& c : cases) {
        EventLog direct;
        EventLog general;
        for (EventLog* e : {&direct, &general}) {
            e->scheduler.set_timer0_time(c.timer0);
            e->scheduler.set_key_time(c.key);
        }
        const bool taken = direct.scheduler.advance_to_timer0_rise(c.limit);
        general.scheduler.advance_to(std::min(c.limit, line_start(lines_per_frame)));
        const bool rise_first = !general.log.empty() && general.log[0].event == "timer";
        EXPECT_EQ(taken, rise_first) << c.why;
        EXPECT_EQ(direct.scheduler.now(), taken ? general.log[0].at : 0) << c.why;
        EXPECT_TRUE(direct.log.empty()) << c.why << ": the caller runs the rise";
    }
}

}  // namespace
}  // namespace pelomar::test
