#pragma once
// printf-style output of tinctor's console texts into a BufferedWriter.
// The texts are few and short, so a format string is fine here; paths of
// any length are formatted in full.

#include "common/buffered_writer.h"

namespace texconv {

#if defined(__GNUC__)
#define TINCTOR_PRINTF_LIKE(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define TINCTOR_PRINTF_LIKE(fmt, first)
#endif

void print_text(common::BufferedWriter& console, const char* format, ...) TINCTOR_PRINTF_LIKE(2, 3);

}  // namespace texconv
