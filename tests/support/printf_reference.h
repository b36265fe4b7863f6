#pragma once
// The text that printf gives for one double, as the reference for the tools'
// own number formatting. The tools print a negative NaN as "-nan" on every
// platform, as glibc's printf does; MinGW's printf drops that sign, so it is
// put back here.

#include <cmath>
#include <cstdio>
#include <string>

inline std::string printf_double(const char* format, double v) {
  char text[400];
  int n = std::snprintf(text, sizeof text, format, v);
  std::string out(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (std::isnan(v) && std::signbit(v) && out.rfind('-', 0) != 0) out.insert(0, 1, '-');
  return out;
}
