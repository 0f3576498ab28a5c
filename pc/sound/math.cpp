#include "pc/sound/math.h"

#include <cmath>

namespace pelomar::pc::sound_math {

namespace {

// ln 2 and π/2 in two parts each: the high part has enough trailing zero bits that its
// product with the small integer of a reduction is exact.
constexpr double ln2_high = 0.693147180369123816490;     // 0x3FE62E42FEE00000
constexpr double ln2_low = 1.90821492927058770002e-10;   // ln 2 − ln2_high
constexpr double half_pi_high = 1.57079632673412561417;  // 33 bits
constexpr double half_pi_low = 6.07710050650619224932e-11;

// The nearest integer to x (|x| < 2^52), halves away from zero, by a conversion that every
// target performs exactly.
double nearest(double x) {
    return static_cast<double>(static_cast<long long>(x < 0.0 ? x - 0.5 : x + 0.5));
}

// sin r and cos r for |r| ≤ π/4 by their Taylor series (the first term left out is below
// 10^-20 of the sum).
void sin_cos_reduced(double r, double& s, double& c) {
    const double r2 = r * r;
    double sin_sum = 0.0;
    double cos_sum = 0.0;
    for (int k = 22; k >= 2; k -= 2) {
        // sin: r (1 − r²/(2·3) (1 − r²/(4·5) (...))); cos: 1 − r²/(1·2) (1 − r²/(3·4) (...)).
        sin_sum = 1.0 - r2 / (static_cast<double>(k) * (k + 1)) * sin_sum;
        cos_sum = 1.0 - r2 / (static_cast<double>(k - 1) * k) * cos_sum;
    }
    s = r * sin_sum;
    c = cos_sum;
}

}  // namespace

double exp(double x) {
    // x = k ln 2 + r with |r| ≤ ln 2 / 2; e^r by its Taylor series, then scaled by 2^k exactly.
    const double k = nearest(x / 0.69314718055994530942);
    const double r = (x - k * ln2_high) - k * ln2_low;
    double sum = 1.0;
    for (int n = 20; n >= 1; --n) {
        sum = 1.0 + r / n * sum;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double log(double x) {
    // x = m 2^e with m in [√½, √2); ln m = 2 atanh s with s = (m − 1)/(m + 1), |s| < 0.172.
    int e = 0;
    double m = std::frexp(x, &e);  // m in [½, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    for (int n = 31; n >= 1; n -= 2) {
        sum = 1.0 / n + s2 * sum;
    }
    const double k = e;
    return (k * ln2_high + 2.0 * s * sum) + k * ln2_low;
}

std::complex<double> cis(double theta) {
    const double k = nearest(theta / (pi / 2.0));
    const double r = (theta - k * half_pi_high) - k * half_pi_low;
    double s = 0.0;
    double c = 0.0;
    sin_cos_reduced(r, s, c);
    switch (static_cast<long long>(k) & 3) {
        case 0:
            return {c, s};
        case 1:
            return {-s, c};
        case 2:
            return {-c, -s};
        default:
            return {s, -c};
    }
}

std::complex<double> exp(std::complex<double> z) {
    return exp(z.real()) * cis(z.imag());
}

}  // namespace pelomar::pc::sound_math
