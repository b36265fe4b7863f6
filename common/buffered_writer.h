#pragma once
// One buffered output stream for every text the tools print or write.
//
// Numbers are formatted with std::to_chars, which in the C locale gives the
// very bytes of the printf conversion named beside each call ("%f", "%.2f",
// "%d", "%u", "%05d", "%02X", ...) without parsing a format string or
// consulting the locale. Output is collected in a large block and handed to
// fwrite when the block fills, on flush() and on destruction.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"

namespace common {

class BufferedWriter {
 public:
  // The writer does not own the file: whoever opened it closes it, after
  // the writer has been flushed or destroyed.
  explicit BufferedWriter(std::FILE* file, std::size_t capacity = 1 << 16);
  // A writer whose bytes are appended to `text` (which outlives it) as its
  // block drains: a text gathered for a message or a log. A null file
  // takes the bytes and keeps none.
  explicit BufferedWriter(std::string& text, std::size_t capacity = 1 << 12);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  std::FILE* file() const { return file_; }

  void put(std::string_view text);
  void put(char c) {
    if (pos_ == buffer_.size()) drain();
    buffer_[pos_++] = c;
  }
  // "%s" of a zero-terminated string; a null pointer prints nothing.
  void put_cstr(const char* text);

  void put_fixed(double v, int decimals);      // "%.Nf"; put_fixed(v, 6) is "%f"
  void put_f(double v) {                       // "%f"
    char* start = reserve(MAX_FIXED_CHARS);
    pos_ += static_cast<std::size_t>(format_fixed6(start, v) - start);
  }
  void put_int(std::int64_t v);                // "%d" / "%ld"
  void put_uint(std::uint64_t v);              // "%u"
  // "%d" of a 32-bit count that a file stores unsigned.
  // Kept as designed: the tools print such counts the way "%d" does, so
  // 4294967295 is printed as -1.
  void put_count(std::uint32_t count) { put_int(static_cast<std::int32_t>(count)); }
  void put_int_padded(std::int64_t v, int width);  // "%0Nd", e.g. "%05d"
  void put_hex(std::uint64_t v, int min_digits);   // "%0NX" (upper case)

  // Copies raw bytes unchanged.
  void put_bytes(const void* data, std::size_t size);

  // Hands everything collected so far to the stream and fflush()es it.
  // Returns false when the stream reported a write error at any time.
  bool flush();
  // True when nothing has been put yet or the last byte put was a line
  // feed: where a line of its own can begin.
  bool at_line_start() const { return pos_ > 0 ? buffer_[pos_ - 1] == '\n' : last_drained_ == '\n'; }

  // True once the stream has refused a write; what is put after that is
  // lost. Known only for the blocks handed over so far.
  bool failed() const { return failed_; }

 private:
  char* reserve(std::size_t n);  // room for n bytes at the current position
  void drain();                  // hands the collected bytes to fwrite

  std::FILE* file_ = nullptr;
  std::string* text_ = nullptr;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  char last_drained_ = '\n';  // the last byte handed to the stream
  bool failed_ = false;
};

// The text that put(writer) writes: a message made by a texts function,
// gathered for a log or a status line.
template <typename Put>
std::string text_of(const Put& put) {
  std::string text;
  {
    BufferedWriter writer(text);
    put(writer);
  }
  return text;
}

}  // namespace common
