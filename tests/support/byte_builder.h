#pragma once
// Builds file bytes in memory for test fixtures: little-endian numbers
// (stored through common/little_endian.h), the big-endian ones of the
// formats that store them so (PNG chunks, PFM files), text, runs of one
// byte and fields patched in afterwards. Every call returns the builder, so fixtures
// read as one chain:
//
//   ByteBuilder header;
//   header.text("DDS ").u32(124).u32(flags).fill(44).patch_u32(8, height);
//
// BasicByteBuilder<Self> is the base of builders with calls of their own
// (tests/support/chunk_builder.h), whose chains keep their type.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/little_endian.h"

template <class Self>
class BasicByteBuilder {
 public:
  // Each integer call takes the low bytes of its value.
  Self& u8(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return self();
  }
  Self& u16(std::uint32_t v) {
    std::uint8_t field[2];
    common::store_u16(field, static_cast<std::uint16_t>(v));
    return append(field);
  }
  Self& u32(std::uint32_t v) {
    std::uint8_t field[4];
    common::store_u32(field, v);
    return append(field);
  }
  Self& i8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
  Self& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Self& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Self& f32(float v) {
    std::uint8_t field[4];
    common::store_f32(field, v);
    return append(field);
  }
  Self& f32s(std::initializer_list<float> values) {
    for (float v : values) f32(v);
    return self();
  }
  // Most significant byte first.
  Self& u32_be(std::uint32_t v) {
    const std::uint8_t field[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    return append(field);
  }
  Self& f32_be(float v) { return u32_be(std::bit_cast<std::uint32_t>(v)); }
  Self& bytes(std::initializer_list<std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values);
    return self();
  }
  Self& bytes(std::span<const std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return self();
  }
  Self& bytes(const std::vector<std::uint8_t>& values) { return bytes(std::span<const std::uint8_t>(values)); }
  // The characters, without a terminating zero.
  Self& text(std::string_view s) {
    // Byte by byte: GCC 12 warns falsely (-Wstringop-overflow) on a range
    // insert into an empty vector.
    for (char c : s) bytes_.push_back(static_cast<std::uint8_t>(c));
    return self();
  }
  // The characters and one zero byte.
  Self& stringz(std::string_view s) { return text(s).u8(0); }
  // count copies of one byte, for fields that are not interpreted.
  Self& fill(std::size_t count, std::uint8_t value = 0) {
    bytes_.insert(bytes_.end(), count, value);
    return self();
  }
  // Overwrites a 32-bit field written earlier.
  Self& patch_u32(std::size_t offset, std::uint32_t v) {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) throw std::out_of_range("patch_u32 past the end");
    common::store_u32(bytes_.data() + offset, v);
    return self();
  }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& data() const { return bytes_; }
  std::span<const std::uint8_t> span() const { return std::span<const std::uint8_t>(bytes_.data(), bytes_.size()); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  template <std::size_t N>
  Self& append(const std::uint8_t (&field)[N]) {
    bytes_.insert(bytes_.end(), field, field + N);
    return self();
  }

  std::vector<std::uint8_t> bytes_;
};

class ByteBuilder : public BasicByteBuilder<ByteBuilder> {};
