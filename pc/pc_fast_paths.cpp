// The machine operations that the demo makes most often, each by a short way to the board's
// parts where it can take one (pc_fast_paths.h lists them with their slow twins).

#include "pc/pc.h"

#include <algorithm>

#include "pc/board.h"
#include "pc/pc_fast_paths.h"

namespace pelomar::pc {

using isa_bus::port_cost;
using isa_bus::video_write_cost;

namespace {

// write_lpt_data's slow twin, out of line so that the fast path keeps few registers.
[[gnu::noinline]] void write_lpt_data_by_port(Pc& pc, std::uint16_t port, std::uint8_t value) {
    pc.machine::Machine::write_lpt_data(port, value);
}

}  // namespace

// Like read_byte, the player's many port writes make no call before the write itself.
void Pc::out8(std::uint16_t port, std::uint8_t value) {
    Board& b = *board_;
    if (must_stop_on_entry()) [[unlikely]] {
        b.io_write_entering(port, value);
        return;
    }
    b.io_write(port, value);
}

// Reads that the machine interface does not make itself: from the video window up, and any
// read while a call has work to do on entry. The entry's work goes with the rest of the read
// to a function out of line.
std::uint8_t Pc::read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) {
    Board& b = *board_;
    if (must_stop_on_entry()) [[unlikely]] {
        return b.read_byte_entering(segment, offset);
    }
    return b.memory_read(Memory::linear(segment, offset));
}

// The player's speaker reloads channel 2 at every interrupt. Without a trace, its three
// writes reach the timer and the speaker directly, each after its own bus cycle.
void Pc::set_timer2_count(std::uint16_t count) {
    Board& b = *board_;
    if (b.sinks.trace != nullptr) {
        Machine::set_timer2_count(count);
        return;
    }
    // The control word stops channel 2 whatever it was doing, so the two bytes after it find
    // the channel in a state known here: the low byte only waits for the high one, and no
    // change of the speaker is pending before the high byte starts the count.
    PitChannel& timer2 = b.pit.channel(2);
    const Time word = b.scheduler.now() + port_cost;
    if (!must_stop_on_entry() && word + 2 * port_cost < b.scheduler.next_event()) [[likely]] {
        // No entry work and no event of the clock in the three bus cycles: then nothing can
        // happen between the writes (no interrupt becomes due, so each write's entry check
        // would find nothing either), and the three cycles, the writes and the tick of the
        // last are taken at once.
        b.scheduler.advance_by(3 * port_cost);
        b.speaker.reload(word, [&] { return timer2.reload_mode0(count, b.scheduler.ticks()); });
        return;
    }
    b.reload_timer2_write_by_write(count);
}

// The DAC player's write at every interrupt. Without a trace, a port that the decode gives to
// a parallel port's data register is written there directly (with a trace, lpt_data_ports
// holds none). The usual write has no entry work, no event of the clock in its bus cycle and
// no change of the speaker to report by its end: it then makes no call but the sound's, and
// holds nothing for the others, which go the general way, out8's, with the same effect.
void Pc::write_lpt_data(std::uint16_t port, std::uint8_t value) {
    Board& b = *board_;
    const int lpt = b.lpt_data_register(port);
    const Time done = b.scheduler.now() + port_cost;
    if (lpt < 0 || must_stop_on_entry() || done >= b.scheduler.next_event() ||
        b.speaker.change_due_by(done)) [[unlikely]] {
        write_lpt_data_by_port(*this, port, value);
        return;
    }
    b.scheduler.advance_by(port_cost);
    b.lpt[lpt].write(0, value);
    b.sound_route = Board::lpt_route(lpt);
    if (b.sound) {
        b.sound->dac_level(done, lpt, value);
    }
}

// Every timer routine's last call. The usual one has no entry work and no event of the clock
// in its bus cycle: it then makes no call, and the others go the general way, out8's, with
// the same effect. No entry work means the machine is on and nothing was deliverable; an end
// of interrupt can only add a deliverable line, so the entry's flag changes only then.
void Pc::end_of_interrupt() {
    Board& b = *board_;
    if (b.sinks.trace != nullptr || must_stop_on_entry() ||
        b.scheduler.now() + port_cost >= b.scheduler.next_event()) [[unlikely]] {
        Machine::end_of_interrupt();
        return;
    }
    b.bus_cycle();
    b.pic.end_of_interrupt();  // 20h ← 20h
    if (b.pic.has_deliverable()) {
        b.pic_changed();
    }
}

// Each poll is in8 from 3DAh, whose reader is fixed: the input status.
void Pc::wait_for_frame() {
    board_->poll_input_status_until(false);
    board_->poll_input_status_until(true);
}

// As many write_byte calls, with the stretches in which they could not differ done at once:
// plain writes to video memory before the next event of the clock and the next scan line.
// No interrupt becomes due and nothing is drawn in such a stretch, so each byte's call would
// only have moved the clock on by its cost and stored the byte.
void Pc::fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                    std::uint16_t count) {
    Board& b = *board_;
    while (count > 0) {
        b.enter();
        const std::uint32_t linear = Memory::linear(segment, offset);
        const std::uint16_t run = b.quiet_video_writes(linear, count);
        if (run > 0) {
            b.vga_card.fill_directly(linear, value, run);
            b.scheduler.advance_by(run * video_write_cost);
        } else {
            b.memory_write(linear, value);
        }
        const std::uint16_t done = std::max<std::uint16_t>(run, 1);
        offset = static_cast<std::uint16_t>(offset + done);
        count = static_cast<std::uint16_t>(count - done);
    }
}

}  // namespace pelomar::pc
