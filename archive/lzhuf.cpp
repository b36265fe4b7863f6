#include "archive/lzhuf.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive/archive_format.h"
#include "common/little_endian.h"

namespace archive {

namespace {

constexpr int RING = LZHUF_RING_SIZE;                 // 4096
constexpr int LOOKAHEAD = LZHUF_LONGEST_MATCH;        // 60
constexpr int THRESHOLD = 2;                          // matches of 3 bytes or more
constexpr int SYMBOLS = 256 - THRESHOLD + LOOKAHEAD;  // 314
constexpr int NODES = 2 * SYMBOLS - 1;                // 627
constexpr int ROOT = NODES - 1;                       // 626
constexpr int START = RING - LOOKAHEAD;               // 4036: the first position written

// The adaptive tree: nodes in non-decreasing weight order; child_[n] is a
// leaf's symbol + NODES or an inner node's first child (the second is the
// next index); parent_[] covers the nodes and, from NODES on, the symbols'
// leaves. The root's parent is 0, which stops every walk up (node 0 is
// always a leaf).
class AdaptiveTree {
 public:
  AdaptiveTree() {
    for (int i = 0; i < SYMBOLS; ++i) {
      weight_[i] = 1;
      child_[i] = i + NODES;
      parent_[i + NODES] = i;
    }
    for (int i = 0, j = SYMBOLS; j <= ROOT; i += 2, ++j) {
      weight_[j] = weight_[i] + weight_[i + 1];
      child_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    weight_[NODES] = 0xFFFF;  // the sentinel above the root
    parent_[ROOT] = 0;
  }

  int root_child() const { return child_[ROOT]; }
  int child(int node) const { return child_[node]; }
  int leaf_of(int symbol) const { return parent_[symbol + NODES]; }
  int parent(int node) const { return parent_[node]; }

  void update(int symbol) {
    if (weight_[ROOT] == LZHUF_REBUILD_WEIGHT) rebuild();
    int c = parent_[symbol + NODES];
    do {
      const unsigned k = ++weight_[c];
      int l = c + 1;
      if (k > weight_[l]) {
        while (k > weight_[++l]) {
        }
        --l;
        weight_[c] = weight_[l];
        weight_[l] = k;
        const int i = child_[c];
        parent_[i] = l;
        if (i < NODES) parent_[i + 1] = l;
        const int j = child_[l];
        child_[l] = i;
        parent_[j] = c;
        if (j < NODES) parent_[j + 1] = c;
        child_[c] = j;
        c = l;
      }
    } while ((c = parent_[c]) != 0);
  }

 private:
  // The leaves in their order, weights halved rounding up; each new inner
  // node after every node of equal or smaller weight.
  void rebuild() {
    int j = 0;
    for (int i = 0; i < NODES; ++i) {
      if (child_[i] >= NODES) {
        weight_[j] = (weight_[i] + 1) / 2;
        child_[j] = child_[i];
        ++j;
      }
    }
    for (int i = 0, n = SYMBOLS; n < NODES; i += 2, ++n) {
      const unsigned f = weight_[i] + weight_[i + 1];
      weight_[n] = f;
      int k = n - 1;
      while (f < weight_[k]) --k;
      ++k;
      std::memmove(&weight_[k + 1], &weight_[k], sizeof(weight_[0]) * static_cast<std::size_t>(n - k));
      weight_[k] = f;
      std::memmove(&child_[k + 1], &child_[k], sizeof(child_[0]) * static_cast<std::size_t>(n - k));
      child_[k] = i;
    }
    for (int i = 0; i < NODES; ++i) {
      const int k = child_[i];
      if (k >= NODES) {
        parent_[k] = i;
      } else {
        parent_[k] = parent_[k + 1] = i;
      }
    }
  }

  std::array<unsigned, NODES + 1> weight_{};
  std::array<int, NODES + SYMBOLS> parent_{};
  std::array<int, NODES> child_{};
};

// The position code's prefix for the upper 6 bits: lengths 3 (1 value),
// 4 (3), 5 (8), 6 (12), 7 (24), 8 (16), codes assigned canonically.
struct PositionCode {
  std::array<std::uint8_t, 64> length{};
  std::array<std::uint8_t, 64> code{};
  // code -> value + 1 for each length (0: no value), for the decoder.
  std::array<std::array<std::uint8_t, 256>, 9> value_of{};
  PositionCode() {
    constexpr int counts[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    unsigned next = 0;
    int value = 0;
    int previous_length = 3;
    for (const auto& [len, count] : counts) {
      next <<= (len - previous_length);
      previous_length = len;
      for (int i = 0; i < count; ++i, ++value) {
        length[value] = static_cast<std::uint8_t>(len);
        code[value] = static_cast<std::uint8_t>(next);
        value_of[len][next] = static_cast<std::uint8_t>(value + 1);
        ++next;
      }
    }
  }
};
const PositionCode& position_code() {
  static const PositionCode table;
  return table;
}

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bits) : bits_(bits) {}
  // -1 past the end.
  int bit() {
    if (position_ >= bits_.size() * 8) return -1;
    const int b = (bits_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
    ++position_;
    return b;
  }
  std::size_t bytes_used() const { return (position_ + 7) / 8; }

 private:
  std::span<const std::uint8_t> bits_;
  std::size_t position_ = 0;
};

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void bit(int b) {
    current_ = static_cast<std::uint8_t>(current_ | (b << (7 - used_)));
    if (++used_ == 8) {
      out_.push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  void bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) bit(static_cast<int>((value >> i) & 1));
  }
  void flush() {
    if (used_ > 0) out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// The 12-bit position; -1 when the bits run out.
int decode_position(BitReader& in) {
  const PositionCode& table = position_code();
  unsigned code = 0;
  for (int len = 1; len <= 8; ++len) {
    const int b = in.bit();
    if (b < 0) return -1;
    code = (code << 1) | static_cast<unsigned>(b);
    if (len < 3 || table.value_of[len][code] == 0) continue;
    unsigned low = 0;
    for (int i = 0; i < 6; ++i) {
      const int lb = in.bit();
      if (lb < 0) return -1;
      low = (low << 1) | static_cast<unsigned>(lb);
    }
    return static_cast<int>((static_cast<unsigned>(table.value_of[len][code] - 1) << 6) | low);
  }
  return -1;  // every 8-bit prefix holds a code: not reached
}

}  // namespace

bool lzhuf_declared_size(std::span<const std::uint8_t> stream, std::uint32_t* size) {
  if (stream.size() < 4) return false;
  *size = common::load_u32(stream.data());
  return true;
}

LzhufDecoded lzhuf_decode(std::span<const std::uint8_t> stream, std::uint64_t max_size,
                          std::vector<std::uint8_t>* out) {
  LzhufDecoded result;
  out->clear();
  if (!lzhuf_declared_size(stream, &result.declared_size)) {
    result.error = LzhufError::NO_SIZE;
    return result;
  }
  const std::uint32_t declared = result.declared_size;
  if (declared > max_size) {
    result.error = LzhufError::TOO_LARGE;
    return result;
  }
  // A literal takes at least one bit and a match of 60 bytes at least ten:
  // the bits bound what can be produced, whatever is declared.
  const std::uint64_t reachable = static_cast<std::uint64_t>(stream.size() - 4) * 8 * 6;
  out->reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, reachable)));
  std::array<std::uint8_t, RING> ring;
  std::memset(ring.data(), ' ', START);
  std::memset(ring.data() + START, 0, LOOKAHEAD);
  AdaptiveTree tree;
  BitReader in(stream.subspan(4));
  int r = START;
  std::uint64_t written = 0;  // every byte put in the ring, an overshoot's too
  while (out->size() < declared) {
    int c = tree.root_child();
    while (c < NODES) {
      const int b = in.bit();
      if (b < 0) {
        result.error = LzhufError::RUNS_OUT;
        return result;
      }
      c = tree.child(c + b);
    }
    c -= NODES;
    tree.update(c);
    if (c < 256) {
      out->push_back(static_cast<std::uint8_t>(c));
      ring[r] = static_cast<std::uint8_t>(c);
      r = (r + 1) & (RING - 1);
      ++written;
      continue;
    }
    const int position = decode_position(in);
    if (position < 0) {
      result.error = LzhufError::RUNS_OUT;
      return result;
    }
    const int from = (r - position - 1) & (RING - 1);
    const int length = c - 255 + THRESHOLD;
    for (int k = 0; k < length; ++k) {
      const int at = (from + k) & (RING - 1);
      // Positions from START on hold nothing until the first 60 bytes are
      // written there.
      if (at >= START && static_cast<std::uint64_t>(at - START) >= written) {
        result.error = LzhufError::UNSET_RING;
        return result;
      }
      const std::uint8_t byte = ring[at];
      if (out->size() < declared) {
        out->push_back(byte);
      } else {
        ++result.overshoot;
      }
      ring[r] = byte;
      r = (r + 1) & (RING - 1);
      ++written;
    }
  }
  result.unused_bytes = stream.size() - 4 - in.bytes_used();
  return result;
}

