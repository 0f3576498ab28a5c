#include "pc/bios.h"

namespace pelomar::pc::bios {

void power_on(Memory& memory, std::uint16_t lpt1, std::uint16_t lpt2) {
    memory.write_word(data_segment, lpt1_address, lpt1);
    memory.write_word(data_segment, lpt2_address, lpt2);
    const int printers = (lpt1 != 0 ? 1 : 0) + (lpt2 != 0 ? 1 : 0);
    // Equipment: printers in bits 14–15, 80 × 25 colour display (bits 4–5 = 10b), a floppy.
    memory.write_word(data_segment, equipment, static_cast<std::uint16_t>(printers << 14 | 0x0021));
    memory.write_word(data_segment, memory_kib, 640);
    memory.write_word(data_segment, keyboard_buffer_start, keyboard_buffer);
    memory.write_word(data_segment, keyboard_buffer_end, keyboard_buffer + 32);
    memory.write_word(data_segment, keyboard_head, keyboard_buffer);
    memory.write_word(data_segment, keyboard_tail, keyboard_buffer);
}

void timer_interrupt(machine::Machine& m) {
    std::uint32_t ticks = m.read_word(data_segment, timer_count) |
                          static_cast<std::uint32_t>(m.read_word(data_segment, timer_count + 2))
                              << 16;
    if (++ticks >= ticks_per_day) {
        ticks = 0;
        m.write_byte(data_segment, timer_overflow, 1);
    }
    m.write_word(data_segment, timer_count, static_cast<std::uint16_t>(ticks & 0xFFFF));
    m.write_word(data_segment, timer_count + 2, static_cast<std::uint16_t>(ticks >> 16));
    m.end_of_interrupt();
}

void keyboard_interrupt(machine::Machine& m) {
    const std::uint8_t code = m.read_keyboard_data();
    if ((code & 0x80) == 0) {
        const std::uint8_t character =
            m.read_byte(rom_segment, static_cast<std::uint16_t>(key_character_table + code));
        put_key(m, static_cast<std::uint16_t>(code << 8 | character));
    }
    m.end_of_interrupt();
}

void unused_interrupt(machine::Machine& m) {
    m.end_of_interrupt();
}

}  // namespace pelomar::pc::bios
