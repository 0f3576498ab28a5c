#pragma once

// The PC's hardware numbers, named once: ports, the registers behind the VGA's index ports,
// the command bytes that the timer and the interrupt controller take, interrupt vectors, the
// BIOS data area, and the clock rates. The demo's machine interface writes them and the
// emulated PC decodes them, so both read this one header. Constants only, so that it builds
// freestanding with the rest of machine/.

#include <cstdint>

namespace pelomar::machine {

// I/O ports.
namespace port {
inline constexpr std::uint16_t pic_command = 0x20;
inline constexpr std::uint16_t pic_mask = 0x21;  // the interrupt controller's data port
inline constexpr std::uint16_t timer0 = 0x40;
inline constexpr std::uint16_t timer1 = 0x41;
inline constexpr std::uint16_t timer2 = 0x42;
inline constexpr std::uint16_t timer_control = 0x43;
inline constexpr std::uint16_t keyboard_data = 0x60;
inline constexpr std::uint16_t speaker_control = 0x61;
inline constexpr std::uint16_t keyboard_status = 0x64;
inline constexpr std::uint16_t lpt1_data = 0x378;  // the usual data registers of LPT1, LPT2
inline constexpr std::uint16_t lpt2_data = 0x278;
// The VGA: 3C0h-3CFh, and the colour CRT controller and status at 3D4h, 3D5h, 3DAh.
inline constexpr std::uint16_t attribute_index = 0x3C0;  // index and data by turns
inline constexpr std::uint16_t attribute_read = 0x3C1;
inline constexpr std::uint16_t misc_output_write = 0x3C2;  // read: input status 0
inline constexpr std::uint16_t input_status_0 = 0x3C2;
inline constexpr std::uint16_t video_enable = 0x3C3;
inline constexpr std::uint16_t sequencer_index = 0x3C4;
inline constexpr std::uint16_t sequencer_data = 0x3C5;
inline constexpr std::uint16_t dac_mask = 0x3C6;
inline constexpr std::uint16_t dac_read_index = 0x3C7;  // read: the DAC state
inline constexpr std::uint16_t dac_write_index = 0x3C8;
inline constexpr std::uint16_t dac_data = 0x3C9;
inline constexpr std::uint16_t feature_control_read = 0x3CA;
inline constexpr std::uint16_t misc_output_read = 0x3CC;
inline constexpr std::uint16_t graphics_index = 0x3CE;
inline constexpr std::uint16_t graphics_data = 0x3CF;
inline constexpr std::uint16_t vga_first = attribute_index;  // the VGA's block of ports
inline constexpr std::uint16_t vga_last = graphics_data;
inline constexpr std::uint16_t crtc_index = 0x3D4;
inline constexpr std::uint16_t crtc_data = 0x3D5;
inline constexpr std::uint16_t input_status = 0x3DA;           // input status 1, read
inline constexpr std::uint16_t feature_control_write = 0x3DA;  // the same address, written
}  // namespace port

// Input status 1 (3DAh).
namespace input_status {
inline constexpr std::uint8_t display_disabled = 0x01;  // blanking, either direction
inline constexpr std::uint8_t vertical_retrace = 0x08;
}  // namespace input_status

// Sequencer registers (index at 3C4h).
namespace sequencer {
inline constexpr std::uint8_t reset = 0x00;
inline constexpr std::uint8_t clocking_mode = 0x01;  // bit 5: screen off
inline constexpr std::uint8_t map_mask = 0x02;
}  // namespace sequencer

// Graphics controller registers (index at 3CEh).
namespace graphics {
inline constexpr std::uint8_t mode = 0x05;
}  // namespace graphics

// Attribute controller registers (index at 3C0h).
namespace attribute {
inline constexpr std::uint8_t mode_control = 0x10;
inline constexpr std::uint8_t overscan = 0x11;
inline constexpr std::uint8_t plane_enable = 0x12;
inline constexpr std::uint8_t colour_select = 0x14;
inline constexpr std::uint8_t palette_source = 0x20;  // in the index: the display uses the palette
}  // namespace attribute

// CRT controller registers (index at 3D4h).
namespace crtc {
inline constexpr std::uint8_t horizontal_display_end = 0x01;
inline constexpr std::uint8_t overflow = 0x07;
inline constexpr std::uint8_t max_scan_line = 0x09;
inline constexpr std::uint8_t cursor_start = 0x0A;
inline constexpr std::uint8_t cursor_end = 0x0B;
inline constexpr std::uint8_t start_high = 0x0C;
inline constexpr std::uint8_t start_low = 0x0D;
inline constexpr std::uint8_t cursor_location_high = 0x0E;
inline constexpr std::uint8_t cursor_location_low = 0x0F;
inline constexpr std::uint8_t vertical_retrace_end = 0x11;  // bit 7 protects 00h-07h
inline constexpr std::uint8_t row_offset = 0x13;
inline constexpr std::uint8_t line_compare = 0x18;
// A line compare beyond the last scan line of every mode: no split.
inline constexpr std::uint16_t no_split = 0x3FF;
}  // namespace crtc

// Timer control words (43h): channel, access, mode.
namespace timer_command {
// Channel 0, low then high byte, mode 3 (square wave): the periodic interrupt.
inline constexpr std::uint8_t channel0_square_wave = 0x36;
// Channel 2, low then high byte, mode 0 (interrupt on terminal count): the speaker's pulse.
inline constexpr std::uint8_t channel2_one_shot = 0xB0;
inline constexpr std::uint8_t read_back = 3;  // the channel field's value for read-back
}  // namespace timer_command

// The timer's largest divisor but 0 (which counts 65,536): its slowest rate but one.
inline constexpr std::uint16_t largest_timer_divisor = 0xFFFF;

// Port 61h: the bits of the speaker.
namespace speaker_bits {
inline constexpr std::uint8_t timer2_gate = 0x01;
inline constexpr std::uint8_t follow_timer2 = 0x02;  // the speaker follows channel 2's output
inline constexpr std::uint8_t sounding = timer2_gate | follow_timer2;
}  // namespace speaker_bits

// The keyboard controller's status (64h) while idle: self test passed, unlocked, no data.
inline constexpr std::uint8_t keyboard_controller_idle = 0x1C;

// Interrupt controller command (20h): the end of the interrupt in service.
inline constexpr std::uint8_t pic_end_of_interrupt = 0x20;
// Its mask (21h): a set bit holds the line back.
namespace irq_mask {
inline constexpr std::uint8_t timer = 0x01;     // IRQ 0
inline constexpr std::uint8_t keyboard = 0x02;  // IRQ 1
}  // namespace irq_mask

// Interrupt vectors: the timer's and the keyboard's, and the other hardware lines after them.
inline constexpr std::uint8_t timer_interrupt_vector = 0x08;
inline constexpr std::uint8_t keyboard_interrupt_vector = 0x09;
inline constexpr std::uint8_t last_hardware_vector = 0x0F;
// The ones that DOS and the BIOS call: Ctrl-Break (from the keyboard's routine), Ctrl-C and
// the critical error (from DOS).
inline constexpr std::uint8_t ctrl_break_vector = 0x1B;
inline constexpr std::uint8_t ctrl_c_vector = 0x23;
inline constexpr std::uint8_t critical_error_vector = 0x24;

// BIOS display modes (INT 10h, function 00h).
namespace display_mode {
inline constexpr std::uint8_t text = 0x03;      // 80 × 25 characters in 16 colours
inline constexpr std::uint8_t graphics = 0x0D;  // 320 × 200 in 16 colours, four bit planes
}  // namespace display_mode

// Scan codes: the make code of Escape; a break code is the make code with this bit.
inline constexpr std::uint8_t escape_make_code = 0x01;
inline constexpr std::uint8_t break_bit = 0x80;

// The BIOS data area, at paragraph 0040h: offsets of its fields.
namespace bios_data {
inline constexpr std::uint16_t data_segment = 0x0040;
inline constexpr std::uint16_t lpt1_address = 0x0008;
inline constexpr std::uint16_t lpt2_address = 0x000A;
inline constexpr std::uint16_t equipment = 0x0010;
inline constexpr std::uint16_t memory_kib = 0x0013;
inline constexpr std::uint16_t keyboard_head = 0x001A;
inline constexpr std::uint16_t keyboard_tail = 0x001C;
inline constexpr std::uint16_t keyboard_buffer = 0x001E;  // 16 words up to 003Dh
inline constexpr std::uint16_t video_mode = 0x0049;
inline constexpr std::uint16_t video_columns = 0x004A;
inline constexpr std::uint16_t video_page_size = 0x004C;
inline constexpr std::uint16_t video_page_offset = 0x004E;
inline constexpr std::uint16_t cursor_position = 0x0050;  // column, row for each of 8 pages
inline constexpr std::uint16_t cursor_shape = 0x0060;
inline constexpr std::uint16_t video_page = 0x0062;
inline constexpr std::uint16_t crtc_base = 0x0063;
inline constexpr std::uint16_t mode_control = 0x0065;
inline constexpr std::uint16_t timer_count = 0x006C;  // dword
inline constexpr std::uint16_t timer_overflow = 0x0070;
inline constexpr std::uint16_t keyboard_buffer_start = 0x0080;
inline constexpr std::uint16_t keyboard_buffer_end = 0x0082;
inline constexpr std::uint16_t video_rows_minus_one = 0x0084;
inline constexpr std::uint16_t character_height = 0x0085;
}  // namespace bios_data

// The clocks. The timer counts its input clock; the VGA draws 449 scan lines of 800 dots at
// its dot clock in both of the demo's modes.
inline constexpr std::uint64_t timer_clock_hz = 1'193'182;  // 8254 input clock
inline constexpr std::uint64_t dot_clock_hz = 25'175'000;   // VGA dot clock
inline constexpr std::uint64_t dots_per_line = 800;
inline constexpr std::uint64_t lines_per_frame = 449;

// The frame rate, 25,175,000 / (800 × 449) Hz, about 70.086, as a fraction in lowest terms.
inline constexpr std::uint64_t frame_rate_numerator = 125'875;
inline constexpr std::uint64_t frame_rate_denominator = 1'796;
static_assert(frame_rate_numerator * dots_per_line * lines_per_frame ==
              dot_clock_hz * frame_rate_denominator);
inline constexpr double frame_rate_hz =
    static_cast<double>(frame_rate_numerator) / static_cast<double>(frame_rate_denominator);

}  // namespace pelomar::machine
