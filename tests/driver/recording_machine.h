#pragma once

// A machine that passes every call on to the emulated PC and notes the calls that mark the
// scene script's steps: opens and closes, mode and refresh switches, interrupt-mask writes,
// timer-vector changes and the end.

#include <string>
#include <vector>

#include "pc/pc.h"
#include "tests/support/hex_text.h"

namespace pelomar::test {

class RecordingMachine final : public machine::Machine {
public:
    explicit RecordingMachine(pc::Pc& pc) : pc_(pc), bios_timer_(pc.get_vector(0x08)) {}

    std::vector<std::string> events;

    void out8(std::uint16_t port, std::uint8_t value) override {
        if (port == machine::port::pic_mask) {
            events.push_back("mask " + hex2(value));
        }
        pc_.out8(port, value);
    }
    std::uint8_t in8(std::uint16_t port) override { return pc_.in8(port); }
    std::uint8_t read_byte_indirectly(std::uint16_t s, std::uint16_t o) override {
        return pc_.read_byte(s, o);
    }
    void write_byte(std::uint16_t s, std::uint16_t o, std::uint8_t v) override {
        pc_.write_byte(s, o, v);
    }
    void print_text(std::string_view text) override {
        events.push_back("print");
        pc_.print_text(text);
    }
    void print_error(std::string_view text) override { pc_.print_error(text); }
    std::uint8_t read_key() override {
        events.push_back("key");
        return pc_.read_key();
    }
    machine::FileOpenResult file_open(std::string_view name) override {
        events.push_back("open " + std::string(name));
        return pc_.file_open(name);
    }
    std::uint16_t file_read(std::uint16_t h, std::uint16_t s, std::uint16_t o,
                            std::uint16_t count) override {
        return pc_.file_read(h, s, o, count);
    }
    std::uint32_t file_seek(std::uint16_t h, machine::SeekMethod m, std::int32_t d) override {
        return pc_.file_seek(h, m, d);
    }
    void file_close(std::uint16_t h) override {
        events.push_back("close");
        pc_.file_close(h);
    }
    machine::InterruptRoutine get_vector(std::uint8_t v) override { return pc_.get_vector(v); }
    void set_vector(std::uint8_t v, machine::InterruptRoutine routine) override {
        if (v == 0x08) {
            events.push_back(routine == bios_timer_ ? "timer bios" : "timer player");
        }
        pc_.set_vector(v, routine);
    }
    [[noreturn]] void terminate(std::uint8_t code) override {
        events.push_back("terminate " + std::to_string(code));
        pc_.terminate(code);
    }
    std::uint16_t program_segment() override { return pc_.program_segment(); }
    void set_display_mode(std::uint8_t mode) override {
        events.push_back("mode " + hex2(mode));
        pc_.set_display_mode(mode);
    }
    void set_video_refresh(bool on) override {
        events.push_back(on ? "refresh on" : "refresh off");
        pc_.set_video_refresh(on);
    }
    void disable_interrupts() override { pc_.disable_interrupts(); }
    void enable_interrupts() override { pc_.enable_interrupts(); }

private:
    pc::Pc& pc_;
    machine::InterruptRoutine bios_timer_;
};

}  // namespace pelomar::test
