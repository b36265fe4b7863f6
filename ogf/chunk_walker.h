#pragma once
// The chunk walker of the model tools: top-level chunks, the children chunk
// and the nested models inside it, each chunk handed to the reader of the
// file's format version, which hands its record to a listener.
//
// Payloads are read from the source one chunk at a time, and only when a
// reader asks for them, so the memory a walk of a file needs is bounded by
// its largest chunk rather than by the file. A source may also be a whole
// file held in memory (the bytes that a finder read): the payloads are then
// views of it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "ogf/chunk_ids.h"
#include "ogf/decoder_state.h"
#include "ogf/record_listener.h"

namespace ogf {

struct ChunkHeader {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
};

// What a walk reads: `size` bytes of an open file, which stays open while
// the source is used (the dump and the streaming conversions of a large
// file read it a payload at a time), or bytes in memory, which outlive it.
class ByteSource {
 public:
  ByteSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}

  std::uint64_t size() const { return size_; }
  // Copies the bytes from `offset` on into `out`, as many as there are
  // (a file that has shrunk since its size was taken gives fewer): their
  // count; none after an I/O error.
  std::optional<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // The bytes in memory, or none for a file.
  std::optional<std::span<const std::uint8_t>> in_memory() const {
    if (file_ != nullptr) return std::nullopt;
    return bytes_;
  }

 private:
  std::FILE* file_ = nullptr;
  std::span<const std::uint8_t> bytes_;
  std::uint64_t size_ = 0;
};

// The payload of one chunk in the source. The bytes that can be loaded are
// those that are really there: never past the declared size, the end of the
// enclosing chunk or the end of the file.
class ChunkSource {
 public:
  ChunkSource(const ByteSource& source, std::uint64_t payload_offset, std::uint32_t declared_size,
              std::uint64_t available_size);

  std::uint32_t declared_size() const { return declared_size_; }
  std::uint64_t payload_offset() const { return payload_offset_; }
  std::uint64_t available_size() const { return available_size_; }

  // Reads up to max_bytes from the start of the payload. The view stays
  // valid until the next load() or the end of the reader call. It is 2-byte
  // aligned from the payload's start (a payload in memory at an odd address
  // is copied), so 16-bit indices at an even offset can be handed on in
  // place. After an I/O error the view is empty and read_failed() is true:
  // the reader hands on nothing more of the chunk, and the walk ends there.
  std::span<const std::uint8_t> load(std::uint64_t max_bytes = UINT64_MAX);
  // A fixed-size head: out.size() bytes from the start of the payload, and
  // zeros for those that the payload does not hold. Returns the bytes read.
  std::uint64_t load_zero_padded(std::span<std::uint8_t> out);
  bool read_failed() const { return read_failed_; }

 private:
  ByteSource source_;
  std::uint64_t payload_offset_;
  std::uint32_t declared_size_;
  std::uint64_t available_size_;
  std::unique_ptr<std::uint16_t[]> storage_;
  bool read_failed_ = false;
};

// Reads one chunk and hands its record to the listener (or names it as
// unread). The walk goes on at the chunk's declared end either way.
using ChunkReader = void (*)(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload,
                             RecordListener& listener);

struct WalkResult {
  // The sum of size + 8 over the top-level chunks, modulo 2^32.
  std::uint32_t full_size = 0;
  // The source reported an I/O error (not an early end): the walk stopped
  // at the chunk where it happened.
  bool read_failed = false;
};

// Walks the whole source with the reader and the children chunk id of its
// version (none for a motion file).
WalkResult walk_chunks(const ByteSource& source, std::optional<std::uint32_t> children_chunk_id, ChunkReader reader,
                       DecoderState& state, RecordListener& listener);

// The first top-level chunk with id chunk_id, as a payload to load; none
// when the walk of the top level does not meet one (an I/O error counts as
// none).
std::optional<ChunkSource> find_top_level_chunk(const ByteSource& source, std::uint32_t chunk_id);

}  // namespace ogf
