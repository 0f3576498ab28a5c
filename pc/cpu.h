#pragma once

// The processor, as far as the machine interface shows it: the interrupt flag, the
// interrupt vector table, and interrupt handlers, each run to its end.

#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace pelomar::pc {

class Cpu {
public:
    Cpu() = default;
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    bool interrupt_flag() const { return (blocked_ & flag_clear) == 0; }
    void set_interrupt_flag(bool on) {
        blocked_ = (blocked_ & ~flag_clear) | (on ? 0 : flag_clear);
    }

    machine::InterruptRoutine vector(std::uint8_t number) const { return vectors_[number]; }
    void set_vector(std::uint8_t number, machine::InterruptRoutine routine) {
        vectors_[number] = routine;
    }

    // Whether the processor takes an interrupt now: the flag is set and no handler is
    // running (handlers run with the flag clear, and do not nest).
    bool interruptible() const { return blocked_ == 0; }
    // Takes interrupt `vector`: runs its handler on `machine` to its end.
    void take_interrupt(std::uint8_t vector, machine::Machine& machine);

private:
    // What holds interrupts back, in one word so that interruptible() is one test: bit 0 is
    // the interrupt flag clear, and the bits above count the handlers running.
    static constexpr unsigned flag_clear = 1;
    static constexpr unsigned one_handler = 2;

    std::array<machine::InterruptRoutine, 256> vectors_{};
    unsigned blocked_ = 0;  // the flag set, no handler running
};

}  // namespace pelomar::pc
