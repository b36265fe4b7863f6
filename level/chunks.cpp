/*
 * Splits a container held in memory into chunks and looks them up by id. The list is built once,
 * when a ChunkList is constructed, and each lookup scans it from the front. Payloads are views of
 * the caller's bytes, which must outlive them.
 */
#include "level/chunks.h"

#include "common/byte_cursor.h"
#include "level/level_format.h"

namespace level {

std::vector<Chunk> list_chunks(std::span<const std::uint8_t> container) {
  std::vector<Chunk> chunks;
  common::ByteCursor cursor(container);
  while (cursor.remaining() >= CHUNK_HEADER_SIZE) {
    Chunk chunk;
    cursor.read_u32(&chunk.id);
    cursor.read_u32(&chunk.declared_size);
    // With 100 bytes declared and 40 left, the payload is 40 bytes, cut() is true and the cursor
    // stands at the end, which stops the loop.
    const std::size_t there = std::min<std::size_t>(chunk.declared_size, cursor.remaining());
    cursor.read_bytes(there, &chunk.payload);
    chunks.push_back(chunk);
  }
  return chunks;
}

// A compressed chunk matches too, so callers must test the bit themselves. The pointer is into
// chunks_ and lasts no longer than the list.
const Chunk* ChunkList::find(std::uint32_t id) const {
  for (const Chunk& chunk : chunks_)
    if ((chunk.id & ~CHUNK_COMPRESSED) == id && chunk.declared_size > 0) return &chunk;
  return nullptr;
}

std::optional<std::span<const std::uint8_t>> ChunkList::open(std::uint32_t id, const Reporter& reporter,
                                                             bool required) const {
  const Chunk* chunk = find(id);
  if (chunk == nullptr) {
    if (required) reporter.report(Fault::CHUNK_MISSING, {id});
    return std::nullopt;
  }
  if ((chunk->id & CHUNK_COMPRESSED) != 0) {
    reporter.report(Fault::CHUNK_COMPRESSED, {id});
    return std::nullopt;
  }
  if (chunk->cut()) reporter.report(Fault::CHUNK_CUT, {id, chunk->declared_size, chunk->payload.size()});
  return chunk->payload;
}

std::vector<const Chunk*> ChunkList::numbered() const {
  // The first chunk of each number below the chunk count (no run from 0
  // can reach further), found in one pass.
  std::vector<const Chunk*> first(chunks_.size(), nullptr);
  // Ids 0, 1 and 3 give three places: 3 falls outside them, place 2 stays null, and the run is 0,
  // 1.
  for (const Chunk& chunk : chunks_) {
    const std::uint32_t id = chunk.id & ~CHUNK_COMPRESSED;
    if (id < first.size() && first[id] == nullptr && chunk.declared_size > 0) first[id] = &chunk;
  }
  std::vector<const Chunk*> run;
  for (const Chunk* chunk : first) {
    if (chunk == nullptr) break;
    run.push_back(chunk);
  }
  return run;
}

}  // namespace level
