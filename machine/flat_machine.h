#pragma once

// A machine with nothing behind its ports: one flat megabyte of memory, one file held in
// memory for the DOS file services, and an interrupt vector table. Port writes cost nothing
// and go nowhere; a port reads 0. Tools run the demo's code on it where only memory and the
// file matter (a module's sound, a song's timing), and tests build on it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/memory_map.h"

namespace pelomar::machine {

class FlatMachine : public Machine {
public:
    static constexpr std::uint16_t file_handle = 5;  // the handle the one file opens with

    FlatMachine();

    // The file that file_open opens, whatever the name asked for; no file: file not found.
    void set_file(std::vector<std::uint8_t> bytes);
    void remove_file();
    std::uint32_t file_position() const { return file_position_; }

    // What the program printed to standard output and to standard error.
    const std::string& printed_text() const { return printed_text_; }
    const std::string& printed_errors() const { return printed_errors_; }
    bool interrupts_enabled() const { return interrupts_enabled_; }

    // The byte at a linear address (0..0xFFFFF), without a segment.
    std::uint8_t& linear(std::uint32_t address) { return memory_[address & (memory_bytes - 1)]; }

    void out8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in8(std::uint16_t port) override;
    std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) override;
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
    void print_text(std::string_view dollar_terminated) override;
    void print_error(std::string_view text) override;
    std::uint8_t read_key() override;
    FileOpenResult file_open(std::string_view name) override;
    std::uint16_t file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) override;
    std::uint32_t file_seek(std::uint16_t handle, SeekMethod method,
                            std::int32_t distance) override;
    void file_close(std::uint16_t handle) override;
    InterruptRoutine get_vector(std::uint8_t vector) override;
    void set_vector(std::uint8_t vector, InterruptRoutine routine) override;
    [[noreturn]] void terminate(std::uint8_t exit_code) override;
    std::uint16_t program_segment() override;
    void set_display_mode(std::uint8_t mode) override;
    void set_video_refresh(bool on) override;
    void disable_interrupts() override;
    void enable_interrupts() override;

private:
    std::vector<std::uint8_t> memory_;
    std::array<InterruptRoutine, 256> vectors_{};
    bool has_file_ = false;
    bool file_open_ = false;
    std::vector<std::uint8_t> file_;
    std::uint32_t file_position_ = 0;  // may lie beyond the end, as after a DOS seek
    std::string printed_text_;
    std::string printed_errors_;
    bool interrupts_enabled_ = true;
};

}  // namespace pelomar::machine
