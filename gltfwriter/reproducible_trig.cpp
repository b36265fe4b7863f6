#include "gltfwriter/reproducible_trig.h"

#include <cmath>
#include <limits>

namespace gltfwriter {

namespace {

// pi/2 in two parts (Cody and Waite's reduction): PIO2_HEAD holds its
// leading 33 bits, so k * PIO2_HEAD is exact for |k| below 2^20, and
// PIO2_TAIL the rest, pi/2 - PIO2_HEAD, to double precision.
constexpr double PIO2_HEAD = 1.57079632673412561417e+00;
constexpr double PIO2_TAIL = 6.07710050650619224932e-11;
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;

// sin r and cos r for |r| <= pi/4 by their Taylor series, summed from the
// smallest term up (Horner's scheme in r^2). The first term left out is
// below 10^-19 of the result there.
double sin_kernel(double r) {
  const double r2 = r * r;
  double sum = -1.0 / 121645100408832000.0;  // -1/19!
  sum = sum * r2 + 1.0 / 355687428096000.0;  // 1/17!
  sum = sum * r2 - 1.0 / 1307674368000.0;    // -1/15!
  sum = sum * r2 + 1.0 / 6227020800.0;       // 1/13!
  sum = sum * r2 - 1.0 / 39916800.0;         // -1/11!
  sum = sum * r2 + 1.0 / 362880.0;           // 1/9!
  sum = sum * r2 - 1.0 / 5040.0;             // -1/7!
  sum = sum * r2 + 1.0 / 120.0;              // 1/5!
  sum = sum * r2 - 1.0 / 6.0;                // -1/3!
  return r + r * (r2 * sum);
}

double cos_kernel(double r) {
  const double r2 = r * r;
  double sum = 1.0 / 2432902008176640000.0;  // 1/20!
  sum = sum * r2 - 1.0 / 6402373705728000.0; // -1/18!
  sum = sum * r2 + 1.0 / 20922789888000.0;   // 1/16!
  sum = sum * r2 - 1.0 / 87178291200.0;      // -1/14!
  sum = sum * r2 + 1.0 / 479001600.0;        // 1/12!
  sum = sum * r2 - 1.0 / 3628800.0;          // -1/10!
  sum = sum * r2 + 1.0 / 40320.0;            // 1/8!
  sum = sum * r2 - 1.0 / 720.0;              // -1/6!
  sum = sum * r2 + 1.0 / 24.0;               // 1/4!
  // 1 - r^2/2 + r^4 * sum, with the leading terms added last.
  const double half_r2 = 0.5 * r2;
  const double w = 1.0 - half_r2;
  return w + (((1.0 - w) - half_r2) + r2 * r2 * sum);
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more far out); returns the
// quadrant k mod 4.
int reduce(double x, double* r) {
  const double k = std::floor(x * TWO_OVER_PI + 0.5);
  *r = (x - k * PIO2_HEAD) - k * PIO2_TAIL;
  // k is a whole number, so fmod gives its remainder exactly.
  double quadrant = std::fmod(k, 4.0);
  if (quadrant < 0) quadrant += 4.0;
  return static_cast<int>(quadrant);
}

}  // namespace

double reproducible_sin(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  double r;
  switch (reduce(x, &r)) {
    case 0: return sin_kernel(r);
    case 1: return cos_kernel(r);
    case 2: return -sin_kernel(r);
    default: return -cos_kernel(r);
  }
}

double reproducible_cos(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  double r;
  switch (reduce(x, &r)) {
    case 0: return cos_kernel(r);
    case 1: return -sin_kernel(r);
    case 2: return -cos_kernel(r);
    default: return sin_kernel(r);
  }
}

}  // namespace gltfwriter
