#include "dos/dos_machine.h"

#include <algorithm>

extern "C" {
// start.asm's entries and the flag its Ctrl-C and Ctrl-Break entries set.
void timer_entry();
void break_entry();
void critical_error_entry();
volatile std::uint8_t dos_break_requested = 0;
// Called by timer_entry on its own stack, with DS = ES = SS = the program's segment.
void dos_timer_interrupt();
// From the linker script: the end of everything the program occupies, stacks included, as
// an offset from the program segment prefix.
extern char __program_end[];
}

namespace pelomar::dos {

namespace {

using machine::critical_error_vector;
using machine::ctrl_break_vector;
using machine::ctrl_c_vector;
constexpr std::uint16_t longest_name = 127;
// One VGA frame in timer input clocks, rounded up: 17,025.
constexpr auto frame_timer_clocks =
    static_cast<std::uint32_t>((machine::timer_clock_hz * machine::frame_rate_denominator +
                                machine::frame_rate_numerator - 1) /
                               machine::frame_rate_numerator);

DosMachine* running_machine = nullptr;  // for the timer entry, which takes no argument

FarPointer our(void (*entry)()) {
    return {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(entry)), code_segment()};
}

// Stands for the system's timer handler in the vector table that the demo sees. Called
// directly, it runs that handler as the interrupt would.
void system_timer_routine(machine::Machine&) {
    const FarPointer handler = running_machine->system_timer();
    asm volatile("pushfw\n\tcli\n\tlcallw *%0" : : "m"(handler) : "memory", "cc");
}

}  // namespace

DosMachine& the_machine() {
    static DosMachine machine;
    return machine;
}

DosMachine::DosMachine()
    : system_timer_(dos_get_vector(machine::timer_interrupt_vector)),
      system_break_(dos_get_vector(ctrl_break_vector)),
      found_mask_(in_port(machine::port::pic_mask)),
      found_speaker_(in_port(machine::port::speaker_control)),
      found_video_mode_(
          read_far(machine::bios_data::data_segment, machine::bios_data::video_mode)) {
    running_machine = this;
    dos_set_vector(ctrl_break_vector, our(&break_entry));
    dos_set_vector(ctrl_c_vector, our(&break_entry));
    dos_set_vector(critical_error_vector, our(&critical_error_entry));
}

std::uint16_t DosMachine::program_paragraphs() {
    return static_cast<std::uint16_t>((reinterpret_cast<std::uintptr_t>(__program_end) + 15) / 16);
}

void DosMachine::stop_if_interrupted() {
    if (dos_break_requested != 0) {
        shut_down(exit_interrupted, "pelomar: interrupted\n");
    }
}

// The demo's texts carry their "$"; a text without one is written as it stands.
void DosMachine::print_text(std::string_view text) {
    stop_if_interrupted();
    const std::size_t end = std::min(text.find('$'), text.size());
    if (end != 0) {
        console_mid_line_ = text[end - 1] != '\n' && text[end - 1] != '\r';
    }
    if (end < text.size()) {
        dos_print_dollar(text.data());
    } else {
        bool failed = false;
        dos_write(1, text.data(), static_cast<std::uint16_t>(text.size()), failed);
    }
}

// To the standard error handle, each line feed as CR LF as the DOS console needs, on a line
// of its own: the demo's texts may leave the cursor behind their last word.
void DosMachine::print_error(std::string_view text) {
    bool failed = false;
    if (console_mid_line_ && !text.empty()) {
        dos_write(2, "\r\n", 2, failed);
        console_mid_line_ = false;
    }
    while (!text.empty()) {
        const std::size_t line_end = std::min(text.find('\n'), text.size());
        dos_write(2, text.data(), static_cast<std::uint16_t>(line_end), failed);
        if (line_end == text.size()) {
            break;
        }
        dos_write(2, "\r\n", 2, failed);
        text.remove_prefix(line_end + 1);
    }
}

