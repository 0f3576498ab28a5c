#include "tests/support/test_machine.h"

#include <algorithm>

namespace pelomar::test {

namespace {

// CRT controller registers 00h-18h as the mode set leaves them for mode 0Dh.
constexpr std::array<std::uint8_t, 25> mode_0d_crtc = {
    0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF};

}  // namespace

TestMachine::TestMachine() {
    for (auto& p : planes_) {
        p.assign(1 << 16, 0);
    }
    std::copy(mode_0d_crtc.begin(), mode_0d_crtc.end(), crtc_.begin());
}

std::optional<std::uint32_t> TestMachine::highest_read() const {
    for (std::uint32_t a = static_cast<std::uint32_t>(read_.size()); a-- > 0;) {
        if (read_[a]) {
            return a;
        }
    }
    return std::nullopt;
}

void TestMachine::fill_planes(std::uint8_t value) {
    for (auto& p : planes_) {
        std::fill(p.begin(), p.end(), value);
    }
}

void TestMachine::press_escape(std::vector<Hold> holds) {
    keyboard = [holds](std::uint32_t f) -> std::uint8_t {
        std::uint8_t code = 0;
        for (const Hold& h : holds) {
            if (f >= h.from) {
                code = f <= h.to ? machine::escape_make_code : 0x81;
            }
        }
        return code;
    };
}

void TestMachine::note(Event::Kind kind, std::uint16_t port, std::uint8_t value) {
    if (logging) {
        log.push_back({kind, frame(), port, value});
    }
}

void TestMachine::stop_when_past_the_last_frame() const {
    if (stop_after_frame && frame() > *stop_after_frame) {
        throw RunStopped{frame()};
    }
}

void TestMachine::tick() {
    ++now_;
    stop_when_past_the_last_frame();
}

void TestMachine::out8(std::uint16_t port, std::uint8_t value) {
    tick();
    note(Event::Kind::Out, port, value);
    switch (port) {
        case machine::port::speaker_control:
            speaker_control = value;
            break;
        case machine::port::sequencer_index:
            sequencer_index_ = value;
            break;
        case machine::port::sequencer_data:
            if (sequencer_index_ == 0x02) {
                map_mask_ = value & 0x0F;
            }
            break;
        case machine::port::graphics_index:
            graphics_index_ = value;
            break;
        case machine::port::graphics_data:
            if (graphics_index_ == 0x05) {
                write_mode_ = value & 0x03;
            }
            break;
        case machine::port::crtc_index:
            crtc_index_ = value;
            break;
        case machine::port::crtc_data:
            crtc_[crtc_index_] = value;
            break;
        case machine::port::dac_write_index:
            dac_index_ = value;
            dac_component_ = 0;
            break;
        case machine::port::dac_data:
            dac_[dac_index_][dac_component_] = value & 0x3F;
            if (++dac_component_ == 3) {
                dac_component_ = 0;
                ++dac_index_;
            }
            break;
        default:
            break;
    }
}

std::uint8_t TestMachine::in8(std::uint16_t port) {
    tick();
    note(Event::Kind::In, port);
    switch (port) {
        case machine::port::input_status: {
            // The state now; then time moves on to the next edge of the retrace.
            const std::uint64_t into_frame = now_ % frame_us;
            const bool retrace = now_ >= frame_us && into_frame < retrace_us;
            now_ += retrace ? retrace_us - into_frame : frame_us - into_frame;
            stop_when_past_the_last_frame();
            return retrace ? 0x08 : 0x00;
        }
        case machine::port::keyboard_data:
            return keyboard(frame());
        case machine::port::speaker_control:
            return speaker_control;
        case machine::port::crtc_data:
            return crtc_[crtc_index_];
        default:
            return 0xFF;
    }
}

std::uint8_t TestMachine::read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) {
    const std::uint32_t a = linear_address(segment, offset);
    if (a >= 0xA0000) {
        return 0;  // video memory is never read back
    }
    read_[a] = true;
    return FlatMachine::read_byte_indirectly(segment, offset);
}

void TestMachine::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    const std::uint32_t a = linear_address(segment, offset);
    if (a < 0xA0000) {
        FlatMachine::write_byte(segment, offset, value);
        return;
    }
    ++video_writes_;
    if (a >= 0xB0000) {
        return;
    }
    const auto video = static_cast<std::uint16_t>(a - 0xA0000);
    for (int p = 0; p < 4; ++p) {
        if ((map_mask_ >> p) & 1) {
            // Write mode 2 spreads bit p of the byte over the eight pixels of plane p.
            planes_[p][video] = write_mode_ == 2 ? (((value >> p) & 1) ? 0xFF : 0x00) : value;
        }
    }
}

machine::InterruptRoutine TestMachine::get_vector(std::uint8_t vector) {
    note(Event::Kind::GetVector, vector);
    return FlatMachine::get_vector(vector);
}

void TestMachine::set_vector(std::uint8_t vector, machine::InterruptRoutine routine) {
    note(Event::Kind::SetVector, vector);
    FlatMachine::set_vector(vector, routine);
}

void TestMachine::disable_interrupts() {
    note(Event::Kind::Cli, 0);
    FlatMachine::disable_interrupts();
}

void TestMachine::enable_interrupts() {
    note(Event::Kind::Sti, 0);
    FlatMachine::enable_interrupts();
}

}  // namespace pelomar::test
