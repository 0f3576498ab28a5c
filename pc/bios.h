#pragma once

// The BIOS: its data area at paragraph 0040h, the power-on set-up of that area, the
// keyboard buffer, and the handlers of the timer (08h) and keyboard (09h) interrupts. The
// handlers are ordinary interrupt routines working through the machine interface, as BIOS
// code works through the CPU's ports and memory.

#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "pc/memory.h"

namespace pelomar::pc::bios {

// The data area's fields (machine/hardware.h) by their names here: bios::video_mode.
using namespace machine::bios_data;

// The scan-code-to-character table that the keyboard handler consults, one byte per make
// code, in the BIOS's own segment. The keyboard fills it with the character of each key
// it sends, so the handler reports what the host keyboard typed.
inline constexpr std::uint16_t rom_segment = 0xF000;
inline constexpr std::uint16_t key_character_table = 0x1000;

// Ticks of the time-of-day count in 24 hours at 18.2 Hz.
inline constexpr std::uint32_t ticks_per_day = 0x1800B0;

// Fills the data area as the power-on self test leaves it.
void power_on(Memory& memory, std::uint16_t lpt1, std::uint16_t lpt2);

// The keyboard buffer: words of scan code (high byte) and character (low byte), a ring
// between the start and end words of the data area. M is anything with read_word and
// write_word by segment and offset.
template <class M>
bool put_key(M& m, std::uint16_t word) {
    const std::uint16_t head = m.read_word(data_segment, keyboard_head);
    const std::uint16_t tail = m.read_word(data_segment, keyboard_tail);
    std::uint16_t next = static_cast<std::uint16_t>(tail + 2);
    if (next >= m.read_word(data_segment, keyboard_buffer_end)) {
        next = m.read_word(data_segment, keyboard_buffer_start);
    }
    if (next == head) {
        return false;  // full: the key is lost
    }
    m.write_word(data_segment, tail, word);
    m.write_word(data_segment, keyboard_tail, next);
    return true;
}

template <class M>
std::optional<std::uint16_t> take_key(M& m) {
    const std::uint16_t head = m.read_word(data_segment, keyboard_head);
    if (head == m.read_word(data_segment, keyboard_tail)) {
        return std::nullopt;
    }
    const std::uint16_t word = m.read_word(data_segment, head);
    std::uint16_t next = static_cast<std::uint16_t>(head + 2);
    if (next >= m.read_word(data_segment, keyboard_buffer_end)) {
        next = m.read_word(data_segment, keyboard_buffer_start);
    }
    m.write_word(data_segment, keyboard_head, next);
    return word;
}

// Interrupt 08h: counts the time of day (the dword at 0040:006Ch, wrapping after 24 hours
// with the overflow flag at 0040:0070h set) and sends end-of-interrupt.
void timer_interrupt(machine::Machine& m);
// Interrupt 09h: reads port 60h; a make code goes into the keyboard buffer with its
// character (0 for an extended key); end-of-interrupt.
void keyboard_interrupt(machine::Machine& m);
// The other hardware lines (0Ah–0Fh): end-of-interrupt only.
void unused_interrupt(machine::Machine& m);

}  // namespace pelomar::pc::bios
