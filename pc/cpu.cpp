#include "pc/cpu.h"

namespace pelomar::pc {

// The handler runs to its end with the interrupt flag clear; returning restores the flag as
// it was, as the processor's return from interrupt does, even when the handler throws. A
// vector without a routine returns at once.
void Cpu::take_interrupt(std::uint8_t vector, machine::Machine& machine) {
    struct Restore {
        Cpu& cpu;
        bool flag;
        ~Restore() {
            --cpu.handler_depth_;
            cpu.interrupt_flag_ = flag;
        }
    } restore{*this, interrupt_flag_};
    interrupt_flag_ = false;
    ++handler_depth_;
    if (const machine::InterruptRoutine routine = vectors_[vector]) {
        routine(machine);
    }
}

}  // namespace pelomar::pc
