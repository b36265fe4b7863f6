// The buffered writer must give exactly the bytes of the printf conversion
// that each of its calls stands for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "tests/support/console_capture.h"
#include "tests/support/printf_reference.h"

namespace common {
namespace {

// The attribute makes the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it there on a definition.
std::string printf_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_string(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[512];
  // vsnprintf returns the full length even when it cuts the text, so a result must stay under 512
  // characters for the string below to be valid.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Signed zeros, subnormals, infinities and NaNs, plus values at or beside a rounding tie. 0.125 is
// an exact tie at two decimals, while 0.005 is stored slightly above its tie and 0.015 slightly
// below, so both print as 0.01.
std::vector<double> special_values() {
  const double inf = std::numeric_limits<double>::infinity();
  return {0.0, -0.0, 0.5, -0.5, 0.125, 0.005, 0.015, 0.025, 1.0 / 3.0, 2.5, -2.5, 0.0000005, 0.0000015,
          -0.0000004, 1e-300, -1e-320, 4.9e-324, 1e15, 123456789.987654321, 9.999999e22, 1e308, -1.7976931348623157e308,
          static_cast<double>(std::numeric_limits<float>::max()), static_cast<double>(std::numeric_limits<float>::min()),
          static_cast<double>(std::numeric_limits<float>::denorm_min()), inf, -inf,
          std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
}

// Random doubles of every magnitude (random bit patterns), random floats
// widened to double, and plain values of the size that models hold.
std::vector<double> random_values(std::size_t count) {
  // The fixed seed repeats the same bit patterns on every run, so a mismatch can be reproduced.
  std::mt19937_64 rng(20131001);
  std::vector<double> values;
  values.reserve(count * 3);
  std::uniform_real_distribution<double> plain(-1000.0, 1000.0);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    values.push_back(d);
    auto fbits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    values.push_back(static_cast<double>(f));
    values.push_back(static_cast<double>(static_cast<float>(plain(rng))));
  }
  return values;
}

TEST(FormatFixedTest, MatchesPrintfForEveryKindOfValue) {
  std::vector<double> values = special_values();
  std::vector<double> more = random_values(100000);
  values.insert(values.end(), more.begin(), more.end());
  const struct {
    const char* format;
    int decimals;
  } formats[] = {{"%f", 6}, {"%.2f", 2}, {"%.1f", 1}};
  // The longest text is the lowest double with six decimals: a sign, 309 digits, a point and 6
  // more, 317 characters. The result of format_fixed bounds the string, so no terminator is
  // needed.
  char buffer[MAX_FIXED_CHARS];
  for (const auto& f : formats) {
    for (double v : values) {
      std::string ours(buffer, format_fixed(buffer, v, f.decimals));
      ASSERT_EQ(ours, printf_double(f.format, v)) << f.format << " of " << std::hexfloat << v;
    }
  }
}

TEST(BufferedWriterTest, NumbersMatchTheirPrintfConversions) {
  CapturedFile capture;
  std::string expected;
  {
    BufferedWriter out(capture.file(), 4096);  // small, so the block fills many times
    std::mt19937 rng(7);
    std::vector<std::uint32_t> values = {0, 1, 9, 10, 99999, 100000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xABC, 0x1234};
    // Odd rounds take the full 32 bits and even ones stay below 70000, so short numbers and
    // padding are exercised as well.
    for (int i = 0; i < 20000; ++i) values.push_back(i % 2 ? rng() : rng() % 70000);
    for (std::uint32_t u : values) {
      auto s = static_cast<std::int32_t>(u);
      out.put_int(s);
      expected += printf_string("%d", s);
      out.put_uint(u);
      expected += printf_string("%u", u);
      // The width counts the sign and is only a minimum: -1 gives -0001, and 100000 keeps its six
      // digits.
      out.put_int_padded(s, 5);
      expected += printf_string("%05d", s);
      out.put_hex(u & 0xFF, 2);
      expected += printf_string("%02X", u & 0xFF);
      // Unmasked, a value wider than two digits is not cut: 0xABC gives ABC here but BC above.
      out.put_hex(u, 2);
      expected += printf_string("%02X", u);
      out.put_hex(u, 4);
      expected += printf_string("%04lX", static_cast<unsigned long>(u));
      out.put_hex(u, 8);
      expected += printf_string("%08lX", static_cast<unsigned long>(u));
      // Both sides divide in float before widening, so they format the same value.
      out.put_fixed(static_cast<float>(s) / 7.0f, 6);
      expected += printf_string("%f", static_cast<double>(static_cast<float>(s) / 7.0f));
      out.put(" ");
      expected += " ";
    }
    EXPECT_TRUE(out.flush());
  }
  EXPECT_EQ(capture.text(), expected);
}

// A count stored unsigned, printed as "%d" prints the same 32 bits.
TEST(BufferedWriterTest, CountsArePrintedAsSigned) {
  const struct {
    std::uint32_t count;
    const char* text;
  } cases[] = {{0, "0"}, {1, "1"}, {2147483647u, "2147483647"}, {2147483648u, "-2147483648"}, {4294967295u, "-1"}};
  for (const auto& c : cases) {
    CapturedFile capture;
    {
      BufferedWriter out(capture.file());
      // Nothing calls flush() here, so the text has to reach the file when the writer goes out of
      // scope.
      out.put_count(c.count);
    }
    EXPECT_EQ(capture.text(), c.text) << c.count;
  }
}

TEST(BufferedWriterTest, TextAndLargeBlocksKeepTheirOrder) {
  CapturedFile capture;
  std::string big(10000, 'b');
  {
    BufferedWriter out(capture.file(), 4096);
    out.put("head ");
    out.put('c');
    // A null string adds nothing: the expected text runs straight from the c to str.
    out.put_cstr(nullptr);
    out.put_cstr("str");
    out.put(big);  // larger than the block: written through
    // The explicit length carries the leading zero byte through. The expected string needs its
    // length too, or it would end at that byte.
    out.put_bytes("\0tail", 5);
  }
  EXPECT_EQ(capture.text(), "head cstr" + big + std::string("\0tail", 5));
}

}  // namespace
}  // namespace common
