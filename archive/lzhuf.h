#pragma once
// The compression of an archive's file table: LZSS over a 4096-byte ring
// with an adaptive Huffman code of 314 symbols (256 literals and match
// lengths 3..60) and a fixed code for the upper 6 bits of a match's
// position (archive-facts section 7). It differs from the classic scheme
// in three ways, all of which are the engine's: the tree is rebuilt when
// the root's weight reaches 0x4000 (not 0x8000); the ring holds 4036
// spaces at the start and is written from position 4036, its last 60
// positions unset; and the last match may run past the declared size.
//
// The stream: the decoded size (u32, little-endian), then the bits, most
// significant first, padded with zero bits to a whole byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace archive {

enum class LzhufError {
  NONE,
  NO_SIZE,     // fewer than 4 bytes: no declared size
  RUNS_OUT,    // the bits end before the declared size is reached
  UNSET_RING,  // a match copies ring positions that were never written
  TOO_LARGE,   // the declared size is above the caller's bound
};

struct LzhufDecoded {
  LzhufError error = LzhufError::NONE;
  std::uint32_t declared_size = 0;
  // Bytes a last match produced past the declared size (dropped).
  std::uint32_t overshoot = 0;
  // Bytes of the input after the last one the bits used.
  std::size_t unused_bytes = 0;
};

// The declared size of a stream (false when it has fewer than 4 bytes).
bool lzhuf_declared_size(std::span<const std::uint8_t> stream, std::uint32_t* size);

// Decodes `stream` into *out (exactly the declared size on success). A
// declared size above `max_size` is refused before anything is decoded.
LzhufDecoded lzhuf_decode(std::span<const std::uint8_t> stream, std::uint64_t max_size,
                          std::vector<std::uint8_t>* out);

// Encodes `data` (below 4 GiB): the nearest of the longest matches that a
// bounded search meets; codes of any length are written whole.
std::vector<std::uint8_t> lzhuf_encode(std::span<const std::uint8_t> data);

}  // namespace archive
