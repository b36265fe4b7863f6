/*
 * Walks a byte buffer from front to back, turning bytes into integers or sub-spans and moving one
 * shared position on. Each operation first compares its need with what remains, so a caller can
 * chain reads and stop at the first false. The bytes are borrowed, not copied: the buffer must
 * outlive the cursor and every span it hands out.
 */
#pragma once
// A bounded little-endian reader over a file held in memory. Every read
// fails, leaving the position unchanged, when fewer bytes remain than it
// needs.

#include <cstddef>
#include <cstdint>
#include <span>

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }

  bool seek(std::size_t position) {
    // The end itself is a valid position: nothing remains there, and the next non-empty read
    // fails.
    if (position > data_.size()) return false;
    pos_ = position;
    return true;
  }
  bool skip(std::size_t count) {
    // Comparing with remaining() instead of adding to pos_ keeps a huge count from wrapping round.
    if (count > remaining()) return false;
    pos_ += count;
    return true;
  }
  bool read_u8(std::uint8_t* value) {
    if (remaining() < 1) return false;
    *value = data_[pos_++];
    return true;
  }
  bool read_u16(std::uint16_t* value) {
    if (remaining() < 2) return false;
    *value = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool read_u32(std::uint32_t* value) {
    if (remaining() < 4) return false;
    *value = static_cast<std::uint32_t>(data_[pos_]) | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
             (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return true;
  }
  bool read_i32(std::int32_t* value) {
    std::uint32_t raw;
    if (!read_u32(&raw)) return false;
    *value = static_cast<std::int32_t>(raw);
    return true;
  }
  // The next `count` bytes, consumed.
  bool read_bytes(std::size_t count, std::span<const std::uint8_t>* bytes) {
    if (count > remaining()) return false;
    *bytes = data_.subspan(pos_, count);
    pos_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  // Never exceeds data_.size(), otherwise the subtraction in remaining() would wrap to a huge
  // number.
  std::size_t pos_ = 0;
};
