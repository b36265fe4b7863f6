#include "common/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace common {

char* format_fixed(char* out, double v, int decimals) {
  // Spelled as glibc's printf spells them, whatever the C library at hand.
  const char* special = std::isnan(v)   ? (std::signbit(v) ? "-nan" : "nan")
                        : std::isinf(v) ? (v < 0 ? "-inf" : "inf")
                                        : nullptr;
  if (special != nullptr) {
    const std::size_t n = std::strlen(special);
    std::memcpy(out, special, n);
    return out + n;
  }
  // The buffer is sized for the worst case, so the conversion cannot fail.
  return std::to_chars(out, out + MAX_FIXED_CHARS, v, std::chars_format::fixed, decimals).ptr;
}

}  // namespace common
