#include "freeze/freezing_machine.h"

#include <cstdlib>

#include "driver/run_demo.h"
#include "player/output_profile.h"

namespace pelomar::freeze {

namespace {

// The timer interrupts counted while the player's routine runs behind the count. One
// freezing machine runs at a time, and the count is written by the interrupt routine, so it
// lives here rather than in the object.
struct TickCount {
    machine::InterruptRoutine routine = nullptr;  // the routine that the demo installed
    volatile std::uint32_t ticks = 0;
};

TickCount& tick_count() {
    static TickCount count;
    return count;
}

void counting_routine(machine::Machine& m) {
    TickCount& count = tick_count();
    count.ticks = count.ticks + 1;
    count.routine(m);
}

// One frame at 70.086 Hz is 17,024.6 timer input clocks; an iteration that took more than
// one and a half of them (25,537) waited a retrace out.
constexpr auto late_iteration_clocks =
    static_cast<std::uint32_t>((machine::timer_clock_hz * machine::frame_rate_denominator * 3 +
                                machine::frame_rate_numerator) /
                               (2 * machine::frame_rate_numerator));

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

class ReportText {
public:
    ReportText(char* text, std::size_t capacity) : text_(text), capacity_(capacity) {}
    void put(char c) {
        if (length_ < capacity_) {
            text_[length_++] = c;
        }
    }
    void put(const char* s) {
        while (*s != 0) {
            put(*s++);
        }
    }
    void put_decimal(std::uint32_t value) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    void put_hex(std::uint16_t value) {
        static const char hex[] = "0123456789abcdef";
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (value >> shift) & 15;
            if (digit != 0 || started || shift == 0) {
                put(hex[digit]);
                started = true;
            }
        }
    }
    void end_line() { put("\r\n"); }
    std::size_t length() const { return length_; }

private:
    char* text_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

constexpr int text_rows = 25;
constexpr int text_columns = 80;

}  // namespace

bool parse_freeze_point(const char* text, std::size_t length, FreezePoint& point) {
    std::uint32_t numbers[3] = {};
    int count = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < length && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i == length || text[i] == '\r' || text[i] == 0) {
            break;
        }
        if (count == 3 || !is_digit(text[i])) {
            return false;
        }
        std::uint32_t value = 0;
        while (i < length && is_digit(text[i])) {
            if (value > 99'999'999) {
                return false;  // more iterations than any run lasts
            }
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
            ++i;
        }
        numbers[count++] = value;
    }
    if (count != 3 || numbers[0] < 1 || numbers[0] > 3 || numbers[1] > 3) {
        return false;
    }
    point.device_key = static_cast<std::uint8_t>('0' + numbers[0]);
    point.scene = static_cast<int>(numbers[1]);
    point.iterations = numbers[2];
    return true;
}

FreezingMachine::FreezingMachine(machine::Machine& inner, FreezePoint point)
    : inner_(inner),
      point_(point),
      system_timer_routine_(inner.get_vector(machine::timer_interrupt_vector)) {
    tick_count().routine = nullptr;
    tick_count().ticks = 0;
}

// The demo reads port 60h only for Escape: the scenes before the chosen one see it pressed
// at their first iteration and let go after, the chosen one never sees it.
std::uint8_t FreezingMachine::in8(std::uint16_t port) {
    if (port != machine::port::keyboard_data) {
        return inner_.in8(port);
    }
    if (escape_due_) {
        escape_due_ = false;
        return machine::escape_make_code;
    }
    return keyboard_data_;
}

std::uint8_t FreezingMachine::read_key() {
    if (point_.scene == 0) {
        freeze();
    }
    return point_.device_key;
}

machine::InterruptRoutine FreezingMachine::get_vector(std::uint8_t vector) {
    const machine::InterruptRoutine routine = inner_.get_vector(vector);
    return routine == &counting_routine ? tick_count().routine : routine;
}

// The timer routine that the demo installs runs behind a count of its interrupts; the
// system's, which the demo puts back, goes back as it was.
void FreezingMachine::set_vector(std::uint8_t vector, machine::InterruptRoutine routine) {
    if (vector != machine::timer_interrupt_vector || routine == system_timer_routine_) {
        inner_.set_vector(vector, routine);
        return;
    }
    tick_count().routine = routine;
    inner_.set_vector(vector, &counting_routine);
}

void FreezingMachine::wait_for_frame() {
    const int scene = driver::current_scene();
    if (scene != scene_) {
        scene_ = scene;
        iterations_ = 0;
        missed_ = 0;
    }
    if (scene == point_.scene && iterations_ == point_.iterations) {
        freeze();
    }
    inner_.wait_for_frame();
    const std::uint32_t ticks = tick_count().ticks;
    const std::uint32_t divisor = player::output_settings().profile.timer_divisor;
    if (iterations_ > 0 && (ticks - last_wait_ticks_) * divisor > late_iteration_clocks) {
        ++missed_;
    }
    last_wait_ticks_ = ticks;
    ++iterations_;
    if (scene < point_.scene && iterations_ == 1) {
        escape_due_ = true;
    }
}

void FreezingMachine::freeze() {
    FreezeReport report;
    report.scene = point_.scene;
    report.iteration = point_.scene == 0 ? 0 : iterations_;
    report.missed = point_.scene == 0 ? 0 : missed_;
    frozen(report);
    std::abort();  // a call through the vtable is not known not to return
}

void FreezingMachine::terminate(std::uint8_t exit_code) {
    inner_.terminate(exit_code);
    std::abort();  // as above
}

std::size_t format_report(const FreezeReport& report, machine::Machine& m, char* text,
                          std::size_t capacity) {
    ReportText out(text, capacity);
    out.put("scene ");
    out.put_decimal(static_cast<std::uint32_t>(report.scene));
    out.end_line();
    out.put("iteration ");
    out.put_decimal(report.iteration);
    out.end_line();
    out.put("missed ");
    out.put_decimal(report.missed);
    out.end_line();
    out.put("bios lpt1 ");
    out.put_hex(m.lpt_base_address(1));
    out.put(" lpt2 ");
    out.put_hex(m.lpt_base_address(2));
    out.end_line();
    if (report.output_known) {
        if (report.output_writes == 0) {
            out.put("output none");
        } else if (report.output_to_dac) {
            out.put("output lpt ");
            out.put_hex(report.output_port);
        } else {
            out.put("output speaker");
        }
        out.put(" writes ");
        out.put_decimal(report.output_writes);
        out.end_line();
    }
    if (report.scene == 0) {
        for (int row = 0; row < text_rows; ++row) {
            char line[text_columns];
            int used = 0;
            for (int column = 0; column < text_columns; ++column) {
                const auto offset = static_cast<std::uint16_t>((row * text_columns + column) * 2);
                const std::uint8_t c = m.read_byte(machine::colour_text_segment, offset);
                line[column] = c == 0 ? ' ' : static_cast<char>(c);
                if (line[column] != ' ') {
                    used = column + 1;
                }
            }
            for (int column = 0; column < used; ++column) {
                out.put(line[column]);
            }
            out.end_line();
        }
    }
    return out.length();
}

}  // namespace pelomar::freeze
