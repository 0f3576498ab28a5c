#pragma once

// The few functions that the sound filters' design needs, computed with the four basic
// operations alone, in a fixed order. The C library's exp, log, sin and cos may pick a
// variant by processor (with or without fused multiply-add) and so differ in the last bit
// from one machine to the next; these give the same bits on every one, and with them the
// filters' coefficients and every sample. They are accurate to a few units in the last place
// over the ranges that the design uses (|x| < 700 for exp; any finite angle, reduced
// exactly enough for the |angle| < 10^5 that occur).

#include <complex>

namespace pelomar::pc::sound_math {

inline constexpr double pi = 3.141592653589793238462643383279502884;

double exp(double x);
// The natural logarithm of x > 0.
double log(double x);
// cos θ + i sin θ.
std::complex<double> cis(double theta);
// e^z.
std::complex<double> exp(std::complex<double> z);

}  // namespace pelomar::pc::sound_math
