#pragma once

// One sound device's analogue filter, driven by its stepped input level and sampled exactly
// at the output rate. The filter is a sum of one-pole modes y' = p y + r x (see modes_of).
// Between two steps the input is constant, and each mode's deviation from its steady level,
// z = y + r x / p, decays as z(t) = e^{p t} z(0); a step of the input by Δ, d seconds before
// an instant, adds (r / p) Δ e^{p d} to z there. So a step costs a few complex products per
// mode and no sample is ever late: the output at sample n holds the filter's output at
// instant n / rate (to 10^-5 of a full swing in single precision, see the kernels), with no
// look-ahead and no delay beyond the filter's own.
//
// The devices' filters block DC, so the modes' steady levels add up to nothing and the
// output is Σ weight × Re z.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/sound/analog.h"

namespace pelomar::pc {

class ModeBank {
public:
    static constexpr int lanes = 8;  // modes at most, side by side in vector registers
    // Samples that the state is carried over at most before it is moved on: each sample's
    // output comes from the state at the start of its run by one product with a table row.
    static constexpr int run = 64;

    // Which kernels run: the fastest that the processor has, or the ones that every x86-64
    // processor has (which give the same samples; for tests).
    enum class Kernels { fastest, baseline };

    // `scale` multiplies the output (output units per unit of input level).
    ModeBank(const std::vector<Mode>& modes, double sample_rate, double scale,
             Kernels kernels = Kernels::fastest);
    ModeBank(const ModeBank&) = delete;
    ModeBank& operator=(const ModeBank&) = delete;

    // The lanes in one vector register: eight floats (a GCC and Clang extension; where the
    // target has no such vectors the compiler splits them up, two four-float halves on any
    // x86-64 processor).
    typedef float Floats __attribute__((vector_size(32)));

    // What the banks add into one output sample: eight partial sums, one a lane, added up
    // (as ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7))) when the sample is rounded, so
    // that no bank sums across its lanes on its own.
    struct alignas(32) Partial {
        Floats sums;
    };

    // A step of the input by `delta` at `phase` / 2^32 of a sample before sample n.
    struct Change {
        std::uint64_t n;
        std::uint32_t phase;
        double delta;
    };

    // The changes in order (each n ≥ done() and no less than the one before). The samples
    // from done() up to each change's n are added into out[k − origin] first.
    void step(const Change* changes, std::size_t count, Partial* out, std::uint64_t origin) {
        step_(*tables_, state_, changes, count, out, origin);
    }
    void step(std::uint64_t n, std::uint32_t phase, double delta, Partial* out,
              std::uint64_t origin) {
        const Change change{n, phase, delta};
        step(&change, 1, out, origin);
    }
    // Adds the samples from done() up to `end` into out[k − origin].
    void emit(std::uint64_t end, Partial* out, std::uint64_t origin) {
        emit_(*tables_, state_, end, out, origin);
    }

    // The same for a bank that sounds alone: each sample's partial sums written to
    // out[k − origin] rather than added to it (0 where the bank is at rest), so that `out`
    // needs no clearing before, nor reading.
    void step_alone(const Change* changes, std::size_t count, Partial* out, std::uint64_t origin) {
        step_alone_(*tables_, state_, changes, count, out, origin);
    }
    void emit_alone(std::uint64_t end, Partial* out, std::uint64_t origin) {
        emit_alone_(*tables_, state_, end, out, origin);
    }

    // The first sample not yet added.
    std::uint64_t done() const { return state_.done; }
    // Samples from this one on hold nothing that the bank added.
    std::uint64_t sounded() const { return state_.sounded; }
    // Whether the output has come to rest at 0, so that emitting costs nothing.
    bool idle() const { return state_.idle; }

    // A row of a table: one complex value per lane, real parts first.
    struct alignas(32) Row {
        Floats re;
        Floats im;
    };

    struct State {
        Row z{};                 // each mode's deviation at sample `base`
        std::uint64_t base = 0;  // the sample that z belongs to
        std::uint64_t done = 0;  // samples before this one have been added
        bool idle = true;        // z is all 0 and stays so until the next step
        // Samples from this one on hold nothing of the bank's (it may be later than the last
        // one added to, never earlier).
        std::uint64_t sounded = 0;
    };

    // A step's phase below 1/64 sample, by the table entry for l / 4,096 and the slope there.
    struct PhaseLow {
        Row value;  // e^{p T l / 4,096}
        Row slope;  // p T e^{p T l / 4,096} / 2^32, for the rest below that, per 1/2^32 sample
    };

    // In one block, so that the kernels reach each table at a fixed distance from one address.
    struct Tables {
        Row advance[run + 1];    // e^{p k T} for k = 0 .. run
        Row output[run];         // scale × weight × e^{p k T}, imaginary parts negated
        Row phase_high[64];      // (r / p) e^{p T h / 64}
        PhaseLow phase_low[64];  // for l < 64
        float quiet = 0.0f;      // the output bound below which a state is let go
    };

    using Step = void (*)(const Tables&, State&, const Change*, std::size_t, Partial*,
                          std::uint64_t);
    using Emit = void (*)(const Tables&, State&, std::uint64_t, Partial*, std::uint64_t);

private:
    std::unique_ptr<Tables> tables_;
    State state_;
    Step step_ = nullptr;  // the kernels that this processor runs fastest
    Emit emit_ = nullptr;
    Step step_alone_ = nullptr;  // and the same for a bank alone
    Emit emit_alone_ = nullptr;
};

}  // namespace pelomar::pc
