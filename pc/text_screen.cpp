#include "pc/text_screen.h"

#include "machine/hardware.h"
#include "pc/bios.h"

namespace pelomar::pc::text_screen {

namespace {

using machine::colour_text_segment;

void scroll_up(Bus& bus, int columns, int rows) {
    const int row_bytes = columns * 2;
    for (int i = 0; i < (rows - 1) * row_bytes; ++i) {
        bus.write_byte(
            colour_text_segment, static_cast<std::uint16_t>(i),
            bus.read_byte(colour_text_segment, static_cast<std::uint16_t>(i + row_bytes)));
    }
    for (int i = 0; i < columns; ++i) {
        const auto cell = static_cast<std::uint16_t>((rows - 1) * row_bytes + 2 * i);
        bus.write_byte(colour_text_segment, cell, ' ');
        bus.write_byte(colour_text_segment, static_cast<std::uint16_t>(cell + 1), 0x07);
    }
}

}  // namespace

void write(Bus& bus, std::string_view text) {
    if (bus.read_byte(bios::data_segment, bios::video_mode) != 0x03) {
        return;
    }
    int columns = bus.read_word(bios::data_segment, bios::video_columns);
    if (columns <= 0 || columns > 80) {
        columns = 80;
    }
    const int rows = bus.read_byte(bios::data_segment, bios::video_rows_minus_one) % 50 + 1;
    int column = bus.read_byte(bios::data_segment, bios::cursor_position) % columns;
    int row = bus.read_byte(bios::data_segment, bios::cursor_position + 1) % rows;

    for (const char ch : text) {
        switch (static_cast<std::uint8_t>(ch)) {
            case '\r':
                column = 0;
                break;
            case '\n':
                ++row;
                break;
            case '\b':
                if (column > 0) {
                    --column;
                }
                break;
            case 0x07:
                break;  // the bell does not show
            default: {
                const auto cell = static_cast<std::uint16_t>((row * columns + column) * 2);
                bus.write_byte(colour_text_segment, cell, static_cast<std::uint8_t>(ch));
                if (++column == columns) {
                    column = 0;
                    ++row;
                }
                break;
            }
        }
        if (row == rows) {
            scroll_up(bus, columns, rows);
            row = rows - 1;
        }
    }

    bus.write_byte(bios::data_segment, bios::cursor_position, static_cast<std::uint8_t>(column));
    bus.write_byte(bios::data_segment, bios::cursor_position + 1, static_cast<std::uint8_t>(row));
    const auto location = static_cast<std::uint16_t>(row * columns + column);
    namespace port = machine::port;
    bus.out8(port::crtc_index, machine::crtc::cursor_location_high);
    bus.out8(port::crtc_data, static_cast<std::uint8_t>(location >> 8));
    bus.out8(port::crtc_index, machine::crtc::cursor_location_low);
    bus.out8(port::crtc_data, static_cast<std::uint8_t>(location & 0xFF));
}

}  // namespace pelomar::pc::text_screen
