// format_fixed6 against the C library's own "%f": the dump and the writers
// rely on it giving printf's bytes for every value they print.

#include "common/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/support/printf_reference.h"

namespace common {
namespace {

std::string printf_f(double v) { return printf_double("%f", v); }

std::string fixed6(double v) {
  char text[MAX_FIXED_CHARS];
  return std::string(text, format_fixed6(text, v));
}

TEST(FormatFixed6, EdgeValuesMatchPrintf) {
  const double cases[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 1e-7, -1e-7, 4e-7, 5e-7, 6e-7,
      0.0078125,        // exactly halfway between 0.007812 and 0.007813: to even
      -0.0078125, 0.0234375, 0.9999995, 0.99999949999999, 999999.9999995, 9.9999996,
      std::ldexp(1.0, -21),  // 0.000000476...: rounds up
      std::ldexp(1.0, -1074), -std::ldexp(1.0, -1074), std::numeric_limits<double>::min(),
      std::ldexp(1.0, 62), std::ldexp(1.0, 63) - 1024, std::ldexp(1.0, 63), std::ldexp(1.0, 64), 1e300,
      std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
      static_cast<double>(0.1f), static_cast<double>(-2.5e-6f), static_cast<double>(16777217.0f),
      1.0 - static_cast<double>(0.1234565f), 1.0 - static_cast<double>(1e-30f),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
  };
  for (double v : cases) EXPECT_EQ(fixed6(v), printf_f(v)) << std::hexfloat << v;
}

// Random bit patterns cover every exponent of both widths; scaled random
// integers cover the magnitudes geometry has, and their ties.
TEST(FormatFixed6, RandomValuesMatchPrintf) {
  std::mt19937_64 random(20261216);
  int mismatches = 0;
  for (int i = 0; i < 100000 && mismatches < 10; ++i) {
    const std::uint64_t bits = random();
    double as_double;
    std::memcpy(&as_double, &bits, sizeof as_double);
    float as_float;
    const auto low = static_cast<std::uint32_t>(bits);
    std::memcpy(&as_float, &low, sizeof as_float);
    const double scaled = std::ldexp(static_cast<double>(bits >> 40), static_cast<int>(random() % 64) - 50);
    for (double v : {as_double, static_cast<double>(as_float), scaled, 1.0 - static_cast<double>(as_float)}) {
      if (fixed6(v) != printf_f(v)) {
        ++mismatches;
        ADD_FAILURE() << std::hexfloat << v << ": " << fixed6(v) << " != " << printf_f(v);
      }
    }
  }
}

// Single-precision values widened to double, as the vertex dump prints them.
void expect_as_printf(float v) {
  char ours[MAX_FIXED_CHARS];
  char* end = format_fixed6(ours, v);
  ASSERT_EQ(std::string(ours, end), printf_double("%f", static_cast<double>(v))) << std::hexfloat << v;
}

TEST(FormatFixed6Float, SpecialValuesMatchPrintf) {
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-7f, -1e-7f, 5e-7f, -5e-7f, 4.9999997e-7f,
                          0.0000015f, 0.0000025f, 999999999.0f, 1e9f, -1e9f, 123456.789f,
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  for (float v : values) expect_as_printf(v);
}

TEST(FormatFixed6Float, RandomFloatsMatchPrintf) {
  std::mt19937 rng(1980);
  std::uniform_real_distribution<float> model_range(-100.0f, 100.0f);
  for (int i = 0; i < 300000; ++i) {
    std::uint32_t bits = rng();
    float any;
    std::memcpy(&any, &bits, sizeof any);
    expect_as_printf(any);
    expect_as_printf(model_range(rng));
  }
}

TEST(FormatFixed6Float, ExactHalvesRoundToEvenAsPrintfDoes) {
  // k + 0.5 millionths that a float holds exactly: multiples of 2^-k.
  for (int shift = 7; shift <= 24; ++shift) {
    for (int m = 1; m < 64; ++m) expect_as_printf(std::ldexp(static_cast<float>(m), -shift));
  }
}

}  // namespace
}  // namespace common
