/*
 * Collects output in one fixed block and hands it to a FILE or appends it to a string when the
 * next piece does not fit, on flush() and on destruction. The number methods reserve room, format
 * straight into the block and then advance pos_ by what they wrote; larger pieces of raw bytes
 * bypass the block. A failed write sets failed_, which nothing here clears, and later output is
 * still accepted.
 */
#include "common/buffered_writer.h"

#include <charconv>
#include <cstring>

#include "common/fixed_format.h"

namespace common {

BufferedWriter::BufferedWriter(std::FILE* file, std::size_t capacity)
    : file_(file), buffer_(capacity < 4096 ? 4096 : capacity) {}

BufferedWriter::BufferedWriter(std::string& text, std::size_t capacity)
    : text_(&text), buffer_(capacity < 4096 ? 4096 : capacity) {}

// The result of this last flush is dropped, so a caller that must know about write errors calls
// flush() itself first.
BufferedWriter::~BufferedWriter() { flush(); }

void BufferedWriter::drain() {
  // Remembered before pos_ is reset, so that at_line_start() can still answer while the block is
  // empty.
  if (pos_ > 0) last_drained_ = buffer_[pos_ - 1];
  if (pos_ > 0 && file_ != nullptr) {
    if (std::fwrite(buffer_.data(), 1, pos_, file_) != pos_) failed_ = true;
  }
  if (pos_ > 0 && text_ != nullptr) text_->append(buffer_.data(), pos_);
  pos_ = 0;
}

bool BufferedWriter::flush() {
  drain();
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
  if (file_ != nullptr && std::ferror(file_)) failed_ = true;
  return !failed_;
}

// The block never grows: n must not exceed its size, which the constructors keep at 4096 or more.
// The pointer holds only until the next drain.
char* BufferedWriter::reserve(std::size_t n) {
  if (buffer_.size() - pos_ < n) drain();
  return buffer_.data() + pos_;
}

void BufferedWriter::put(std::string_view text) { put_bytes(text.data(), text.size()); }

void BufferedWriter::put_cstr(const char* text) {
  if (text != nullptr) put_bytes(text, std::strlen(text));
}

void BufferedWriter::put_bytes(const void* data, std::size_t size) {
  // An empty view may have no storage at all.
  if (size == 0) return;
  if (size >= buffer_.size()) {
    // What was collected earlier goes out first, or the large piece would overtake it.
    drain();
    if (size > 0) last_drained_ = static_cast<const char*>(data)[size - 1];
    if (file_ != nullptr && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    if (text_ != nullptr) text_->append(static_cast<const char*>(data), size);
    return;
  }
  std::memcpy(reserve(size), data, size);
  pos_ += size;
}

void BufferedWriter::put_fixed(double v, int decimals) {
  if (decimals == 6) return put_f(v);
  char* start = reserve(MAX_FIXED_CHARS);
  pos_ += static_cast<std::size_t>(format_fixed(start, v, decimals) - start);
}

void BufferedWriter::put_int(std::int64_t v) {
  char* start = reserve(24);
  pos_ += static_cast<std::size_t>(std::to_chars(start, start + 24, v).ptr - start);
}

void BufferedWriter::put_uint(std::uint64_t v) {
  char* start = reserve(24);
  pos_ += static_cast<std::size_t>(std::to_chars(start, start + 24, v).ptr - start);
}

void BufferedWriter::put_int_padded(std::int64_t v, int width) {
  char digits[24];
  bool negative = v < 0;
  // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in
  // std::int64_t.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  int length = static_cast<int>(end - digits) + (negative ? 1 : 0);
  char* out = reserve(static_cast<std::size_t>(width > length ? width : length));
  char* p = out;
  if (negative) *p++ = '-';
  // The sign counts towards the width and precedes the zeros: -42 with width 5 has length 3, gets
  // two zeros and becomes "-0042".
  for (int i = length; i < width; ++i) *p++ = '0';
  std::memcpy(p, digits, static_cast<std::size_t>(end - digits));
  p += end - digits;
  pos_ += static_cast<std::size_t>(p - out);
}

void BufferedWriter::put_hex(std::uint64_t v, int min_digits) {
  static const char HEX_DIGITS[] = "0123456789ABCDEF";
  char digits[16];
  int length = 0;
  // Digits fill the array from its end, lowest first; the loop runs at least once, so 0 still
  // gives one digit. 0x1A with min_digits 4 becomes "001A".
  do {
    digits[15 - length++] = HEX_DIGITS[v & 0xF];
    v >>= 4;
  } while (v != 0);
  char* out = reserve(static_cast<std::size_t>(min_digits > length ? min_digits : length));
  char* p = out;
  for (int i = length; i < min_digits; ++i) *p++ = '0';
  std::memcpy(p, digits + 16 - length, static_cast<std::size_t>(length));
  p += length;
  pos_ += static_cast<std::size_t>(p - out);
}

}  // namespace common
