#pragma once

// The machine interface on a real PC under DOS: port instructions, far memory through a
// segment register, DOS and the BIOS through their software interrupts, and the timer
// interrupt through an entry of our own (start.asm) that calls the routine the demo sets.
//
// Whatever way the program ends (the demo's own end, a data file that cannot be opened,
// Ctrl-C or Ctrl-Break, an internal error), it leaves through shut_down, which restores
// everything the program changed and is not already back as found: the timer's vector and
// its slow rate, the speaker's gate, the interrupt mask, the display mode and the
// Ctrl-Break vector.

#include <cstdint>

#include "dos/real_mode.h"
#include "machine/machine.h"

namespace pelomar::dos {

// Exit codes besides the demo's own 0 and 1.
inline constexpr std::uint8_t exit_interrupted = 130;  // Ctrl-C or Ctrl-Break
inline constexpr std::uint8_t exit_internal_error = 3;

class DosMachine final : public machine::Machine {
public:
    // Notes the machine's state as found and hooks Ctrl-Break, Ctrl-C and critical errors.
    DosMachine();

    void out8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in8(std::uint16_t port) override { return in_port(port); }
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override {
        write_far(segment, offset, value);
    }
    void fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                    std::uint16_t count) override {
        fill_far(segment, offset, value, count);
    }
    void print_text(std::string_view dollar_terminated) override;
    void print_error(std::string_view text) override;
    std::uint8_t read_key() override;
    machine::FileOpenResult file_open(std::string_view name) override;
    std::uint16_t file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) override;
    std::uint32_t file_seek(std::uint16_t handle, machine::SeekMethod method,
                            std::int32_t distance) override;
    void file_close(std::uint16_t handle) override;
    machine::InterruptRoutine get_vector(std::uint8_t vector) override;
    void set_vector(std::uint8_t vector, machine::InterruptRoutine routine) override;
    [[noreturn]] void terminate(std::uint8_t exit_code) override { shut_down(exit_code); }
    std::uint16_t program_segment() override { return code_segment(); }
    std::uint16_t program_paragraphs() override;
    void set_display_mode(std::uint8_t mode) override;
    void set_video_refresh(bool on) override;
    void disable_interrupts() override { dos::disable_interrupts(); }
    void enable_interrupts() override { dos::enable_interrupts(); }
    void wait_for_frame() override;
    void set_timer2_count(std::uint16_t count) override;
    void end_of_interrupt() override;
    void write_lpt_data(std::uint16_t port, std::uint8_t value) override;

    // Restores what the program changed and ends it with `exit_code`, after one line on
    // standard error when `message` is given (printed once the display is back in text mode).
    [[noreturn]] void shut_down(std::uint8_t exit_code, std::string_view message = {});
    // Ends the program cleanly if Ctrl-C or Ctrl-Break has been pressed.
    void stop_if_interrupted();

    // The player's output as it reached the hardware: whether it went to a DAC, the DAC's
    // data register (0 for a port that the BIOS does not list, to which nothing is sent),
    // and the DAC writes or speaker reloads made.
    bool output_to_dac() const { return dac_; }
    std::uint16_t output_port() const { return output_port_; }
    std::uint32_t output_writes() const { return output_writes_; }

    // The handler of vector 08h as the program found it.
    FarPointer system_timer() const { return system_timer_; }
    // Runs the routine in vector 08h on this machine; called by the timer entry.
    void take_timer_interrupt() {
        ticks_ = ticks_ + 1;
        timer_routine_(*this);
    }

private:
    std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) override {
        return read_far(segment, offset);
    }

    FarPointer system_timer_;        // vector 08h as found
    FarPointer system_break_;        // vector 1Bh as found
    std::uint8_t found_mask_;        // interrupt controller mask as found
    std::uint8_t found_speaker_;     // port 61h as found
    std::uint8_t found_video_mode_;  // BIOS data area 0040:0049 as found
    bool video_mode_set_ = false;
    bool console_mid_line_ = false;  // the last text printed did not end its line
    // The routine that the timer entry calls; null while vector 08h holds the system's.
    machine::InterruptRoutine timer_routine_ = nullptr;
    bool dac_ = false;
    std::uint16_t output_port_ = 0;
    volatile std::uint32_t output_writes_ = 0;
    // The frame wait's watch for a retrace that an interrupt hid (see wait_for_frame).
    volatile std::uint32_t ticks_ = 0;        // timer interrupts through our entry
    std::uint32_t last_frame_ticks_ = 0;      // ticks_ when the last frame wait returned
    bool last_retrace_seen_ = false;          // it saw its retrace, with our entry in place since
    std::uint32_t hidden_retrace_ticks_ = 0;  // ticks after which a retrace is surely past
    std::uint8_t divisor_low_ = 0;            // of the divisor being written to channel 0
    bool divisor_high_next_ = false;
};

// The one machine of the program, for the interrupt entry and the run-time's fatal errors.
DosMachine& the_machine();

}  // namespace pelomar::dos
