#pragma once
// printf("%f") of a single-precision value, the number the vertex dump
// prints eight times per line.
//
// A float has a 24-bit significand and 10^6 = 15625 * 2^6 needs 14 bits, so
// v * 10^6 is exact in double precision. Rounding that exact product to an
// integer the way the FPU rounds (ties to even, as printf does in the
// default rounding mode) gives the six decimals without any decimal
// conversion of a double. Values of 10^9 and above, nan and inf take the
// general path.

#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/buffered_writer.h"

// Writes "%f" of v at out (at most MAX_FIXED_CHARS bytes); returns the end.
inline char* format_f32_fixed6(char* out, float v) {
  const double wide = v;
  const double magnitude = std::fabs(wide);
  if (!(magnitude < 1e9)) return format_fixed(out, wide, 6);
  // Adding and removing 2^52 rounds a value below 2^52 to an integer in
  // the current rounding mode; magnitude * 1e6 < 1e15 < 2^52.
  constexpr double ROUNDER = 4503599627370496.0;
  const double scaled = (magnitude * 1e6 + ROUNDER) - ROUNDER;
  auto micro = static_cast<std::uint64_t>(scaled);
  if (std::signbit(wide)) *out++ = '-';
  out = std::to_chars(out, out + 24, micro / 1000000).ptr;
  *out++ = '.';
  auto fraction = static_cast<std::uint32_t>(micro % 1000000);
  for (int i = 5; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + 6;
}
