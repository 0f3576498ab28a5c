#include "pc/bios_video.h"

#include <array>

#include "machine/hardware.h"
#include "pc/bios.h"
#include "pc/vga.h"

namespace pelomar::pc::bios {

namespace port = machine::port;

namespace {

struct ModeTable {
    std::uint8_t mode;
    std::uint8_t misc_output;
    std::array<std::uint8_t, 4> sequencer;   // registers 01h–04h
    std::array<std::uint8_t, 25> crtc;       // registers 00h–18h
    std::array<std::uint8_t, 20> attribute;  // registers 00h–13h
    std::array<std::uint8_t, 9> graphics;    // registers 00h–08h
    bool text;
};

// Text mode runs 8-dot characters on the 25.175 MHz clock (misc output 63h), 100
// character clocks of 8 dots per line: the same 800 × 449 timing as mode 0Dh.
constexpr ModeTable mode_03 = {
    0x03,
    0x63,
    {0x01, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39,
     0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    true,
};

constexpr ModeTable mode_0d = {
    0x0D,
    0x63,
    {0x09, 0x0F, 0x00, 0x06},
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11,
     0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x01, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    false,
};

// The first 64 DAC entries. Text mode: entry bits 0–2 are blue, green, red at 2/3 and bits
// 3–5 add 1/3 of each (the EGA colours). The 200-line graphics mode: entries 00h–07h are the
// eight base colours with brown at 06h, and bit 4 adds 1/3 to every component (the bright
// colours at 10h–17h).
std::array<std::uint8_t, 3> default_dac_entry(bool text, int i) {
    const auto level = [](int strong, int weak) {
        return static_cast<std::uint8_t>((strong != 0 ? 42 : 0) + (weak != 0 ? 21 : 0));
    };
    if (text) {
        return {level(i & 4, i & 32), level(i & 2, i & 16), level(i & 1, i & 8)};
    }
    const int bright = i & 0x10;
    std::array<std::uint8_t, 3> e = {level(i & 4, bright), level(i & 2, bright),
                                     level(i & 1, bright)};
    if ((i & 7) == 6 && bright == 0) {
        e[1] = 21;
    }
    return e;
}

// The port writes of a mode set, given to `write` one by one.
template <class Write>
void program_registers(const ModeTable& t, Vga& vga, Write write) {
    write(port::sequencer_index, machine::sequencer::reset);
    write(port::sequencer_data, 0x01);  // synchronous reset while the clock changes
    for (int i = 0; i < 4; ++i) {
        write(port::sequencer_index, static_cast<std::uint8_t>(i + 1));
        write(port::sequencer_data, t.sequencer[i]);
    }
    write(port::misc_output_write, t.misc_output);
    write(port::sequencer_index, machine::sequencer::reset);
    write(port::sequencer_data, 0x03);

    write(port::crtc_index, machine::crtc::vertical_retrace_end);
    write(port::crtc_data, static_cast<std::uint8_t>(t.crtc[machine::crtc::vertical_retrace_end] &
                                                     0x7F));  // unprotect 00h–07h
    for (int i = 0; i < 25; ++i) {
        write(port::crtc_index, static_cast<std::uint8_t>(i));
        write(port::crtc_data, t.crtc[i]);
    }

    vga.attribute().reset_flip_flop();
    for (int i = 0; i < 20; ++i) {
        write(port::attribute_index, static_cast<std::uint8_t>(i));
        write(port::attribute_index, t.attribute[i]);
    }
    write(port::attribute_index, machine::attribute::colour_select);
    write(port::attribute_index, 0x00);
    write(port::attribute_index, machine::attribute::palette_source);

    for (int i = 0; i < 9; ++i) {
        write(port::graphics_index, static_cast<std::uint8_t>(i));
        write(port::graphics_data, t.graphics[i]);
    }

    write(port::dac_mask, 0xFF);
    write(port::dac_write_index, 0x00);
    for (int i = 0; i < 64; ++i) {
        for (std::uint8_t c : default_dac_entry(t.text, i)) {
            write(port::dac_data, c);
        }
    }
}

void clear_memory(const ModeTable& t, Vga& vga) {
    VgaPlanes& planes = vga.planes();
    if (t.text) {
        planes.fill(0, 0x20);
        planes.fill(1, 0x07);
    } else {
        for (int p = 0; p < 4; ++p) {
            planes.fill(p, 0x00);
        }
    }
}

void set_data_area(Bus& bus, const ModeTable& t) {
    bus.write_byte(data_segment, video_mode, t.mode);
    bus.write_word(data_segment, video_columns, t.text ? 80 : 40);
    bus.write_word(data_segment, video_page_size, t.text ? 0x1000 : 0x2000);
    bus.write_word(data_segment, video_page_offset, 0);
    for (int i = 0; i < 16; ++i) {
        bus.write_byte(data_segment, static_cast<std::uint16_t>(cursor_position + i), 0);
    }
    bus.write_word(data_segment, cursor_shape, 0x0D0E);
    bus.write_byte(data_segment, video_page, 0);
    bus.write_word(data_segment, crtc_base, port::crtc_index);
    bus.write_byte(data_segment, mode_control, t.text ? 0x29 : 0x2A);
    bus.write_byte(data_segment, video_rows_minus_one, 24);
    bus.write_byte(data_segment, character_height, t.text ? 16 : 8);
}

const ModeTable* find_mode(std::uint8_t mode) {
    switch (mode) {
        case machine::display_mode::text:
            return &mode_03;
        case machine::display_mode::graphics:
            return &mode_0d;
        default:
            return nullptr;
    }
}

}  // namespace

void set_video_mode(Bus& bus, std::uint8_t mode) {
    const ModeTable* t = find_mode(mode & 0x7F);
    if (t == nullptr) {
        return;
    }
    program_registers(*t, bus.vga(),
                      [&](std::uint16_t port, std::uint8_t value) { bus.out8(port, value); });
    if ((mode & 0x80) == 0) {
        clear_memory(*t, bus.vga());
    }
    set_data_area(bus, *t);
}

void power_on_video(Bus& bus) {
    Vga& vga = bus.vga();
    program_registers(mode_03, vga,
                      [&](std::uint16_t port, std::uint8_t value) { vga.write_port(port, value); });
    clear_memory(mode_03, vga);
    set_data_area(bus, mode_03);
}

void set_video_refresh(Bus& bus, bool on) {
    bus.out8(port::sequencer_index, machine::sequencer::clocking_mode);
    const std::uint8_t clocking = bus.in8(port::sequencer_data);
    bus.out8(port::sequencer_data,
             static_cast<std::uint8_t>(on ? clocking & ~0x20 : clocking | 0x20));
}

}  // namespace pelomar::pc::bios
