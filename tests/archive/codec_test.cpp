// The table's LZHUF and the first game's table cipher against the values
// the engine's own code gives (archive-facts section 15), both ways, and
// the damage a decoder must notice.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/lzhuf.h"
#include "archive/table_cipher.h"
#include "tests/support/hex.h"

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

struct KnownStream {
  std::string_view name;
  std::string plain;
  std::string_view stream_hex;
};

const KnownStream KNOWN_STREAMS[] = {
    {"empty", "", "00000000"},
    {"one letter", "a", "01000000f680"},
    {"a repeated word", "abcabcabcabc", "0c000000f6fbbdf24020"},
    {"ten spaces, one match into the pre-filled ring", std::string(10, ' '), "0a000000930000"},
    {"a texture name", "textures\\act\\act_face.dds", "1900000000f8826280ffb13ffe8f6fbeec680fd7f2bebbb7baf85a6000"},
};

TEST(Lzhuf, DecodesTheEngineStreams) {
  for (const KnownStream& known : KNOWN_STREAMS) {
    std::vector<std::uint8_t> decoded;
    const archive::LzhufDecoded result = archive::lzhuf_decode(from_hex(known.stream_hex), 1 << 20, &decoded);
    EXPECT_EQ(result.error, archive::LzhufError::NONE) << known.name;
    EXPECT_EQ(result.overshoot, 0u) << known.name;
    EXPECT_EQ(result.unused_bytes, 0u) << known.name;
    EXPECT_EQ(decoded, bytes_of(known.plain)) << known.name;
  }
}

TEST(Lzhuf, EncodesAsTheEngineDoesWhereTheNearestMatchIsItsChoice) {
  for (const KnownStream& known : KNOWN_STREAMS)
    EXPECT_EQ(to_hex(archive::lzhuf_encode(bytes_of(known.plain))), known.stream_hex) << known.name;
}

