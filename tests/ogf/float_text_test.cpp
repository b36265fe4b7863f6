// The vertex dump's own "%f" of single-precision values must give printf's
// bytes for every float: all magnitudes, halfway cases, signs, nan and inf.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "ogf/float_text.h"

namespace {

// Compares the two texts as whole strings. format_f32_fixed6 returns the end of what it wrote, so
// the text is built from that range and needs no closing zero. A failing ASSERT leaves only this
// helper; the caller's loop goes on.
void expect_as_printf(float v) {
  char ours[MAX_FIXED_CHARS];
  char* end = format_f32_fixed6(ours, v);
  // snprintf also writes a zero: lowest() takes 47 characters (sign, 39 digits, point, 6
  // decimals), so this buffer needs 48.
  char expected[MAX_FIXED_CHARS];
  std::snprintf(expected, sizeof expected, "%f", static_cast<double>(v));
  ASSERT_EQ(std::string(ours, end), expected) << std::hexfloat << v;
}

TEST(FloatTextTest, SpecialValuesMatchPrintf) {
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-7f, -1e-7f, 5e-7f, -5e-7f, 4.9999997e-7f,
                          0.0000015f, 0.0000025f, 999999999.0f, 1e9f, -1e9f, 123456.789f,
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  for (float v : values) expect_as_printf(v);
}

TEST(FloatTextTest, RandomFloatsMatchPrintf) {
  std::mt19937 rng(1980);
  std::uniform_real_distribution<float> model_range(-100.0f, 100.0f);
  for (int i = 0; i < 300000; ++i) {
    std::uint32_t bits = rng();
    float any;
    // Raw bits reach denormals, infinities, nans and both signs; the fixed seed repeats the same
    // bits on each run.
    std::memcpy(&any, &bits, sizeof any);
    expect_as_printf(any);
    expect_as_printf(model_range(rng));
  }
}

TEST(FloatTextTest, ExactHalvesRoundToEvenAsPrintfDoes) {
  // k + 0.5 millionths that a float holds exactly: multiples of 2^-k.
  for (int shift = 7; shift <= 24; ++shift) {
    // 1/128 is 7812.5 millionths and rounds down to 0.007812; 3/128 is 23437.5 and rounds up to
    // 0.023438.
    for (int m = 1; m < 64; ++m) expect_as_printf(std::ldexp(static_cast<float>(m), -shift));
  }
}

}  // namespace
