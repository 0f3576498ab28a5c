#pragma once

// Whether this processor runs the sound kernels built for AVX's eight-float registers. The
// kernels give the same samples either way; AVX only makes them faster.

namespace pelomar::pc {

inline bool has_avx() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

}  // namespace pelomar::pc
