// PELTEST.COM: the demo held at a point given on the command line, "DEVICE SCENE ITERATIONS"
// (e.g. "3 2 500"), for comparing this PC's screen with another's there. At the point it
// writes FROZEN.TXT in the current directory, waits for any key and ends as the demo would.

#include "dos/dos_machine.h"
#include "dos/start.h"
#include "driver/run_demo.h"
#include "freeze/freezing_machine.h"

namespace pelomar::dos {

namespace {

constexpr std::uint8_t exit_wrong_command_line = 2;
constexpr std::uint8_t exit_cannot_write = 3;

// Make codes of Ctrl, left Shift, right Shift, Alt, Caps Lock, Num Lock and Scroll Lock.
bool is_modifier(std::uint8_t code) {
    return code == 0x1D || code == 0x2A || code == 0x36 || code == 0x38 || code == 0x3A ||
           code == 0x45 || code == 0x46;
}

class DosFreezer final : public freeze::FreezingMachine {
public:
    DosFreezer(DosMachine& m, freeze::FreezePoint point) : FreezingMachine(m, point), dos_(m) {}

private:
    [[noreturn]] void frozen(freeze::FreezeReport report) override {
        report.output_known = true;
        report.output_to_dac = dos_.output_to_dac();
        report.output_port = dos_.output_port();
        report.output_writes = dos_.output_writes();
        write_report(report);
        wait_for_any_key();
        dos_.shut_down(0);
    }

    void write_report(const freeze::FreezeReport& report) {
        static char text[freeze::report_capacity];
        const std::size_t length = freeze::format_report(report, dos_, text, sizeof text);
        bool failed = false;
        const std::uint16_t handle = dos_create("FROZEN.TXT", failed);
        if (!failed) {
            const std::uint16_t written =
                dos_write(handle, text, static_cast<std::uint16_t>(length), failed);
            failed = failed || written != length;
            dos_close(handle);
        }
        if (failed) {
            dos_.shut_down(exit_cannot_write, "peltest: cannot write FROZEN.TXT\n");
        }
    }

    // The keyboard's interrupt may be masked (it is during the scenes), so the key is seen
    // on the keyboard data port: a make code that was not there before. Shift, Ctrl, Alt and
    // the locks do not count, so that an emulator's own keys (Ctrl+F5 for a screenshot) can
    // be pressed meanwhile.
    void wait_for_any_key() {
        std::uint8_t last = in_port(machine::port::keyboard_data);
        for (;;) {
            const std::uint8_t code = in_port(machine::port::keyboard_data);
            if (code != last && (code & machine::break_bit) == 0 && !is_modifier(code)) {
                break;
            }
            last = code;
        }
        if ((in_port(machine::port::pic_mask) & machine::irq_mask::keyboard) == 0) {
            while (bios_key_waiting()) {
                bios_read_key();  // the BIOS took the key too: not for the DOS prompt
            }
        }
    }

    DosMachine& dos_;
};

}  // namespace

}  // namespace pelomar::dos

extern "C" [[noreturn]] void dos_main() {
    using namespace pelomar;
    dos::run_static_constructors();
    dos::DosMachine& m = dos::the_machine();
    const dos::CommandTail tail = dos::command_tail();
    freeze::FreezePoint point;
    if (!freeze::parse_freeze_point(tail.text, tail.length, point)) {
        m.shut_down(dos::exit_wrong_command_line,
                    "usage: PELTEST DEVICE SCENE ITERATIONS\n"
                    "  DEVICE 1, 2 (the DAC on LPT1, LPT2) or 3 (the speaker); SCENE 1-3, or 0 to\n"
                    "  hold at the sound prompt; ITERATIONS of that scene's frame loop. Writes\n"
                    "  FROZEN.TXT there and waits for a key.\n");
    }
    static dos::DosFreezer freezer(m, point);
    driver::run_demo(freezer);
}
