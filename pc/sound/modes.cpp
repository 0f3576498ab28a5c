#include "pc/sound/modes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pc/sound/math.h"
#include "pc/sound/vectors.h"

namespace pelomar::pc {

namespace {

using Row = ModeBank::Row;
using State = ModeBank::State;
using Tables = ModeBank::Tables;
using Partial = ModeBank::Partial;

// The kernels work on all eight lanes at once, in single precision. Each product and sum is
// rounded on its own, lane by lane, in the same order on every target, with no fused
// multiply-add (the sound sources are built with -ffp-contract=off, and the vector targets
// chosen below have none), so that every processor gives the same samples.
//
// Single precision is enough: each product and sum is off by at most 2^-24 of its size. The
// largest values are the speaker's fast modes, 6.5 × 10^5 output units in one mode after a
// step of the full swing (where the output moves by 3.8 × 10^4), which one rounding moves by
// 0.04 units at most. Measured over music-like tones and noise, the output stays within 0.21
// units of exact arithmetic on the speaker (RMS 0.03) and 0.03 on the DAC (RMS 0.004): the
// rounding to 16 bits turns by one now and then, never by more. The errors do not grow: an
// error made in a mode's state decays with the mode's pole as the state itself does (every
// |e^{pT}| < 1), so the state holds those of its last time constant only, 764 samples at the
// most (the DAC's 10 Hz DC block, which makes most of the DAC's error). What must be exact
// stays so: the sample clock and the phase's split into table entries are integers, and the
// tables are worked out in double and rounded once.
using Floats = ModeBank::Floats;

// A bank's state while a kernel runs, in named vectors (no arrays) that the compiler keeps in
// registers.
struct Live {
    Floats re, im;  // z
    std::uint64_t base;
    bool idle;
};

[[gnu::always_inline]] inline void load(Live& live, const State& s) {
    live.re = s.z.re;
    live.im = s.z.im;
    live.base = s.base;
    live.idle = s.idle;
}

// The state and its base, for a kernel that leaves idle as it is.
[[gnu::always_inline]] inline void store_sounding(State& s, const Live& live) {
    s.z.re = live.re;
    s.z.im = live.im;
    s.base = live.base;
}

[[gnu::always_inline]] inline void store(State& s, const Live& live) {
    store_sounding(s, live);
    s.idle = live.idle;
}

// Where a kernel puts each sample's parts: added to the partial sums that every bank adds to
// (Shared), or, for a bank that sounds alone, written in their place, with 0 where the bank
// is at rest (Alone), which saves reading them and clearing them for the next samples.
struct Shared {
    [[gnu::always_inline]] static void put(Partial& to, const Floats& part) { to.sums += part; }
    [[gnu::always_inline]] static void clear(Partial*, std::uint64_t) {}
};

struct Alone {
    [[gnu::always_inline]] static void put(Partial& to, const Floats& part) { to.sums = part; }
    [[gnu::always_inline]] static void clear(Partial* to, std::uint64_t count) {
        std::fill(to, to + count, Partial{});
    }
};

// The output of state z at the sample of a table row: scale × weight × Re(e^{p k T} z) as
// (Re e × Re z) + (−Im e × Im z), one part a lane.
template <class Out>
[[gnu::always_inline]] inline void put_part(Partial& to, const Row& row, const Floats& re,
                                            const Floats& im) {
    Out::put(to, row.re * re + row.im * im);
}

// z ← a × z, mode by mode.
[[gnu::always_inline]] inline void advance(const Row& a, Live& z) {
    const Floats re = a.re * z.re - a.im * z.im;
    const Floats im = a.re * z.im + a.im * z.re;
    z.re = re;
    z.im = im;
}

// Lets the state run on by a whole run from its base, and lets each mode go once no sample
// can show it any more: every later output of a mode is at most |scale × weight| (|Re z| +
// |Im z|), and the modes let go add up to less than `quiet` (an eighth each). A mode let go
// is 0, not left to decay through the floats that lose precision (and on many processors,
// speed).
[[gnu::always_inline]] inline void rebase(const Tables& t, Live& s) {
    advance(t.advance[ModeBank::run], s);
    s.base += ModeBank::run;
    const Floats& reach = t.output[0].re;
    const Floats bound = (reach < 0.0f ? -reach : reach) *
                         ((s.re < 0.0f ? -s.re : s.re) + (s.im < 0.0f ? -s.im : s.im));
    const auto gone = bound < t.quiet / ModeBank::lanes;
    s.re = gone ? Floats{} : s.re;
    s.im = gone ? Floats{} : s.im;
    bool rest = true;
    for (int i = 0; i < ModeBank::lanes; ++i) {
        rest = rest && gone[i];
    }
    s.idle = rest;
}

// Adds samples n .. end − 1; returns the sample after the last one added to.
template <class Out>
[[gnu::always_inline]] inline std::uint64_t emit_live(const Tables& t, Live& s, std::uint64_t n,
                                                      std::uint64_t end, Partial* out,
                                                      std::uint64_t origin) {
    if (s.idle) {
        Out::clear(out + (n - origin), end - n);
        return 0;
    }
    while (n < end) {
        if (n - s.base == ModeBank::run) {
            rebase(t, s);
            if (s.idle) {
                Out::clear(out + (n - origin), end - n);
                return n;
            }
        }
        const std::uint64_t stop = std::min<std::uint64_t>(end, s.base + ModeBank::run);
        const Row* row = &t.output[n - s.base];
        Partial* to = out + (n - origin);
        for (; n < stop; ++n, ++row, ++to) {
            put_part<Out>(*to, *row, s.re, s.im);
        }
    }
    return end;
}

template <class Out>
[[gnu::always_inline]] inline void emit_inline(const Tables& t, State& s, std::uint64_t end,
                                               Partial* out, std::uint64_t origin) {
    if (s.done >= end) {
        return;
    }
    Live live;
    load(live, s);
    s.sounded = std::max(s.sounded, emit_live<Out>(t, live, s.done, end, out, origin));
    store(s, live);
    s.done = end;
}

// The entry that lies `bytes` bytes into a table.
template <class Entry>
[[gnu::always_inline]] inline const Entry& at_byte(const Entry* table, std::uint32_t bytes) {
    return *reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(table) + bytes);
}

// Adds a step of `delta` at `phase` / 2^32 sample before the state's sample.
[[gnu::always_inline]] inline void add_step(const Tables& t, Live& live, std::uint32_t phase,
                                            double delta) {
    // e^{p T d} for the step's d = h / 64 + l / 4,096 + r samples (r < 2^-12): the first two
    // parts by tables small enough to stay in the processor's nearest cache, the rest to
    // first order, e^{p T l / 4,096} (1 + p T r). What that leaves out, (p T r)² / 2 in each
    // mode, adds up over the modes to the step moved by its square, (r T)² / 2 times the
    // filter's impulse response's slope: under 10^-7 of the step, a hundredth of the output's
    // last bit.
    // The entries for h and l, found by their distances in bytes (rows of 64 bytes, pairs of
    // them for l), each taken from the phase with one shift and one mask.
    static_assert(sizeof(Row) == 1 << 6 && sizeof(ModeBank::PhaseLow) == 1 << 7);
    const Row& high = at_byte(t.phase_high, (phase >> 20) & (0x3F << 6));
    const ModeBank::PhaseLow& low = at_byte(t.phase_low, (phase >> 13) & (0x3F << 7));
    // The slope table is per 1/2^32 sample, so that the rest r × 2^32 < 2^20 multiplies it
    // as it stands (exact as a float): the same products as with r, scaled by a power of two.
    const float rest = static_cast<float>(phase & 0xF'FFFF);
    // delta × e_high × (e_low + r × slope_low), added to z.
    const Floats lr = low.value.re + rest * low.slope.re;
    const Floats li = low.value.im + rest * low.slope.im;
    const float d = static_cast<float>(delta);
    live.re += d * (high.re * lr - high.im * li);
    live.im += d * (high.re * li + high.im * lr);
}

template <class Out>
[[gnu::always_inline]] inline void step_inline(const Tables& t, State& s, std::uint64_t n,
                                               std::uint32_t phase, double delta, Partial* out,
                                               std::uint64_t origin) {
    Live live;
    load(live, s);
    if (s.done < n) {
        s.sounded = std::max(s.sounded, emit_live<Out>(t, live, s.done, n, out, origin));
        s.done = n;
    }
    if (!live.idle) {
        // The state at sample n: n − base ≤ run, as emitting stops short of a full run.
        if (n - live.base == ModeBank::run) {
            rebase(t, live);
        }
        if (n != live.base) {
            advance(t.advance[n - live.base], live);
        }
    }
    add_step(t, live, phase, delta);
    live.base = n;
    live.idle = false;
    store(s, live);
}

template <class Out>
using StepKernel = void (*)(const Tables&, State&, std::uint64_t, std::uint32_t, double, Partial*,
                            std::uint64_t);
using Change = ModeBank::Change;

// Changes in a row, with the state in registers from one to the next. The usual one, with the
// bank sounding and the change within the run of its state, has no run to move on to and no
// rest to look for; anything else goes to `general`, kept out of line so that this path
// needs few registers.
template <class Out, StepKernel<Out> general>
[[gnu::always_inline]] inline void steps_inline(const Tables& t, State& s, const Change* changes,
                                                std::size_t count, Partial* out,
                                                std::uint64_t origin) {
    if (count == 0) {
        return;
    }
    Live live;
    load(live, s);
    // Samples from the later of `sounded` and base on hold nothing of the bank's.
    std::uint64_t sounded = s.sounded;
    // The place in `out` of the first sample still to add.
    char* at = reinterpret_cast<char*>(out + (s.done - origin));
    // A change at n takes the usual path when n − base lies below this: never while idle.
    std::uint64_t limit = live.idle ? 0 : ModeBank::run;
    // One change, `from` samples past the base having been added already (which only the
    // first change of a batch can find: each change leaves its own sample as the base, with
    // none past it added). The emission of the samples up to it runs over one offset in
    // bytes, j = 32 per sample: j from `at`, and 2 j from the table row of its first sample
    // (rows of 64 bytes).
    constexpr std::uint64_t row_per_sample = sizeof(Row) / sizeof(Partial);
    static_assert(sizeof(Row) == row_per_sample * sizeof(Partial));
    const auto take = [&](const Change& c, std::uint64_t from) __attribute__((always_inline)) {
        const std::uint64_t n = c.n;
        const std::uint64_t k = n - live.base;
        if (k >= limit) {
            store_sounding(s, live);
            s.done = live.base + from;
            s.sounded = std::max(sounded, live.base);
            general(t, s, n, c.phase, c.delta, out, origin);
            load(live, s);
            sounded = s.sounded;
            at = reinterpret_cast<char*>(out + (s.done - origin));
            limit = live.idle ? 0 : ModeBank::run;
            return;
        }
        const char* const rows = reinterpret_cast<const char*>(t.output + from);
        const std::uint64_t bytes = (k - from) * sizeof(Partial);
        // Two samples a turn, which takes the loop's own count down by 5 % of the kernel's
        // (four samples a turn cost more, for runs of two samples between the speaker's edges
        // and five between the DAC's levels).
#pragma GCC unroll 2
        for (std::uint64_t j = 0; j != bytes; j += sizeof(Partial)) {
            const Row& row = *reinterpret_cast<const Row*>(rows + row_per_sample * j);
            put_part<Out>(*reinterpret_cast<Partial*>(at + j), row, live.re, live.im);
        }
        at += bytes;
        if (k != 0) {
            advance(t.advance[k], live);
        }
        add_step(t, live, c.phase, c.delta);
        live.base = n;
    };
    take(changes[0], s.done - live.base);
    for (const Change* c = changes + 1; c != changes + count; ++c) {
        take(*c, 0);
    }
    // The state as the usual path leaves it (it never changes whether the bank is idle): the
    // latest change's sample is its base, and the first sample still to add.
    store_sounding(s, live);
    s.done = live.base;
    s.sounded = std::max(sounded, live.base);
}

template <class Out>
[[gnu::noinline]] void step_general_plain(const Tables& t, State& s, std::uint64_t n,
                                          std::uint32_t phase, double delta, Partial* out,
                                          std::uint64_t origin) {
    step_inline<Out>(t, s, n, phase, delta, out, origin);
}

template <class Out>
void steps_plain(const Tables& t, State& s, const Change* changes, std::size_t count, Partial* out,
                 std::uint64_t origin) {
    steps_inline<Out, step_general_plain<Out>>(t, s, changes, count, out, origin);
}

template <class Out>
void emit_plain(const Tables& t, State& s, std::uint64_t end, Partial* out, std::uint64_t origin) {
    emit_inline<Out>(t, s, end, out, origin);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with AVX's eight-float registers, where the processor has them.
template <class Out>
__attribute__((target("avx"), noinline)) void step_general_avx(const Tables& t, State& s,
                                                               std::uint64_t n, std::uint32_t phase,
                                                               double delta, Partial* out,
                                                               std::uint64_t origin) {
    step_inline<Out>(t, s, n, phase, delta, out, origin);
}

template <class Out>
__attribute__((target("avx"))) void steps_avx(const Tables& t, State& s, const Change* changes,
                                              std::size_t count, Partial* out,
                                              std::uint64_t origin) {
    steps_inline<Out, step_general_avx<Out>>(t, s, changes, count, out, origin);
}

template <class Out>
__attribute__((target("avx"))) void emit_avx(const Tables& t, State& s, std::uint64_t end,
                                             Partial* out, std::uint64_t origin) {
    emit_inline<Out>(t, s, end, out, origin);
}
#endif

void put(Row& row, int lane, Complex value) {
    row.re[lane] = static_cast<float>(value.real());
    row.im[lane] = static_cast<float>(value.imag());
}

}  // namespace

ModeBank::ModeBank(const std::vector<Mode>& modes, double sample_rate, double scale,
                   Kernels kernels) {
    if (modes.size() > static_cast<std::size_t>(lanes)) {
        throw std::invalid_argument("sound filter has more modes than the synthesis holds");
    }
    // The output leaves out the modes' steady levels, which add up to the gain at 0 Hz.
    double dc = 0.0;
    double size = 0.0;
    for (const Mode& m : modes) {
        dc += m.weight * m.step_gain.real();
        size += m.weight * std::abs(m.step_gain);
    }
    if (std::abs(dc) > 1e-9 * size) {
        throw std::invalid_argument("sound filter must block DC");
    }
    const double period = 1.0 / sample_rate;
    // e^{p x T} for a mode's pole p.
    const auto decay = [&](const Mode& m, double x) {
        return sound_math::exp(Complex(m.pole.real() * (x * period), m.pole.imag() * (x * period)));
    };
    tables_ = std::make_unique<Tables>();
    Tables& t = *tables_;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const Mode& m = modes[i];
        const int lane = static_cast<int>(i);
        for (int k = 0; k <= run; ++k) {
            // A mode that has decayed by 2^64 is let go, in what it outputs and in what it
            // keeps: it cannot show then (see rebase), and the products of the rest never
            // come near the floats that lose precision.
            const Complex e = std::abs(decay(m, k)) < 0x1p-64 ? Complex{} : decay(m, k);
            put(t.advance[k], lane, e);
            if (k < run) {
                put(t.output[k], lane, scale * m.weight * std::conj(e));
            }
        }
        for (int j = 0; j < 64; ++j) {
            put(t.phase_high[j], lane, m.step_gain * decay(m, j / 64.0));
            const Complex low = decay(m, j / 4'096.0);
            put(t.phase_low[j].value, lane, low);
            put(t.phase_low[j].slope, lane, m.pole * period * low * 0x1p-32);
        }
    }
    // A millionth of an output unit: well below what can turn the rounding of a sample.
    t.quiet = 1e-6f;
    if (kernels == Kernels::fastest && has_avx()) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        step_ = steps_avx<Shared>;
        emit_ = emit_avx<Shared>;
        step_alone_ = steps_avx<Alone>;
        emit_alone_ = emit_avx<Alone>;
#endif
    } else {
        step_ = steps_plain<Shared>;
        emit_ = emit_plain<Shared>;
        step_alone_ = steps_plain<Alone>;
        emit_alone_ = emit_plain<Alone>;
    }
}

}  // namespace pelomar::pc
