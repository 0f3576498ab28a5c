#pragma once

// A machine for the player's tests: flat conventional memory, one open file held in memory,
// an interrupt vector table, and a log of what reached the hardware (port writes and reads,
// the interrupt flag, vector changes). A write at or above video memory fails the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace pelomar::test {

class TestMachine final : public machine::Machine {
public:
    TestMachine() : memory_(0x100000, 0) {}

    // Back to power-on: memory zeroed, no vectors, nothing logged.
    void reset() {
        std::fill(memory_.begin(), memory_.end(), 0);
        vectors_ = {};
        file.clear();
        file_position = 0;
        log.clear();
        errors.clear();
        logging = true;
        speaker_control = 0;
    }

    // The file that the next file_open opens, whatever its name.
    std::vector<std::uint8_t> file;
    std::uint32_t file_position = 0;
    // One line per event: "out 43 b0", "in 61", "cli", "sti", "get vector 08", "vector 08"
    // (set); none while `logging` is off.
    bool logging = true;
    std::vector<std::string> log;
    std::vector<std::string> errors;   // texts written to standard error
    std::uint8_t speaker_control = 0;  // what port 61h reads

    void out8(std::uint16_t port, std::uint8_t value) override {
        note("out " + hex(port) + " " + hex(value, 2));
        if (port == machine::port::speaker_control) {
            speaker_control = value;
        }
    }
    std::uint8_t in8(std::uint16_t port) override {
        note("in " + hex(port));
        return port == machine::port::speaker_control ? speaker_control : 0;
    }
    std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) override {
        return memory_[address(segment, offset)];
    }
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override {
        const std::uint32_t at = address(segment, offset);
        if (at >= 0xA0000) {
            ADD_FAILURE() << "write at " << std::hex << segment << ":" << offset
                          << ", in video memory or above";
            return;
        }
        memory_[at] = value;
    }
    void print_text(std::string_view) override {}
    void print_error(std::string_view text) override { errors.emplace_back(text); }
    std::uint8_t read_key() override { return 0; }
    machine::FileOpenResult file_open(std::string_view) override {
        file_position = 0;
        return {true, 5, machine::DosError::None};
    }
    std::uint16_t file_read(std::uint16_t, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) override {
        std::uint16_t done = 0;
        while (done < count && file_position < file.size()) {
            write_byte(segment, static_cast<std::uint16_t>(offset + done), file[file_position]);
            ++file_position;
            ++done;
        }
        return done;
    }
    std::uint32_t file_seek(std::uint16_t, machine::SeekMethod method,
                            std::int32_t distance) override {
        const std::int64_t base = method == machine::SeekMethod::FromStart ? 0
                                  : method == machine::SeekMethod::FromEnd
                                      ? static_cast<std::int64_t>(file.size())
                                      : static_cast<std::int64_t>(file_position);
        file_position = static_cast<std::uint32_t>(base + distance);
        return file_position;
    }
    void file_close(std::uint16_t) override {}
    machine::InterruptRoutine get_vector(std::uint8_t vector) override {
        note("get vector " + hex(vector, 2));
        return vectors_[vector];
    }
    void set_vector(std::uint8_t vector, machine::InterruptRoutine routine) override {
        note("vector " + hex(vector, 2));
        vectors_[vector] = routine;
    }
    [[noreturn]] void terminate(std::uint8_t code) override { throw machine::ProgramExit{code}; }
    std::uint16_t program_segment() override { return 0x0A00; }
    void set_display_mode(std::uint8_t) override {}
    void set_video_refresh(bool) override {}
    void disable_interrupts() override { note("cli"); }
    void enable_interrupts() override { note("sti"); }

    // The port writes in the log, without the other events.
    std::vector<std::string> port_writes() const {
        std::vector<std::string> writes;
        for (const std::string& line : log) {
            if (line.starts_with("out ")) {
                writes.push_back(line);
            }
        }
        return writes;
    }

private:
    void note(std::string line) {
        if (logging) {
            log.push_back(std::move(line));
        }
    }
    static std::uint32_t address(std::uint16_t segment, std::uint16_t offset) {
        return (static_cast<std::uint32_t>(segment) * 16 + offset) & 0xFFFFF;
    }
    static std::string hex(unsigned value, int digits = 0) {
        static const char symbols[] = "0123456789abcdef";
        std::string text;
        do {
            text.insert(text.begin(), symbols[value & 15]);
            value >>= 4;
        } while (value != 0);
        while (static_cast<int>(text.size()) < digits) {
            text.insert(text.begin(), '0');
        }
        return text;
    }

    std::vector<std::uint8_t> memory_;
    std::array<machine::InterruptRoutine, 256> vectors_{};
};

}  // namespace pelomar::test
