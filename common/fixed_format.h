#pragma once
// Fixed-notation number text with exactly the bytes of printf's "%.Nf".

#include <bit>
#include <cstddef>
#include <cstdint>

namespace common {

// 330 bytes hold any double in "%.9f" form (309 integer digits at most).
inline constexpr std::size_t MAX_FIXED_CHARS = 330;

// Writes v as printf("%.*f", decimals, v) would (decimals 0 to 9) into
// [out, out + MAX_FIXED_CHARS) and returns the end, through std::to_chars.
// nan and inf are spelled as glibc spells them ("nan", "-nan", "inf",
// "-inf").
char* format_fixed(char* out, double v, int decimals);

// "%f", the conversion the dump and the writers print millions of times.
// For the magnitudes geometry has (below 2^63) the six decimals come from
// integer arithmetic on the binary value, exact to the last digit: the
// exact value is rounded half to even, as glibc's printf and std::to_chars
// round it. Anything else (nan, inf, larger magnitudes) goes to
// format_fixed.
// Writes v as "%f" would into [out, out + MAX_FIXED_CHARS) and returns the end.
inline char* format_fixed6(char* out, double v) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased_exponent == 0x7FF) return format_fixed(out, v, 6);
  int exponent;  // v = mantissa * 2^exponent
  if (biased_exponent == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased_exponent - 1075;
  }
  std::uint64_t integer_part;
  std::uint32_t micros;  // the six decimals, rounded
  if (exponent >= 0) {
    if (exponent > 10) return format_fixed(out, v, 6);  // 2^63 and beyond
    integer_part = mantissa << exponent;
    micros = 0;
  } else {
    // Trailing zero bits say nothing; without them a float's fraction
    // times a million fits in 64 bits.
    const int zeros = mantissa == 0 ? 0 : std::countr_zero(mantissa);
    const int shift = zeros >= -exponent ? 0 : -exponent - zeros;
    mantissa >>= (zeros >= -exponent ? -exponent : zeros);
    std::uint64_t fraction_bits;  // the fraction is fraction_bits / 2^shift
    if (shift < 64) {
      integer_part = mantissa >> shift;
      fraction_bits = mantissa & ((std::uint64_t{1} << shift) - 1);
    } else {
      integer_part = 0;
      fraction_bits = mantissa;
    }
    if (shift == 0) {
      micros = 0;
    } else if (shift < 64 && fraction_bits < (std::uint64_t{1} << 44)) {
      const std::uint64_t scaled = fraction_bits * 1000000u;
      const std::uint64_t quotient = scaled >> shift;
      const std::uint64_t remainder = scaled - (quotient << shift);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      micros = static_cast<std::uint32_t>(quotient);
      if (remainder > half || (remainder == half && (micros & 1) != 0)) ++micros;
    } else if (shift >= 127) {
      micros = 0;  // below half a millionth: rounds to zero
    } else {
#if defined(__SIZEOF_INT128__) && !defined(COMMON_FIXED_FORMAT_WITHOUT_INT128)
      using u128 = unsigned __int128;
      const u128 scaled = static_cast<u128>(fraction_bits) * 1000000u;  // below 2^73
      const u128 quotient = scaled >> shift;
      const u128 remainder = scaled - (quotient << shift);
      const u128 half = static_cast<u128>(1) << (shift - 1);
      micros = static_cast<std::uint32_t>(quotient);
      if (remainder > half || (remainder == half && (micros & 1) != 0)) ++micros;
#else
      // 32-bit targets (x86 Windows) have no 128-bit integers. Only doubles
      // with more than 44 fraction bits come here; floats never do. The
      // FIXED_FORMAT_WITHOUT_INT128 build option takes this way on any host.
      return format_fixed(out, v, 6);
#endif
    }
    if (micros == 1000000) {
      micros = 0;
      ++integer_part;
    }
  }
  char* p = out;
  if (bits >> 63) *p++ = '-';
  char digits[20];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + integer_part % 10);
    integer_part /= 10;
  } while (integer_part != 0);
  while (length > 0) *p++ = digits[--length];
  *p++ = '.';
  for (int i = 5; i >= 0; --i) {
    p[i] = static_cast<char>('0' + micros % 10);
    micros /= 10;
  }
  return p + 6;
}

}  // namespace common
