#pragma once
// A bounded little-endian reader over bytes held in memory: one OGF chunk's
// payload, or a whole image file. Every read checks the bytes that remain
// and fails without moving when they are too few, so a count or size taken
// from a file can never carry a read past the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/little_endian.h"

namespace common {

class ByteCursor {
 public:
  ByteCursor() = default;
  explicit ByteCursor(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

  std::size_t size() const { return size_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  const std::uint8_t* current() const { return data_ + pos_; }

  bool seek(std::size_t position) {
    if (position > size_) return false;
    pos_ = position;
    return true;
  }
  bool skip(std::size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  // The next n bytes, consumed.
  bool read_bytes(std::size_t n, std::span<const std::uint8_t>* out) {
    if (n > remaining()) return false;
    *out = std::span<const std::uint8_t>(data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool read_u8(std::uint8_t* out) {
    if (remaining() < 1) return false;
    *out = data_[pos_++];
    return true;
  }
  bool read_i8(std::int8_t* out) {
    std::uint8_t v;
    if (!read_u8(&v)) return false;
    *out = static_cast<std::int8_t>(v);
    return true;
  }
  bool read_u16(std::uint16_t* out) {
    if (remaining() < 2) return false;
    *out = load_u16(data_ + pos_);
    pos_ += 2;
    return true;
  }
  bool read_i16(std::int16_t* out) {
    std::uint16_t v;
    if (!read_u16(&v)) return false;
    *out = static_cast<std::int16_t>(v);
    return true;
  }
  bool read_u32(std::uint32_t* out) {
    if (remaining() < 4) return false;
    *out = load_u32(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool read_i32(std::int32_t* out) {
    std::uint32_t v;
    if (!read_u32(&v)) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
  }
  bool read_f32(float* out) {
    if (remaining() < 4) return false;
    *out = load_f32(data_ + pos_);
    pos_ += 4;
    return true;
  }
  // Reads n floats at once; all or nothing.
  bool read_f32s(float* out, std::size_t n) {
    if (n > remaining() / 4) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = load_f32(data_ + pos_ + 4 * i);
    pos_ += 4 * n;
    return true;
  }
  // A zero-terminated string that ends inside the bytes; the cursor moves
  // past its zero. Fails without moving when no zero byte remains.
  bool read_stringz(const char** out) {
    if (remaining() == 0) return false;
    const void* zero = std::memchr(data_ + pos_, 0, remaining());
    if (zero == nullptr) return false;
    *out = reinterpret_cast<const char*>(data_ + pos_);
    pos_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data_) + 1;
    return true;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

}  // namespace common
