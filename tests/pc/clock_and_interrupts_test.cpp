// The virtual clock's cost model and the delivery of interrupts to the main flow.

#include <gtest/gtest.h>

#include <vector>

#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "tests/pc/pc_test_support.h"

namespace pelomar::test {
namespace {

using pc::Time;
constexpr Time microsecond = 1'000'000;

// What the test handlers saw. Interrupt routines are plain functions, so they report here.
struct HandlerLog {
    std::vector<Time> times;
    std::vector<Time> key_times;  // of the keyboard handler, where a test installs it
    int depth = 0;
    int deepest = 0;
};
HandlerLog log_;

void counting_handler(machine::Machine& m) {
    log_.times.push_back(static_cast<pc::Pc&>(m).now());
    m.end_of_interrupt();
}

void handler_without_eoi(machine::Machine& m) {
    log_.times.push_back(static_cast<pc::Pc&>(m).now());
}

// Busy-waits across several timer edges, as a handler never should; any nested delivery
// would show in the depth.
void slow_handler(machine::Machine& m) {
    ++log_.depth;
    log_.deepest = std::max(log_.deepest, log_.depth);
    log_.times.push_back(static_cast<pc::Pc&>(m).now());
    m.enable_interrupts();
    for (int i = 0; i < 50; ++i) {
        m.read_interrupt_mask();
    }
    m.end_of_interrupt();
    --log_.depth;
}

void handler_that_disables(machine::Machine& m) {
    log_.times.push_back(static_cast<pc::Pc&>(m).now());
    m.disable_interrupts();
    m.end_of_interrupt();
}

// Reprograms the timer as its first interrupt is served, so that the rises after it follow
// the new divisor.
void handler_that_reprograms(machine::Machine& m) {
    log_.times.push_back(static_cast<pc::Pc&>(m).now());
    if (log_.times.size() == 1) {
        m.set_timer0_divisor(150);
    }
    m.end_of_interrupt();
}

void key_handler(machine::Machine& m) {
    log_.key_times.push_back(static_cast<pc::Pc&>(m).now());
    m.read_keyboard_data();
    m.end_of_interrupt();
}

struct HandlerFailed {};

// Fails in its third interrupt, before its end of interrupt.
void handler_that_throws(machine::Machine& m) {
    log_.times.push_back(static_cast<pc::Pc&>(m).now());
    if (log_.times.size() == 3) {
        throw HandlerFailed{};
    }
    m.end_of_interrupt();
}

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override { log_ = {}; }
    // Busy-waits until the clock has reached t.
    void spin_until(Time t) {
        while (pc_.now() < t) {
            pc_.in_vertical_retrace();
        }
    }
    pc::Pc pc_{{}, {}};
};

// Ports and video memory are on the ISA bus; conventional memory costs nothing.
TEST_F(Interrupts, EachPortAccessCostsOneMicrosecondAndEachVideoWriteItsBusCycle) {
    pc_.out8(0x80, 1);
    EXPECT_EQ(pc_.now(), 1 * microsecond);
    pc_.in8(0x21);
    EXPECT_EQ(pc_.now(), 2 * microsecond);
    for (int i = 0; i < 1000; ++i) {
        pc_.write_byte(0x1000, static_cast<std::uint16_t>(i), 7);
        pc_.read_byte(0x1000, static_cast<std::uint16_t>(i));
    }
    EXPECT_EQ(pc_.now(), 2 * microsecond);
    for (int i = 0; i < 1000; ++i) {
        pc_.write_byte(0xA000, static_cast<std::uint16_t>(i), 1);
    }
    EXPECT_EQ(pc_.now(), 2 * microsecond + 1000 * 960'000);
}

TEST_F(Interrupts, BusyWaitReturnsJustAfterEachRetraceStartAndServesTheTimerOnTheWay) {
    pc_.set_vector(0x08, counting_handler);
    pc_.set_timer0_divisor(119);     // the count's high byte is the 3rd access: tick 3
    const std::uint64_t origin = 4;  // the count loads on the next clock
    for (std::uint32_t n = 1; n <= 5; ++n) {
        pc_.wait_for_frame();
        EXPECT_EQ(pc_.frame_number(), n);
        EXPECT_GE(pc_.now(), retrace_time(n));
        EXPECT_LE(pc_.now(), retrace_time(n) + microsecond);
    }
    // Every rise of the output is served at its own instant: the spinning read runs the clock
    // to the edge and the next read takes the interrupt before it costs anything.
    const std::uint64_t edges = (pc::time_to_timer_ticks(pc_.now()) - origin) / 119;
    ASSERT_GE(log_.times.size() + 1, edges);
    ASSERT_LE(log_.times.size(), edges);
    for (std::size_t m = 0; m < log_.times.size(); ++m) {
        EXPECT_EQ(log_.times[m], pc::timer_ticks_to_time(origin + 119 * (m + 1))) << "edge " << m;
    }
}

struct RateCase {
    std::uint16_t divisor;
    std::uint64_t period;  // timer clocks between interrupts
};

class TimerRate : public Interrupts, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerRate, ChannelZeroInterruptsOncePerPeriod) {
    const RateCase c = GetParam();
    pc_.set_vector(0x08, counting_handler);
    pc_.set_timer0_divisor(c.divisor);
    const std::uint64_t origin = 4;
    spin_until(retrace_time(300));  // 4.3 s
    const std::uint64_t ticks = pc::time_to_timer_ticks(pc_.now());
    const std::uint64_t edges = (ticks - origin) / c.period;
    EXPECT_GE(log_.times.size() + 1, edges);
    EXPECT_LE(log_.times.size(), edges);
}

INSTANTIATE_TEST_SUITE_P(Divisors, TimerRate,
                         ::testing::Values(RateCase{119, 119},      // the DAC's 10,026.7 Hz
                                           RateCase{99, 99},        // the speaker's 12,052.3 Hz
                                           RateCase{65535, 65535},  // after the player is removed
                                           RateCase{0, 65536}));    // 0 counts as 65,536

TEST_F(Interrupts, TheBiosCountsTheTimeOfDayAtPowerOnRate) {
    spin_until(retrace_time(200));
    // Channel 0 was loaded with 65,536 on the first clock after power-on.
    const std::uint64_t edges = (pc::time_to_timer_ticks(pc_.now()) - 1) / 65536;
    const std::uint32_t count = pc_.read_word(0x40, pc::bios::timer_count);
    EXPECT_GE(count + 1, edges);
    EXPECT_LE(count, edges);
    EXPECT_GT(count, 40u);
}

TEST_F(Interrupts, ClearedInterruptFlagHoldsTheRequestUntilEnabled) {
    pc_.set_vector(0x08, counting_handler);
    pc_.set_timer0_divisor(119);
    pc_.disable_interrupts();
    spin_until(retrace_time(3));
    EXPECT_TRUE(log_.times.empty());
    pc_.enable_interrupts();
    EXPECT_TRUE(log_.times.empty()) << "delivered at the next call, not inside this one";
    const Time before = pc_.now();
    pc_.read_interrupt_mask();
    // Many edges passed, but the request latch holds one.
    ASSERT_EQ(log_.times.size(), 1u);
    EXPECT_EQ(log_.times[0], before);
}

TEST_F(Interrupts, MaskedLineIsNotDeliveredUntilUnmasked) {
    pc_.set_vector(0x08, counting_handler);
    pc_.write_interrupt_mask(0xB9);
    pc_.set_timer0_divisor(119);
    spin_until(retrace_time(2));
    EXPECT_TRUE(log_.times.empty());
    pc_.write_interrupt_mask(0xB8);
    pc_.read_interrupt_mask();
    EXPECT_EQ(log_.times.size(), 1u);
}

TEST_F(Interrupts, InServiceLineBlocksFurtherDeliveryUntilEndOfInterrupt) {
    pc_.set_vector(0x08, handler_without_eoi);
    pc_.set_timer0_divisor(119);
    spin_until(retrace_time(2));
    ASSERT_EQ(log_.times.size(), 1u);
    pc_.end_of_interrupt();
    pc_.read_interrupt_mask();
    EXPECT_EQ(log_.times.size(), 2u);
}

TEST_F(Interrupts, HandlersDoNotNestEvenWithInterruptsEnabledInside) {
    // Every handler outlasts several timer periods, so the machine does nothing but serve
    // the timer, one handler after the other, until it is switched off.
    pc::PcConfig config;
    config.stop_after_frame = 0;
    pc::Pc pc(config, {});
    pc.set_vector(0x08, slow_handler);
    pc.set_timer0_divisor(10);  // 8.4 µs
    EXPECT_THROW(
        for (;;) { pc.in_vertical_retrace(); }, pc::PowerOff);
    EXPECT_EQ(log_.deepest, 1);
    ASSERT_GT(log_.times.size(), 100u);
    // A handler takes 51 port accesses; the next one starts as it returns.
    EXPECT_EQ(log_.times[2] - log_.times[1], 51 * microsecond);
}

TEST_F(Interrupts, ReturnFromInterruptRestoresTheMainFlowsFlag) {
    pc_.set_vector(0x08, handler_that_disables);
    pc_.set_timer0_divisor(119);
    spin_until(retrace_time(1));
    EXPECT_GT(log_.times.size(), 100u);
}

// The PC's frame wait, which takes the timer's interrupts on its own short way, against the
// polling loop written with in8 (the general path): the same interrupts at the same instants,
// the same port writes, and each wait ending at the same instant; and so without a trace too,
// when the routines' own calls may go their short ways. Every case leaves the short ways at
// some point, or never lets them apply; keys arrive through interrupt 09h meanwhile.
TEST_F(Interrupts, TheFrameWaitTakesTheInterruptsAsPollingThePortDoes) {
    struct Case {
        machine::InterruptRoutine handler;
        std::uint16_t divisor;
        std::uint8_t mask;
        bool interrupts_enabled;
        const char* why;
    };
    const Case cases[] = {
        {counting_handler, 119, 0xB8, true, "the DAC's rate"},
        {counting_handler, 99, 0xFE, true, "the speaker's rate, the demo's mask"},
        {handler_without_eoi, 119, 0xB8, true, "in service after the first"},
        {counting_handler, 119, 0xB9, true, "the timer masked"},
        {counting_handler, 119, 0xB8, false, "interrupts disabled"},
        {slow_handler, 119, 0xB8, true, "interrupts enabled inside a long handler"},
        {handler_that_disables, 119, 0xB8, true, "the flag cleared inside"},
        {handler_that_reprograms, 119, 0xB8, true, "a new divisor from inside"},
        {handler_that_throws, 119, 0xB8, true, "a handler that fails"},
    };
    const std::vector<pc::KeyEvent> keys = {{0x1E, 'a', 2, 1}, {0x01, 0x1B, 4, 2}};
    std::size_t keys_served = 0;
    for (const Case& c : cases) {
        struct Run {
            std::vector<Time> handler_times;
            std::vector<Time> key_times;
            std::vector<Time> frame_ends;
            std::vector<TraceRecord> writes;
            std::vector<std::uint8_t> controller;  // in service and requests after a failure
        };
        const auto run = [&](bool pc_wait, bool traced) {
            log_ = {};
            pc::PcConfig config;
            config.keys = keys;
            TraceRecorder trace;
            pc::Pc pc(config, {.trace = traced ? &trace : nullptr});
            pc.set_vector(0x08, c.handler);
            pc.set_vector(0x09, key_handler);
            pc.write_interrupt_mask(c.mask);
            pc.set_timer0_divisor(c.divisor);
            if (!c.interrupts_enabled) {
                pc.disable_interrupts();
            }
            Run r;
            for (int frame = 1; frame <= 6; ++frame) {
                try {
                    if (pc_wait) {
                        pc.wait_for_frame();
                    } else {
                        pc.machine::Machine::wait_for_frame();
                    }
                } catch (const HandlerFailed&) {
                    pc.out8(0x20, 0x0B);  // OCW3: read the in-service register
                    r.controller.push_back(pc.in8(0x20));
                    pc.out8(0x20, 0x0A);  // and the request register
                    r.controller.push_back(pc.in8(0x20));
                }
                r.frame_ends.push_back(pc.now());
                pc.escape_pressed();
            }
            r.handler_times = log_.times;
            r.key_times = log_.key_times;
            r.writes = trace.records;
            return r;
        };
        const Run general = run(false, true);
        keys_served += general.key_times.size();
        for (const Run& direct : {run(true, true), run(true, false)}) {
            EXPECT_EQ(direct.frame_ends, general.frame_ends) << c.why;
            EXPECT_EQ(direct.handler_times, general.handler_times) << c.why;
            EXPECT_EQ(direct.key_times, general.key_times) << c.why;
            EXPECT_EQ(direct.controller, general.controller) << c.why;
        }
        EXPECT_EQ(run(true, true).writes, general.writes) << c.why;
        EXPECT_EQ(general.handler_times.empty(), c.mask == 0xB9 || !c.interrupts_enabled) << c.why;
    }
    EXPECT_EQ(keys_served, 20u) << "the four codes, in the cases that serve the keyboard's line";
}

// Idling to a time in one call takes the same interrupts, at the same instants, as idling
// there in short steps, each of which crosses at most one timer rise, and as steps that end
// just after the rises, as the player's benchmark idles.
TEST_F(Interrupts, IdlingInOneCallTakesTheInterruptsAsIdlingInSteps) {
    struct Case {
        machine::InterruptRoutine handler;
        std::uint8_t mask;
        bool interrupts_enabled;
        std::size_t key_codes;  // taken by the keyboard's handler
        const char* why;
    };
    const Case cases[] = {
        {counting_handler, 0xB8, true, 4, "the usual routine"},
        {handler_without_eoi, 0xB8, true, 0, "in service after the first"},
        {counting_handler, 0xB9, true, 4, "the timer masked"},
        {counting_handler, 0xB8, false, 0, "interrupts disabled"},
        {slow_handler, 0xB8, true, 4, "interrupts enabled inside a long handler"},
        {handler_that_disables, 0xB8, true, 4, "the flag cleared inside"},
        {handler_that_reprograms, 0xB8, true, 4, "a new divisor from inside"},
    };
    const std::vector<pc::KeyEvent> keys = {{0x1E, 'a', 2, 1}, {0x01, 0x1B, 4, 2}};
    const Time end = 100'000 * microsecond;  // past the last key code, in frame 6
    struct Run {
        std::vector<Time> handler_times;
        std::vector<Time> key_times;
        Time now = 0;
        std::uint8_t in_service = 0;
        bool operator==(const Run&) const = default;
    };
    for (const Case& c : cases) {
        const auto run = [&](Time step) {
            log_ = {};
            pc::PcConfig config;
            config.keys = keys;
            pc::Pc pc(config, {});
            pc.set_vector(0x08, c.handler);
            pc.set_vector(0x09, key_handler);
            pc.write_interrupt_mask(c.mask);
            pc.set_timer0_divisor(119);
            if (!c.interrupts_enabled) {
                pc.disable_interrupts();
            }
            for (Time t = pc.now(); t < end;) {
                t = std::min(end, t + step);
                pc.idle_until(t);
                EXPECT_GE(pc.now(), t);
            }
            pc.out8(0x20, 0x0B);  // OCW3: read the in-service register
            return Run{log_.times, log_.key_times, pc.now(), pc.in8(0x20)};
        };
        const Run at_once = run(end);
        EXPECT_EQ(run(7 * microsecond + 3), at_once) << c.why;
        EXPECT_EQ(run(pc::timer_ticks_to_time(119) + 1), at_once) << c.why;
        EXPECT_EQ(at_once.key_times.size(), c.key_codes) << c.why;
        EXPECT_EQ(at_once.handler_times.empty(), c.mask == 0xB9 || !c.interrupts_enabled) << c.why;
    }
}

// The controller alone: the line taken is the highest-priority request, and while it is in
// service it holds back every other, whatever else is pending, until its end of interrupt.
TEST(Pic, TheLineTakenHoldsBackTheOthersUntilItsEnd) {
    struct Case {
        std::uint8_t mask;
        std::vector<int> requests;
        std::uint8_t vector;  // of the line taken
        int after_end;        // deliverable after its end of interrupt; -1 for none
    };
    const Case cases[] = {
        {0x00, {0}, 0x08, -1},       // the timer alone
        {0x00, {1, 0}, 0x08, 1},     // the timer first, the keyboard after it
        {0x01, {0, 1}, 0x09, -1},    // the timer masked: the keyboard, then the timer waits
        {0x00, {7, 3, 5}, 0x0B, 5},  // by priority, not by the order of the requests
    };
    for (const Case& c : cases) {
        pc::Pic pic;
        pic.write_data(c.mask);
        for (const int line : c.requests) {
            pic.request(line);
        }
        ASSERT_TRUE(pic.has_deliverable());
        EXPECT_EQ(pic.acknowledge(), c.vector);
        EXPECT_FALSE(pic.has_deliverable()) << "in service: nothing more until its end";
        pic.end_of_interrupt();
        EXPECT_EQ(pic.deliverable().value_or(-1), c.after_end);
    }
}

// The short way of the timer interrupt against request() and acknowledge(): for every state
// of the controller, it applies exactly when the edge's request would be delivered at once,
// and then leaves the controller as they do.
TEST(Pic, ARequestTakenAtOnceIsARequestAndItsAcknowledgement) {
    struct Case {
        std::uint8_t mask;
        std::vector<int> in_service;  // requested and acknowledged, in this order
        std::vector<int> pending;
        int line;  // of the edge
        const char* why;
    };
    const Case cases[] = {
        {0xB8, {}, {}, 0, "the timer, with the power-on mask"},
        {0xFE, {}, {}, 0, "the timer, alone unmasked"},
        {0xB9, {}, {}, 0, "the timer masked"},
        {0x00, {0}, {}, 0, "the timer in service"},
        {0x00, {3}, {}, 0, "a lower priority in service"},
        {0x00, {5, 0}, {}, 3, "a higher priority in service"},
        {0x00, {5}, {}, 3, "a lower priority in service, another line"},
        {0x00, {3}, {}, 3, "another line, itself in service"},
        {0x00, {}, {1}, 0, "the keyboard already deliverable"},
        {0x02, {}, {1}, 0, "the keyboard pending but masked: its request stays"},
        {0x00, {}, {0}, 0, "a second edge before the first is taken"},
    };
    for (const Case& c : cases) {
        pc::Pic before;
        before.write_data(0x00);
        for (const int line : c.in_service) {
            before.request(line);
            ASSERT_EQ(before.deliverable(), line) << c.why;
            before.acknowledge();
        }
        before.write_data(c.mask);
        for (const int line : c.pending) {
            before.request(line);
        }
        pc::Pic general = before;
        general.request(c.line);
        const bool at_once = !before.has_deliverable() && general.deliverable() == c.line;
        pc::Pic direct = before;
        ASSERT_EQ(direct.takes_request_at_once(c.line), at_once) << c.why;
        if (!at_once) {
            continue;
        }
        EXPECT_EQ(direct.take_request_at_once(c.line), general.acknowledge()) << c.why;
        EXPECT_EQ(direct.requests(), general.requests()) << c.why;
        EXPECT_EQ(direct.in_service(), general.in_service()) << c.why;
        EXPECT_EQ(direct.has_deliverable(), general.has_deliverable()) << c.why;
        direct.end_of_interrupt();
        general.end_of_interrupt();
        EXPECT_EQ(direct.deliverable(), general.deliverable()) << c.why;
    }
}

}  // namespace
}  // namespace pelomar::test
