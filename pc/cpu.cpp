#include "pc/cpu.h"

namespace pelomar::pc {

// The handler runs to its end with the interrupt flag clear; returning restores the flag as
// it was, as the processor's return from interrupt does, even when the handler throws. A
// vector without a routine returns at once. Only this changes the count of handlers, so the
// return restores the whole word: the flag as it was and one handler fewer.
void Cpu::take_interrupt(std::uint8_t vector, machine::Machine& machine) {
    struct Restore {
        Cpu& cpu;
        unsigned blocked;
        ~Restore() { cpu.blocked_ = blocked; }
    } restore{*this, blocked_};
    blocked_ = (blocked_ | flag_clear) + one_handler;
    if (const machine::InterruptRoutine routine = vectors_[vector]) {
        routine(machine);
    }
}

}  // namespace pelomar::pc