// Past the 16,071st code the tree is rebuilt (at a root weight of 0x4000);
// texts of many codes, some with long runs, come back whole.
TEST(Lzhuf, RoundTripsPastManyRebuilds) {
  std::mt19937 random(7);
  std::vector<std::vector<std::uint8_t>> inputs;
  std::vector<std::uint8_t> noise(100000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  inputs.push_back(noise);
  std::vector<std::uint8_t> records;
  for (int i = 0; i < 6000; ++i) {
    const std::string name = "textures\\group" + std::to_string(i % 37) + "\\tex_" + std::to_string(i * 7919 % 10007) + ".dds";
    records.push_back(static_cast<std::uint8_t>(name.size() + 16));
    records.push_back(0);
    for (int k = 0; k < 12; ++k) records.push_back(static_cast<std::uint8_t>(random() % 4));
    records.insert(records.end(), name.begin(), name.end());
    for (int k = 0; k < 4; ++k) records.push_back(static_cast<std::uint8_t>(random()));
  }
  inputs.push_back(records);
  inputs.emplace_back(70000, std::uint8_t{0});
  for (const auto& input : inputs) {
    const std::vector<std::uint8_t> stream = archive::lzhuf_encode(input);
    std::vector<std::uint8_t> decoded;
    const archive::LzhufDecoded result = archive::lzhuf_decode(stream, input.size(), &decoded);
    ASSERT_EQ(result.error, archive::LzhufError::NONE);
    EXPECT_EQ(result.unused_bytes, 0u);
    EXPECT_TRUE(decoded == input);
  }
}

TEST(Lzhuf, RefusesDamagedStreams) {
  std::vector<std::uint8_t> out;
  // Fewer than 4 bytes: no size.
  EXPECT_EQ(archive::lzhuf_decode(from_hex("0100"), 100, &out).error, archive::LzhufError::NO_SIZE);
  // More than the caller's bound.
  EXPECT_EQ(archive::lzhuf_decode(from_hex("01000000f680"), 0, &out).error, archive::LzhufError::TOO_LARGE);
  // The bits run out: "a" with its code cut, and a size larger than the bits give.
  EXPECT_EQ(archive::lzhuf_decode(from_hex("01000000"), 100, &out).error, archive::LzhufError::RUNS_OUT);
  EXPECT_EQ(archive::lzhuf_decode(from_hex("02000000f680"), 100, &out).error, archive::LzhufError::RUNS_OUT);
  // Every cut of a real stream either runs out or gives fewer codes.
  const std::vector<std::uint8_t> full = from_hex("1900000000f8826280ffb13ffe8f6fbeec680fd7f2bebbb7baf85a6000");
  for (std::size_t size = 4; size + 1 < full.size(); ++size) {
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(archive::lzhuf_decode(cut, 100, &out).error, archive::LzhufError::RUNS_OUT) << size;
  }
}

// Bits worked out by hand from the initial tree: "ten spaces" is the
// match symbol 263 (8 bits 10010011) and position 0 (9 zero bits). A
// position of 4095 reaches back 4096 bytes, into the ring's 60 unset
// positions; a declared size of 5 with that 10-byte match overshoots.
TEST(Lzhuf, SaysWhereTheEngineWouldReadTheUnsetRingOrOvershoot) {
  std::vector<std::uint8_t> out;
  // 263, then position 63 << 6 | 63 = 11111111 111111, then padding.
  const std::vector<std::uint8_t> unset = from_hex("0a00000093fffc");
  EXPECT_EQ(archive::lzhuf_decode(unset, 100, &out).error, archive::LzhufError::UNSET_RING);
  const archive::LzhufDecoded over = archive::lzhuf_decode(from_hex("05000000930000"), 100, &out);
  EXPECT_EQ(over.error, archive::LzhufError::NONE);
  EXPECT_EQ(over.overshoot, 5u);
  EXPECT_EQ(out, bytes_of("     "));
  // Bytes after the bits are counted, not decoded.
  const archive::LzhufDecoded extra = archive::lzhuf_decode(from_hex("01000000f6800000"), 100, &out);
  EXPECT_EQ(extra.error, archive::LzhufError::NONE);
  EXPECT_EQ(extra.unused_bytes, 2u);
}

struct KnownKey {
  archive::TableKey key;
  std::string_view keystream_hex, table_hex, zeros_encrypted_hex;
};
const KnownKey KNOWN_KEYS[] = {
    {archive::TableKey::WORLDWIDE, "0aaaadddfeb99b5bfee1932487478f18", "a8ed5732a58441c7e459c35f61dbe5c9",
     "a2020575561133f3"},
    {archive::TableKey::RUSSIAN, "88a47df7d1c998bb138f87c89fd39a92", "bed67d5bc576f6664233a289e229cf79",
     "361ac3496f772605"},
};

TEST(TableCipher, MatchesTheEngineKeysBothWays) {
  for (const KnownKey& known : KNOWN_KEYS) {
    const archive::TableCipher& cipher = archive::cipher_for(known.key);
    std::vector<std::uint8_t> keystream, table;
    for (int i = 0; i < 16; ++i) {
      keystream.push_back(cipher.keystream(static_cast<std::size_t>(i)));
      table.push_back(cipher.substitute(static_cast<std::uint8_t>(i)));
    }
    EXPECT_EQ(to_hex(keystream), known.keystream_hex);
    EXPECT_EQ(to_hex(table), known.table_hex);
    const std::vector<std::uint8_t> zeros(8, 0);
    EXPECT_EQ(to_hex(cipher.encrypt(zeros)), known.zeros_encrypted_hex);
    EXPECT_EQ(cipher.decrypt(from_hex(known.zeros_encrypted_hex)), zeros);
  }
  // The first game's archive of section 15: its table stream, decrypted
  // with the world-wide key, is the record of a.ltx with its body at
  // offset 8; encrypted again, the same bytes.
  const std::vector<std::uint8_t> encrypted = from_hex("a30205750f73725e3361182d1736b4d0a4e1aab8388196b253");
  const archive::TableCipher& worldwide = archive::cipher_for(archive::TableKey::WORLDWIDE);
  const std::vector<std::uint8_t> plain = worldwide.decrypt(encrypted);
  std::vector<std::uint8_t> record;
  ASSERT_EQ(archive::lzhuf_decode(plain, 1000, &record).error, archive::LzhufError::NONE);
  EXPECT_EQ(to_hex(record), "150007000000070000" "00f98f16cc612e6c747808000000");
  EXPECT_EQ(worldwide.encrypt(plain), encrypted);
}

}  // namespace
