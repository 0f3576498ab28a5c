#pragma once

// A small machine for the scene tests: conventional memory, four video planes behind the map
// mask and write modes 0 and 2, the CRT controller's registers as mode 0Dh sets them, the
// DAC, a retrace every 14,268 µs and a keyboard that shows a scan code per frame. Each port
// access costs 1 µs; a poll of the retrace bit moves time on to the next retrace edge, as
// on the emulated PC. It notes every port write with its frame, every poll of the keyboard
// port and every byte read from conventional memory, and holds one file for the DOS file
// services.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace pelomar::test {

// Thrown when the run passes `stop_after_frame`, so that a loop that never ends fails the
// test instead of hanging it.
struct RunStopped {
    std::uint32_t frame = 0;
};

struct PortWrite {
    std::uint32_t frame;
    std::uint16_t port;
    std::uint8_t value;
};

class SceneTestMachine final : public machine::Machine {
public:
    static constexpr std::uint64_t frame_us = 14'268;  // 449 lines of 31.78 µs
    static constexpr std::uint64_t retrace_us = 64;    // input status bit 3 set this long

    SceneTestMachine();

    // The scan code that port 60h shows during a frame; 0 unless set.
    std::function<std::uint8_t(std::uint32_t frame)> keyboard;
    std::optional<std::uint32_t> stop_after_frame = 100'000;
    std::vector<std::uint8_t> file;  // what file_open finds, whatever the name

    std::vector<PortWrite> writes;
    std::vector<std::uint32_t> keyboard_polls;  // frame of each read of port 60h

    std::uint32_t frame() const { return static_cast<std::uint32_t>(now_ / frame_us); }
    std::uint8_t& plane(int p, std::uint16_t offset) { return planes_[p][offset]; }
    std::uint8_t& memory(std::uint16_t segment, std::uint16_t offset) {
        return memory_[linear(segment, offset)];
    }
    bool was_read(std::uint16_t segment, std::uint16_t offset) const {
        return read_[linear(segment, offset)];
    }
    // Linear address of the highest byte read from conventional memory, if any was.
    std::optional<std::uint32_t> highest_read() const;
    std::uint8_t crtc(std::uint8_t index) const { return crtc_[index]; }
    std::uint8_t& crtc_register(std::uint8_t index) { return crtc_[index]; }
    std::array<std::uint8_t, 3> dac(std::uint8_t entry) const { return dac_[entry]; }
    std::uint8_t map_mask() const { return map_mask_; }
    std::uint8_t write_mode() const { return write_mode_; }
    void fill_planes(std::uint8_t value);

    struct Hold {
        std::uint32_t from;  // first frame with Escape's make code on port 60h
        std::uint32_t to;    // last one; its break code follows
    };
    // The keyboard port shows Escape's make code in these frames and its break code after each.
    void press_escape(std::vector<Hold> holds);

    void out8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in8(std::uint16_t port) override;
    std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) override;
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
    void print_text(std::string_view) override {}
    void print_error(std::string_view text) override { errors += text; }
    std::uint8_t read_key() override { return '1'; }
    machine::FileOpenResult file_open(std::string_view name) override;
    std::uint16_t file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) override;
    std::uint32_t file_seek(std::uint16_t handle, machine::SeekMethod method,
                            std::int32_t distance) override;
    void file_close(std::uint16_t) override {}
    machine::InterruptRoutine get_vector(std::uint8_t) override { return nullptr; }
    void set_vector(std::uint8_t, machine::InterruptRoutine) override {}
    [[noreturn]] void terminate(std::uint8_t exit_code) override {
        throw machine::ProgramExit{exit_code};
    }
    std::uint16_t program_segment() override { return 0x0A00; }
    void set_display_mode(std::uint8_t) override {}
    void set_video_refresh(bool) override {}
    void disable_interrupts() override {}
    void enable_interrupts() override {}

    std::string errors;

private:
    static std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
        return ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
    }
    void tick();

    std::uint64_t now_ = 0;  // µs since power-on; retrace N begins at N × frame_us
    std::vector<std::uint8_t> memory_;
    std::vector<bool> read_;
    std::array<std::vector<std::uint8_t>, 4> planes_;
    std::array<std::uint8_t, 256> crtc_{};
    std::array<std::array<std::uint8_t, 3>, 256> dac_{};
    std::uint8_t sequencer_index_ = 0;
    std::uint8_t graphics_index_ = 0;
    std::uint8_t crtc_index_ = 0;
    std::uint8_t dac_index_ = 0;
    int dac_component_ = 0;
    std::uint8_t map_mask_ = 0x0F;
    std::uint8_t write_mode_ = 0;
    std::uint32_t file_pos_ = 0;
};

// The port writes of one frame, in order.
std::vector<PortWrite> writes_in_frame(const std::vector<PortWrite>& writes, std::uint32_t frame);

// The CRT controller registers written in a frame, in order: {index, value}.
std::vector<std::array<std::uint8_t, 2>> crtc_writes_in_frame(const std::vector<PortWrite>& writes,
                                                              std::uint32_t frame);

// The display start addresses written in a frame: each a write of 0Dh (low byte) followed by
// one of 0Ch (high byte). A frame that writes the two in another order or alone yields none.
std::vector<std::uint16_t> start_addresses_in_frame(const std::vector<PortWrite>& writes,
                                                    std::uint32_t frame);

// The DAC entries written in a frame, in order: {entry, red, green, blue}.
std::vector<std::array<std::uint8_t, 4>> dac_writes_in_frame(const std::vector<PortWrite>& writes,
                                                             std::uint32_t frame);

}  // namespace pelomar::test
