// common::format_fixed6 against snprintf("%f") on arbitrary doubles and floats:
// any difference in the bytes aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fixed_format.h"

namespace {

void compare(double v) {
  // The largest double has 309 digits before the point, so sign, point, six decimals and
  // terminator bring the text to 318 bytes at most.
  char expected[400];
  int length = std::snprintf(expected, sizeof expected, "%f", v);
  char actual[common::MAX_FIXED_CHARS];
  char* end = common::format_fixed6(actual, v);
  // Lengths are compared first, so memcmp reads only bytes that format_fixed6 wrote; its output
  // needs no terminator.
  if (end - actual != length || std::memcmp(actual, expected, static_cast<std::size_t>(length)) != 0) {
    std::fprintf(stderr, "format_fixed6(%a) = %.*s, printf gives %s\n", v, static_cast<int>(end - actual), actual,
                 expected);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 8) {
    double as_double;
    std::memcpy(&as_double, data, sizeof as_double);
    compare(as_double);
  }
  if (size >= 4) {
    float as_float;
    std::memcpy(&as_float, data, sizeof as_float);
    compare(as_float);
    // The subtraction is done in double, so 0.1f gives about 0.8999999985, a value no float holds
    // exactly.
    compare(1.0 - static_cast<double>(as_float));
  }
  return 0;
}
