#pragma once

// A machine that runs the demo to a chosen point and holds it there, for comparing one
// PC's screen with another's at the very same point of the demo. It answers the prompt with
// a chosen key, ends every scene before the chosen one by Escape at its first frame-loop
// iteration, lets the chosen scene's frame loop run a number of iterations and, at the next
// frame wait, calls `frozen`: from then on nothing more is written to the screen. Everything
// else goes to the machine it wraps, so the demo's port traffic is that machine's own.

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace pelomar::freeze {

struct FreezePoint {
    std::uint8_t device_key = '3';  // the prompt's answer: '1', '2' or '3'
    int scene = 0;                  // 1-3; 0 holds at the prompt, before it is answered
    std::uint32_t iterations = 0;   // of that scene's frame loop
};

struct FreezeReport {
    int scene = 0;
    std::uint32_t iteration = 0;  // frame-loop iterations of that scene completed
    // Iterations after the first that took longer than one frame by the timer interrupts
    // counted: their frame wait returned a retrace late.
    std::uint32_t missed = 0;
    // The sound output as the machine underneath saw it, where it counts that: a DAC or the
    // speaker, the DAC's data register and the player's writes to the device.
    bool output_known = false;
    bool output_to_dac = false;
    std::uint16_t output_port = 0;
    std::uint32_t output_writes = 0;
};

// Reads "DEVICE SCENE ITERATIONS" (decimal, separated by blanks, e.g. "3 2 500"); false
// when the text is not three such numbers or DEVICE is not 1-3 or SCENE not 0-3.
bool parse_freeze_point(const char* text, std::size_t length, FreezePoint& point);

class FreezingMachine : public machine::Machine {
public:
    FreezingMachine(machine::Machine& inner, FreezePoint point);

    void out8(std::uint16_t port, std::uint8_t value) override { inner_.out8(port, value); }
    std::uint8_t in8(std::uint16_t port) override;
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override {
        inner_.write_byte(segment, offset, value);
    }
    void fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                    std::uint16_t count) override {
        inner_.fill_bytes(segment, offset, value, count);
    }
    void print_text(std::string_view text) override { inner_.print_text(text); }
    void print_error(std::string_view text) override { inner_.print_error(text); }
    std::uint8_t read_key() override;
    machine::FileOpenResult file_open(std::string_view name) override {
        return inner_.file_open(name);
    }
    std::uint16_t file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) override {
        return inner_.file_read(handle, segment, offset, count);
    }
    std::uint32_t file_seek(std::uint16_t handle, machine::SeekMethod method,
                            std::int32_t distance) override {
        return inner_.file_seek(handle, method, distance);
    }
    void file_close(std::uint16_t handle) override { inner_.file_close(handle); }
    machine::InterruptRoutine get_vector(std::uint8_t vector) override;
    void set_vector(std::uint8_t vector, machine::InterruptRoutine routine) override;
    [[noreturn]] void terminate(std::uint8_t exit_code) override;
    std::uint16_t program_segment() override { return inner_.program_segment(); }
    void set_display_mode(std::uint8_t mode) override { inner_.set_display_mode(mode); }
    void set_video_refresh(bool on) override { inner_.set_video_refresh(on); }
    void disable_interrupts() override { inner_.disable_interrupts(); }
    void enable_interrupts() override { inner_.enable_interrupts(); }
    void wait_for_frame() override;

protected:
    // The point is reached (`report` as far as this machine knows it). Must not return: it
    // ends the program or unwinds out of the demo.
    [[noreturn]] virtual void frozen(FreezeReport report) = 0;
    machine::Machine& inner() { return inner_; }

private:
    std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) override {
        return inner_.read_byte(segment, offset);
    }
    [[noreturn]] void freeze();

    machine::Machine& inner_;
    FreezePoint point_;
    machine::InterruptRoutine system_timer_routine_;  // in place when the demo started
    int scene_ = 0;
    std::uint32_t iterations_ = 0;
    std::uint32_t missed_ = 0;
    std::uint32_t last_wait_ticks_ = 0;
    // What port 60h shows to the demo: Escape's make code once, at an earlier scene's first
    // iteration, then its break code.
    std::uint8_t keyboard_data_ = 0x81;
    bool escape_due_ = false;
};

// The report as the text of FROZEN.TXT, DOS lines ending in CR LF: "scene S", "iteration K",
// "missed M", "bios lpt1 P1 lpt2 P2" (the BIOS data area's port words in hex), the output
// where known ("output lpt 378 writes N", "output speaker writes N", or "output none" before
// the player first ran) and, held at the prompt, the 25 lines of the text screen at segment
// B800h without their trailing blanks. Returns the length written into `text` (at most
// `capacity`).
std::size_t format_report(const FreezeReport& report, machine::Machine& m, char* text,
                          std::size_t capacity);

// The largest report format_report writes.
inline constexpr std::size_t report_capacity = 2'560;

}  // namespace pelomar::freeze
