// A machine call's entry, the delivery of interrupts, idling and waiting in the BIOS.

#include "pc/board.h"

#include <algorithm>

namespace pelomar::pc {

void Board::enter_slowly() {
    if (powered_off) {
        throw PowerOff{};
    }
    if (cpu.interruptible()) {
        deliver_interrupts();
    }
}

// The usual timer interrupt, made short. A main flow that waits (spinning on a port, or
// idle) runs the clock on to `limit` and then takes the interrupts due, with nothing in
// between. When the clock's next event is a rise of channel 0 no later than `limit`, and
// the controller would deliver its request at once to a processor that takes it, that
// sequence is: the clock at the rise, the rise's event, and the interrupt taken. This
// does exactly that without the event loop, the entry and the controller's updates in
// between, and returns true; otherwise it changes nothing and returns false. The caller
// goes on as after the interrupts taken: a further one is taken at the next entry or
// delivery, as ever. The clock's test comes first, since it is the one that fails in the
// usual call after an interrupt, when the next rise lies beyond the limit. The entry's
// flag needs no test: the callers run only while the machine is on (switching off throws
// out of them), and a request taken at once means that nothing else is deliverable.
bool Board::take_timer_interrupt_directly(Time limit) {
    assert(!powered_off);
    if (!scheduler.timer0_rises_first_by(limit) || !cpu.interruptible() ||
        !pic.takes_request_at_once(0)) {
        return false;
    }
    scheduler.advance_to_timer0_rise(limit);
    schedule_timer0_after_rise();
    cpu.take_interrupt(pic.take_request_at_once(0), owner);
    return true;
}

// The main flow idles until t, taking the interrupts due as they come: the usual timer
// interrupt directly, any other through the controller. Once nothing is deliverable and
// the clock's next event lies beyond t, the clock moves to t and nothing else can happen
// on the way, so the call ends there. A direct take needs nothing else deliverable, so
// trying it first takes the same interrupts in the same order as delivering first.
void Board::idle_until(Time t) {
    for (;;) {
        if (take_timer_interrupt_directly(t)) {
            continue;
        }
        deliver_interrupts();
        if (scheduler.now() >= t) {
            return;
        }
        const Time next = scheduler.next_event();
        if (t < next) {
            scheduler.advance_to(t);
            return;
        }
        scheduler.advance_to(next);
    }
}

std::uint8_t Board::read_byte_entering(std::uint16_t segment, std::uint16_t offset) {
    enter_slowly();
    return memory_read(Memory::linear(segment, offset));
}

// The main flow waits in a BIOS service (the disk) for `duration`, with interrupts
// enabled as the BIOS leaves them while it waits: they are taken as they come.
void Board::wait_in_bios(Time duration) {
    const Time end = scheduler.now() + duration;
    while (scheduler.now() < end) {
        deliver_interrupts();
        scheduler.advance_to(std::min(scheduler.next_event(), end));
    }
}

}  // namespace pelomar::pc