std::uint8_t DosMachine::read_key() {
    stop_if_interrupted();
    const std::uint8_t key = dos_read_key();
    stop_if_interrupted();  // Ctrl-Break puts a key of code 0 in the buffer
    return key;
}

machine::FileOpenResult DosMachine::file_open(std::string_view name) {
    stop_if_interrupted();
    char asciiz[longest_name + 1];
    if (name.size() > longest_name || name.find('\0') != std::string_view::npos) {
        return {false, 0, machine::DosError::FileNotFound};
    }
    std::copy(name.begin(), name.end(), asciiz);
    asciiz[name.size()] = 0;
    bool failed = false;
    const std::uint16_t result = dos_open_read_only(asciiz, failed);
    stop_if_interrupted();
    if (failed) {
        return {false, 0, static_cast<machine::DosError>(result)};
    }
    return {true, result, machine::DosError::None};
}

// A read that would run past the end of the segment goes on at its offset 0, in two reads.
std::uint16_t DosMachine::file_read(std::uint16_t handle, std::uint16_t segment,
                                    std::uint16_t offset, std::uint16_t count) {
    stop_if_interrupted();
    const std::uint32_t room = 0x10000u - offset;
    const auto first = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, room));
    bool failed = false;
    std::uint16_t got = dos_read(handle, segment, offset, first, failed);
    if (!failed && got == first && first < count) {
        got = static_cast<std::uint16_t>(
            got + dos_read(handle, segment, 0, static_cast<std::uint16_t>(count - first), failed));
    }
    stop_if_interrupted();
    return failed ? 0 : got;
}

std::uint32_t DosMachine::file_seek(std::uint16_t handle, machine::SeekMethod method,
                                    std::int32_t distance) {
    stop_if_interrupted();
    bool failed = false;
    const std::uint32_t position =
        dos_seek(handle, static_cast<std::uint8_t>(method), distance, failed);
    return failed ? 0 : position;
}

void DosMachine::file_close(std::uint16_t handle) {
    dos_close(handle);
    stop_if_interrupted();
}

// The demo hooks only the timer's vector.
machine::InterruptRoutine DosMachine::get_vector(std::uint8_t vector) {
    if (vector != machine::timer_interrupt_vector) {
        shut_down(exit_internal_error, "pelomar: internal error: no vector but 08h is served\n");
    }
    return timer_routine_ != nullptr ? timer_routine_ : &system_timer_routine;
}

// The routine is set before the entry goes in, and the system's handler back before the
// routine is forgotten, so that the entry always finds one.
void DosMachine::set_vector(std::uint8_t vector, machine::InterruptRoutine routine) {
    if (vector != machine::timer_interrupt_vector) {
        shut_down(exit_internal_error, "pelomar: internal error: no vector but 08h is served\n");
    }
    if (routine == &system_timer_routine) {
        if (timer_routine_ != nullptr) {
            dos_set_vector(vector, system_timer_);
            timer_routine_ = nullptr;
            last_retrace_seen_ = false;
        }
        return;
    }
    const bool entry_in_place = timer_routine_ != nullptr;
    timer_routine_ = routine;
    last_retrace_seen_ = last_retrace_seen_ && entry_in_place;
    if (!entry_in_place) {
        dos_set_vector(vector, our(&timer_entry));
    }
}

void DosMachine::set_display_mode(std::uint8_t mode) {
    stop_if_interrupted();
    bios_set_video_mode(mode);
    video_mode_set_ = true;
}

void DosMachine::set_video_refresh(bool on) {
    stop_if_interrupted();
    bios_set_video_refresh(on);
}

