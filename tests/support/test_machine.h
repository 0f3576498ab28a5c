#pragma once

// The machine that the demo's tests run on: the flat machine's memory and one-file DOS, and
// in front of video memory four planes behind the map mask and write modes 0 and 2; the CRT
// controller's registers as mode 0Dh sets them, the DAC, the speaker port, a retrace every
// 14,268 µs and a keyboard that shows a scan code per frame. Each port access costs 1 µs; a
// poll of the retrace bit moves time on to the next retrace edge, as on the emulated PC. It
// logs every port access, the interrupt flag and vector changes with their frame (while
// `logging` is on), notes every byte read from conventional memory and counts the writes at
// or above video memory that nothing should make.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "machine/flat_machine.h"
#include "tests/support/port_log.h"

namespace pelomar::test {

// Thrown when the run passes `stop_after_frame`, so that a loop that never ends fails the
// test instead of hanging it.
struct RunStopped {
    std::uint32_t frame = 0;
};

class TestMachine final : public machine::FlatMachine {
public:
    static constexpr std::uint64_t frame_us = 14'268;  // 449 lines of 31.78 µs
    static constexpr std::uint64_t retrace_us = 64;    // input status bit 3 set this long

    TestMachine();

    // The scan code that port 60h shows during a frame; 0 unless set.
    std::function<std::uint8_t(std::uint32_t frame)> keyboard = [](std::uint32_t) {
        return std::uint8_t{0};
    };
    std::optional<std::uint32_t> stop_after_frame = 100'000;
    bool logging = true;
    EventLog log;
    std::uint8_t speaker_control = 0;  // port 61h: what was last written, and what it reads

    struct Hold {
        std::uint32_t from;  // first frame with Escape's make code on port 60h
        std::uint32_t to;    // last one; its break code follows
    };
    // The keyboard port shows Escape's make code in these frames and its break code after each.
    void press_escape(std::vector<Hold> holds);

    std::uint32_t frame() const { return static_cast<std::uint32_t>(now_ / frame_us); }
    std::uint8_t& memory(std::uint16_t segment, std::uint16_t offset) {
        return linear(linear_address(segment, offset));
    }
    bool was_read(std::uint16_t segment, std::uint16_t offset) const {
        return read_[linear_address(segment, offset)];
    }
    // Linear address of the highest byte read from conventional memory, if any was.
    std::optional<std::uint32_t> highest_read() const;
    // Writes at linear addresses from 0xA0000 up (the planes take those below 0xB0000).
    std::uint32_t video_writes() const { return video_writes_; }
    std::uint8_t& plane(int p, std::uint16_t offset) { return planes_[p][offset]; }
    void fill_planes(std::uint8_t value);
    std::uint8_t crtc(std::uint8_t index) const { return crtc_[index]; }
    std::uint8_t& crtc_register(std::uint8_t index) { return crtc_[index]; }
    std::array<std::uint8_t, 3> dac(std::uint8_t entry) const { return dac_[entry]; }
    std::uint8_t map_mask() const { return map_mask_; }
    std::uint8_t write_mode() const { return write_mode_; }

    void out8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in8(std::uint16_t port) override;
    std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) override;
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
    std::uint8_t read_key() override { return '1'; }
    machine::InterruptRoutine get_vector(std::uint8_t vector) override;
    void set_vector(std::uint8_t vector, machine::InterruptRoutine routine) override;
    void disable_interrupts() override;
    void enable_interrupts() override;

private:
    static std::uint32_t linear_address(std::uint16_t segment, std::uint16_t offset) {
        return ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
    }
    void note(Event::Kind kind, std::uint16_t port, std::uint8_t value = 0);
    void tick();
    void stop_when_past_the_last_frame() const;

    std::uint64_t now_ = 0;  // µs since power-on; retrace N begins at N × frame_us
    std::vector<bool> read_ = std::vector<bool>(1 << 20, false);
    std::uint32_t video_writes_ = 0;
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
};

}  // namespace pelomar::test
