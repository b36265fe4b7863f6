#pragma once
// The chunk container of a level's files, over bytes held in memory: a
// chunk is a u32 id, a u32 size and the payload. As the engine finds
// them, the first chunk of an id wins, a chunk of size 0 counts as
// missing, and bit 31 of the id marks a compressed payload (which this
// reader refuses: the level compiler writes none).
//
// The model reader's walker (ogf/chunk_walker.h) reads a file through a
// FILE* a chunk at a time; a level's files are held whole (the visuals
// point into level.geom), so this one walks a span.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "level/diagnostics.h"

namespace level {

struct Chunk {
  std::uint32_t id = 0;  // as stored, with the compression bit
  std::uint32_t declared_size = 0;
  std::span<const std::uint8_t> payload;  // the bytes there: less than declared when the container is cut
  bool cut() const { return payload.size() < declared_size; }
};

// The chunks of a container in order. A header that does not fit ends the
// list; a payload that runs past the end is cut to what is there, and no
// chunk follows it.
std::vector<Chunk> list_chunks(std::span<const std::uint8_t> container);

class ChunkList {
 public:
  explicit ChunkList(std::span<const std::uint8_t> container) : chunks_(list_chunks(container)) {}

  const std::vector<Chunk>& chunks() const { return chunks_; }
  // The first chunk of this id (without the compression bit), of size 1
  // or more; none when there is no such chunk.
  const Chunk* find(std::uint32_t id) const;
  // The payload of the first chunk of this id, said where it is missing
  // (when `required`), cut or compressed: a cut payload is handed on as
  // far as it goes, a compressed one not at all.
  std::optional<std::span<const std::uint8_t>> open(std::uint32_t id, const Reporter& reporter,
                                                    bool required) const;
  // The chunks numbered 0, 1, 2, ... up to the first number that is
  // missing (the visuals, the sectors, the detail models).
  std::vector<const Chunk*> numbered() const;

 private:
  std::vector<Chunk> chunks_;
};

}  // namespace level