// The timer's divisor for channel 0, followed as it is written, tells the frame wait how many
// interrupts a frame takes.
void DosMachine::out8(std::uint16_t port, std::uint8_t value) {
    out_port(port, value);
    if (port == machine::port::timer_control) {
        divisor_high_next_ = false;  // a control word starts the count's bytes anew
    } else if (port == machine::port::timer0) {
        if (!divisor_high_next_) {
            divisor_low_ = value;
        } else {
            const std::uint32_t divisor = divisor_low_ | (std::uint32_t{value} << 8);
            // A frame is 17,024.6 timer clocks; two interrupts more and the retrace (63.6 µs)
            // is surely past, while the vertical blanking around it (1.1 ms) still lasts.
            hidden_retrace_ticks_ =
                divisor == 0 ? 0 : (frame_timer_clocks + divisor - 1) / divisor + 2;
        }
        divisor_high_next_ = !divisor_high_next_;
    }
}

// Waits while a retrace is in progress, then until one begins. An interrupt longer than the
// retrace pulse (the timer routine's row step, on a slow processor) can hide it from the
// polls: then the wait ends once the timer says the retrace is past, still within the
// vertical blanking, instead of a whole frame later. That needs the last wait to have seen its
// retrace, less than two frames ago, with the timer running fast through our entry all along;
// the wait after such an end must see its retrace again.
void DosMachine::wait_for_frame() {
    stop_if_interrupted();
    while ((in_port(machine::port::input_status) & machine::input_status::vertical_retrace) != 0) {
    }
    const std::uint32_t hidden = last_retrace_seen_ ? hidden_retrace_ticks_ : 0;
    for (;;) {
        if ((in_port(machine::port::input_status) & machine::input_status::vertical_retrace) != 0) {
            last_retrace_seen_ = timer_routine_ != nullptr;
            break;
        }
        const std::uint32_t since = ticks_ - last_frame_ticks_;
        if (hidden != 0 && since >= hidden && since < 2 * hidden) {
            last_retrace_seen_ = false;
            break;
        }
    }
    last_frame_ticks_ = ticks_;
}

// The timer routine's three outputs, as the port writes of the machine interface, without
// the calls that those take.
void DosMachine::set_timer2_count(std::uint16_t count) {
    out_port(machine::port::timer_control, machine::timer_command::channel2_one_shot);
    out_port(machine::port::timer2, static_cast<std::uint8_t>(count & 0xFF));
    out_port(machine::port::timer2, static_cast<std::uint8_t>(count >> 8));
    output_writes_ = output_writes_ + 1;
}

void DosMachine::end_of_interrupt() {
    out_port(machine::port::pic_command, machine::pic_end_of_interrupt);
}

// Address 0 is a parallel port that the BIOS does not list: nothing is sent.
void DosMachine::write_lpt_data(std::uint16_t port, std::uint8_t value) {
    if (port != 0) {
        out_port(port, value);
    }
    output_port_ = port;
    dac_ = true;
    output_writes_ = output_writes_ + 1;
}

void DosMachine::shut_down(std::uint8_t exit_code, std::string_view message) {
    if (timer_routine_ != nullptr) {
        dos::disable_interrupts();
        set_timer0_divisor(machine::largest_timer_divisor);
        dos::enable_interrupts();
        set_vector(machine::timer_interrupt_vector, &system_timer_routine);
    }
    const std::uint8_t speaker = in_port(machine::port::speaker_control);
    constexpr std::uint8_t ours = machine::speaker_bits::sounding;
    if ((speaker & ours) != (found_speaker_ & ours)) {
        out_port(machine::port::speaker_control,
                 static_cast<std::uint8_t>((speaker & ~ours) | (found_speaker_ & ours)));
    }
    if (in_port(machine::port::pic_mask) != found_mask_) {
        out_port(machine::port::pic_mask, found_mask_);
    }
    if (video_mode_set_ && read_far(machine::bios_data::data_segment,
                                    machine::bios_data::video_mode) != found_video_mode_) {
        bios_set_video_mode(found_video_mode_);
    }
    dos_set_vector(ctrl_break_vector, system_break_);
    print_error(message);
    dos_exit(exit_code);
}

}  // namespace pelomar::dos

using pelomar::dos::running_machine;

void dos_timer_interrupt() {
    pelomar::dos::running_machine->take_timer_interrupt();
}
