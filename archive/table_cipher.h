#pragma once
// The first game's release archives encrypt their table stream (the whole
// chunk 1 payload, from the first byte of the LZHUF size field) with one
// of two keys (archive-facts section 8): a byte substitution drawn from a
// linear congruential generator, then XOR with a keystream from a second
// one. The key is never stored; readers tell it by validation.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"

namespace archive {

enum class TableKey { NONE, WORLDWIDE, RUSSIAN };

// "world-wide", "Russian", "none"
std::string_view key_name(TableKey key);

class TableCipher {
 public:
  explicit TableCipher(const CipherKey& key);
  std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> plain) const;
  std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> encrypted) const;
  // The first bytes of the keystream and the substitution table, for the tests.
  std::uint8_t keystream(std::size_t position) const;
  std::uint8_t substitute(std::uint8_t byte) const { return table_[byte]; }

 private:
  CipherKey key_;
  std::array<std::uint8_t, 256> table_{};
  std::array<std::uint8_t, 256> inverse_{};
};

const TableCipher& cipher_for(TableKey key);  // WORLDWIDE or RUSSIAN

}  // namespace archive
