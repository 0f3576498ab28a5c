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

    bool interrupt_flag() const { return interrupt_flag_; }
    void set_interrupt_flag(bool on) { interrupt_flag_ = on; }

    machine::InterruptRoutine vector(std::uint8_t number) const { return vectors_[number]; }
    void set_vector(std::uint8_t number, machine::InterruptRoutine routine) {
        vectors_[number] = routine;
    }

    // Whether the processor takes an interrupt now: the flag is set and no handler is
    // running (handlers run with the flag clear, and do not nest).
    bool interruptible() const { return handler_depth_ == 0 && interrupt_flag_; }
    // Takes interrupt `vector`: runs its handler on `machine` to its end.
    void take_interrupt(std::uint8_t vector, machine::Machine& machine);

private:
    std::array<machine::InterruptRoutine, 256> vectors_{};
    bool interrupt_flag_ = true;
    int handler_depth_ = 0;
};

}  // namespace pelomar::pc
