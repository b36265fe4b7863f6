/*
 * Turns an archive's table stream into its encrypted form and back. The constructor draws a byte
 * permutation and its inverse from one seed, and they stay fixed afterwards. Encrypt and decrypt
 * each start a new generator from the stream seed, so a stream must be passed whole: a later part
 * passed alone would meet the keystream from its beginning.
 */
#include "archive/table_cipher.h"

#include <utility>

namespace archive {

namespace {

// state = state * 0x08088405 + 1; a value in 0..range-1 from the top.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next(std::uint32_t range) {
    // The 32-bit wraparound is part of the sequence. With range 256 the result is the top byte of
    // the state: 0x08088406 gives 8.
    state_ = state_ * CIPHER_MULTIPLIER + 1;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * range) >> 32);
  }

 private:
  std::uint32_t state_;
};

}  // namespace

std::string_view key_name(TableKey key) {
  switch (key) {
    case TableKey::WORLDWIDE: return "world-wide";
    case TableKey::RUSSIAN: return "Russian";
    case TableKey::NONE: break;
  }
  return "none";
}

TableCipher::TableCipher(const CipherKey& key) : key_(key) {
  for (int i = 0; i < 256; ++i) table_[i] = static_cast<std::uint8_t>(i);
  Generator generator(key.table_seed);
  for (int pass = 0; pass < key.passes; ++pass) {
    const std::uint32_t a = generator.next(256);
    // An equal pair is redrawn, and each redraw advances the generator, so skipping it would
    // change the later pairs too.
    std::uint32_t b = generator.next(256);
    while (b == a) b = generator.next(256);
    std::swap(table_[a], table_[b]);
  }
  for (int i = 0; i < 256; ++i) inverse_[table_[i]] = static_cast<std::uint8_t>(i);
}

std::uint8_t TableCipher::keystream(std::size_t position) const {
  Generator generator(key_.stream_seed);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i <= position; ++i) value = generator.next(256);
  return static_cast<std::uint8_t>(value);
}

std::vector<std::uint8_t> TableCipher::encrypt(std::span<const std::uint8_t> plain) const {
  std::vector<std::uint8_t> out(plain.size());
  Generator generator(key_.stream_seed);
  for (std::size_t i = 0; i < plain.size(); ++i)
    out[i] = static_cast<std::uint8_t>(table_[plain[i]] ^ static_cast<std::uint8_t>(generator.next(256)));
  return out;
}

std::vector<std::uint8_t> TableCipher::decrypt(std::span<const std::uint8_t> encrypted) const {
  std::vector<std::uint8_t> out(encrypted.size());
  Generator generator(key_.stream_seed);
  // Undoes encrypt in reverse order: the XOR first, then the inverse table.
  for (std::size_t i = 0; i < encrypted.size(); ++i)
    out[i] = inverse_[static_cast<std::uint8_t>(encrypted[i] ^ static_cast<std::uint8_t>(generator.next(256)))];
  return out;
}

const TableCipher& cipher_for(TableKey key) {
  static const TableCipher worldwide(KEY_WORLDWIDE);
  static const TableCipher russian(KEY_RUSSIAN);
  return key == TableKey::RUSSIAN ? russian : worldwide;
}

}  // namespace archive
