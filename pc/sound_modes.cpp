#include "pc/sound_modes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pc/sound_math.h"
#include "pc/sound_vectors.h"

namespace pelomar::pc {

namespace {

using Row = ModeBank::Row;
using State = ModeBank::State;
using Tables = ModeBank::Tables;
using Partial = ModeBank::Partial;

// The kernels work on the lanes four at a time. Each product and sum is rounded on its own,
// lane by lane, in the same order on every target, with no fused multiply-add (the sound
// sources are built with -ffp-contract=off, and the vector targets chosen below have none),
// so that every processor gives the same samples.
using Quad = ModeBank::Quad;
constexpr int quads = ModeBank::quads;

// A bank's state while a kernel runs, in named vectors (no arrays) that the compiler keeps in
// registers.
struct Live {
    Quad re0, re1, im0, im1;  // z, lanes 0-3 and 4-7
    std::uint64_t base;
    bool idle;
};

[[gnu::always_inline]] inline void load(Live& live, const State& s) {
    live.re0 = s.z.re[0];
    live.re1 = s.z.re[1];
    live.im0 = s.z.im[0];
    live.im1 = s.z.im[1];
    live.base = s.base;
    live.idle = s.idle;
}

// The state and its base, for a kernel that leaves idle as it is.
[[gnu::always_inline]] inline void store_sounding(State& s, const Live& live) {
    s.z.re[0] = live.re0;
    s.z.re[1] = live.re1;
    s.z.im[0] = live.im0;
    s.z.im[1] = live.im1;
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
    [[gnu::always_inline]] static void put(Partial& to, const Quad& part) { to.sums += part; }
    [[gnu::always_inline]] static void clear(Partial*, std::uint64_t) {}
};

struct Alone {
    [[gnu::always_inline]] static void put(Partial& to, const Quad& part) { to.sums = part; }
    [[gnu::always_inline]] static void clear(Partial* to, std::uint64_t count) {
        std::fill(to, to + count, Partial{});
    }
};

// The output of state z at the sample of a table row: scale × weight × Re(e^{p k T} z) as
// (Re e × Re z) + (−Im e × Im z), four lanes' parts.
template <class Out>
[[gnu::always_inline]] inline void put_part(Partial& to, const Row& row, const Quad& re0,
                                            const Quad& re1, const Quad& im0, const Quad& im1) {
    Out::put(to, (row.re[0] * re0 + row.re[1] * re1) + (row.im[0] * im0 + row.im[1] * im1));
}

// z ← a × z, mode by mode.
[[gnu::always_inline]] inline void advance(const Row& a, Live& z) {
    const Quad re0 = a.re[0] * z.re0 - a.im[0] * z.im0;
    const Quad im0 = a.re[0] * z.im0 + a.im[0] * z.re0;
    const Quad re1 = a.re[1] * z.re1 - a.im[1] * z.im1;
    const Quad im1 = a.re[1] * z.im1 + a.im[1] * z.re1;
    z.re0 = re0;
    z.im0 = im0;
    z.re1 = re1;
    z.im1 = im1;
}

// Lets the state run on by a whole run from its base, and lets it go once no sample can
// show it any more.
[[gnu::always_inline]] inline void rebase(const Tables& t, Live& s) {
    advance(t.advance[ModeBank::run], s);
    s.base += ModeBank::run;
    // Every later output of the state is at most Σ |scale × weight| (|Re z| + |Im z|).
    const Quad* const parts[] = {&s.re0, &s.im0, &s.re1, &s.im1};
    double bound = 0.0;
    for (int q = 0; q < 2; ++q) {
        for (int i = 0; i < 4; ++i) {
            bound += std::abs(t.output[0].re[q][i]) *
                     (std::abs((*parts[2 * q])[i]) + std::abs((*parts[2 * q + 1])[i]));
        }
    }
    if (bound < t.quiet) {
        s.re0 = s.re1 = s.im0 = s.im1 = Quad{};
        s.idle = true;
    }
}

// Adds samples n .. end − 1; returns the sample after the last one added to.
template <class Out>
[[gnu::always_inline]] inline std::uint64_t emit_live(const Tables& t, Live& s, std::uint64_t n,
                                                      std::uint64_t end, Partial* out,
                                                      std::uint64_t origin) {
    static_assert(quads == 2);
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
            put_part<Out>(*to, *row, s.re0, s.re1, s.im0, s.im1);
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

// Adds e_high × (delta × e_low + delta r × slope_low) to z (see add_step).
[[gnu::always_inline]] inline void kick(const Row& high, const Row& low, const Row& slope, int q,
                                        const Quad& delta, const Quad& delta_rest, Quad& zr,
                                        Quad& zi) {
    const Quad lr = delta * low.re[q] + delta_rest * slope.re[q];
    const Quad li = delta * low.im[q] + delta_rest * slope.im[q];
    zr += high.re[q] * lr - high.im[q] * li;
    zi += high.re[q] * li + high.im[q] * lr;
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
    // The entries for h and l, found by their distances in bytes (rows of 128 bytes, pairs of
    // them for l), each taken from the phase with one shift and one mask.
    static_assert(sizeof(Row) == 1 << 7 && sizeof(ModeBank::PhaseLow) == 1 << 8);
    const Row& high = at_byte(t.phase_high, (phase >> 19) & (0x3F << 7));
    const ModeBank::PhaseLow& low = at_byte(t.phase_low, (phase >> 12) & (0x3F << 8));
    // The slope table is per 1/2^32 sample, so that the rest r × 2^32 multiplies it as it
    // stands: the same products as with r, scaled by a power of two.
    const double delta_rest = delta * static_cast<double>(phase & 0xF'FFFF);
    const Quad d = {delta, delta, delta, delta};
    const Quad d_rest = {delta_rest, delta_rest, delta_rest, delta_rest};
    kick(high, low.value, low.slope, 0, d, d_rest, live.re0, live.im0);
    kick(high, low.value, low.slope, 1, d, d_rest, live.re1, live.im1);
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
    // bytes, j = 32 per sample: j from `at`, and 4 j from the table row of its first sample
    // (rows of 128 bytes).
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
        for (std::uint64_t j = 0; j != bytes; j += sizeof(Partial)) {
            const Row& row = *reinterpret_cast<const Row*>(rows + row_per_sample * j);
            put_part<Out>(*reinterpret_cast<Partial*>(at + j), row, live.re0, live.re1, live.im0,
                          live.im1);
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
// The same with AVX's four-double registers, where the processor has them.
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
    row.re[lane / 4][lane % 4] = value.real();
    row.im[lane / 4][lane % 4] = value.imag();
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
            const Complex e = decay(m, k);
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
    t.quiet = 1e-6;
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
