#include "machine/machine.h"

namespace pelomar::machine {

std::string_view describe(DosError error) {
    switch (error) {
        case DosError::None:
            return "no error";
        case DosError::FileNotFound:
            return "file not found";
        case DosError::TooManyOpenFiles:
            return "too many open files";
        case DosError::AccessDenied:
            return "access denied";
        case DosError::InvalidHandle:
            return "invalid handle";
    }
    return "unknown error";
}

std::uint16_t Machine::read_word(std::uint16_t segment, std::uint16_t offset) {
    const std::uint8_t low = read_byte(segment, offset);
    const std::uint8_t high = read_byte(segment, static_cast<std::uint16_t>(offset + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void Machine::write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    write_byte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    write_byte(segment, static_cast<std::uint16_t>(offset + 1),
               static_cast<std::uint8_t>(value >> 8));
}

void Machine::fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                         std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        write_byte(segment, static_cast<std::uint16_t>(offset + i), value);
    }
}

std::uint16_t Machine::lpt_base_address(int port_number) {
    const std::uint16_t offset =
        port_number == 2 ? bios_data::lpt2_address : bios_data::lpt1_address;
    return read_word(bios_data::data_segment, offset);
}

void Machine::set_map_mask(std::uint8_t planes) {
    out8(port::sequencer_index, sequencer::map_mask);
    out8(port::sequencer_data, planes);
}

void Machine::set_write_mode(std::uint8_t mode) {
    out8(port::graphics_index, graphics::mode);
    out8(port::graphics_data, mode);
}

void Machine::write_crtc(std::uint8_t index, std::uint8_t value) {
    out8(port::crtc_index, index);
    out8(port::crtc_data, value);
}

std::uint8_t Machine::read_crtc(std::uint8_t index) {
    out8(port::crtc_index, index);
    return in8(port::crtc_data);
}

void Machine::set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue) {
    out8(port::dac_write_index, index);
    out8(port::dac_data, red);
    out8(port::dac_data, green);
    out8(port::dac_data, blue);
}

void Machine::write_display_start(std::uint16_t address) {
    write_crtc(crtc::start_low, static_cast<std::uint8_t>(address & 0xFF));
    write_crtc(crtc::start_high, static_cast<std::uint8_t>(address >> 8));
}

// 09h bit 7 holds the double scan, 07h the other vertical overflow bits.
void Machine::set_line_compare(std::uint16_t value) {
    write_crtc(crtc::line_compare, static_cast<std::uint8_t>(value & 0xFF));
    const std::uint8_t overflow = read_crtc(crtc::overflow);
    write_crtc(crtc::overflow,
               static_cast<std::uint8_t>((overflow & ~0x10) | (((value >> 8) & 1) << 4)));
    const std::uint8_t max_scan = read_crtc(crtc::max_scan_line);
    write_crtc(crtc::max_scan_line,
               static_cast<std::uint8_t>((max_scan & ~0x40) | (((value >> 9) & 1) << 6)));
}

bool Machine::in_vertical_retrace() {
    return (in8(port::input_status) & input_status::vertical_retrace) != 0;
}

void Machine::wait_for_frame() {
    while (in_vertical_retrace()) {
    }
    while (!in_vertical_retrace()) {
    }
}

void Machine::set_timer0_divisor(std::uint16_t divisor) {
    out8(port::timer_control, timer_command::channel0_square_wave);
    out8(port::timer0, static_cast<std::uint8_t>(divisor & 0xFF));
    out8(port::timer0, static_cast<std::uint8_t>(divisor >> 8));
}

void Machine::set_timer2_count(std::uint16_t count) {
    out8(port::timer_control, timer_command::channel2_one_shot);
    out8(port::timer2, static_cast<std::uint8_t>(count & 0xFF));
    out8(port::timer2, static_cast<std::uint8_t>(count >> 8));
}

std::uint8_t Machine::read_interrupt_mask() {
    return in8(port::pic_mask);
}

void Machine::write_interrupt_mask(std::uint8_t mask) {
    out8(port::pic_mask, mask);
}

void Machine::end_of_interrupt() {
    out8(port::pic_command, pic_end_of_interrupt);
}

std::uint8_t Machine::read_keyboard_data() {
    return in8(port::keyboard_data);
}

bool Machine::escape_pressed() {
    return read_keyboard_data() == escape_make_code;
}

std::uint8_t Machine::read_speaker_control() {
    return in8(port::speaker_control);
}

void Machine::write_speaker_control(std::uint8_t value) {
    out8(port::speaker_control, value);
}

// Address 0 is what the BIOS data area holds for a parallel port that is absent: there is
// no data register to write, so nothing is sent.
void Machine::write_lpt_data(std::uint16_t port, std::uint8_t value) {
    if (port != 0) {
        out8(port, value);
    }
}

}  // namespace pelomar::machine