std::vector<std::uint8_t> lzhuf_encode(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out(4);
  common::store_u32(out.data(), static_cast<std::uint32_t>(data.size()));
  if (data.empty()) return out;
  // The history as the decoder sees it: the 4036 spaces, then the data.
  // Matches reach at most 4096 back and never into the ring's unset end.
  std::vector<std::uint8_t> text(START + data.size());
  std::memset(text.data(), ' ', START);
  std::memcpy(text.data() + START, data.data(), data.size());
  const std::size_t total = text.size();
  // Hash chains over 3-byte prefixes; the walk is bounded, and the first
  // (nearest) of the longest matches it meets is taken.
  constexpr std::size_t HASH_SIZE = 1 << 15;
  constexpr int CHAIN_LIMIT = 256;
  std::vector<std::int64_t> head(HASH_SIZE, -1);
  std::vector<std::int64_t> previous(total, -1);
  auto hash = [&](std::size_t i) {
    return ((static_cast<std::size_t>(text[i]) << 10) ^ (static_cast<std::size_t>(text[i + 1]) << 5) ^ text[i + 2]) &
           (HASH_SIZE - 1);
  };
  auto insert = [&](std::size_t i) {
    if (i + 2 >= total) return;
    const std::size_t h = hash(i);
    previous[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };
  for (std::size_t i = 0; i < START; ++i) insert(i);
  AdaptiveTree tree;
  BitWriter bits(out);
  std::vector<int> path;
  auto put_symbol = [&](int symbol) {
    path.clear();
    for (int k = tree.leaf_of(symbol); k != ROOT; k = tree.parent(k)) path.push_back(k & 1);
    for (auto it = path.rbegin(); it != path.rend(); ++it) bits.bit(*it);
    tree.update(symbol);
  };
  const PositionCode& table = position_code();
  std::size_t i = START;
  while (i < total) {
    const std::size_t remaining = total - i;
    std::size_t best_length = 0;
    std::size_t best_distance = 0;
    if (remaining > THRESHOLD) {
      const std::size_t longest = std::min<std::size_t>(LOOKAHEAD, remaining);
      int chain = 0;
      for (std::int64_t candidate = head[hash(i)]; candidate >= 0 && chain < CHAIN_LIMIT;
           candidate = previous[static_cast<std::size_t>(candidate)], ++chain) {
        const std::size_t distance = i - static_cast<std::size_t>(candidate);
        if (distance > RING) break;
        std::size_t length = 0;
        while (length < longest && text[static_cast<std::size_t>(candidate) + length] == text[i + length]) ++length;
        if (length > best_length) {
          best_length = length;
          best_distance = distance;
          if (length == longest) break;
        }
      }
    }
    if (best_length > THRESHOLD) {
      put_symbol(static_cast<int>(best_length) + 255 - THRESHOLD);
      const unsigned p = static_cast<unsigned>(best_distance - 1);
      bits.bits(table.code[p >> 6], table.length[p >> 6]);
      bits.bits(p & 0x3F, 6);
      for (std::size_t k = 0; k < best_length; ++k) insert(i + k);
      i += best_length;
    } else {
      put_symbol(text[i]);
      insert(i);
      ++i;
    }
  }
  bits.flush();
  return out;
}

}  // namespace archive
