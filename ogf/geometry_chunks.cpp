// The geometry chunks of version 4, and those that version 3 shares:
// header, texture, vertices, indices, LOD table, each read into its record.

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "ogf/chunk_readers.h"

namespace ogf {

namespace {

constexpr std::uint32_t SWI_LOD_SIZE = 8;

}  // namespace

// ---- reading ----

HeaderV4 read_header_v4(ChunkSource& payload) {
  HeaderV4 header;
  // A short header shows zero for every field it does not cover.
  std::uint8_t bytes[OGF_HEADER_SIZE];
  header.bytes_present = payload.load_zero_padded(bytes);
  common::ByteCursor cur({bytes, sizeof bytes});
  cur.read_u8(&header.version);
  cur.read_u8(&header.model_type);
  cur.read_u16(&header.shader_id);
  cur.read_f32s(header.bbox, 6);
  cur.read_f32s(header.bsphere, 4);
  return header;
}

// Splits the payload into two zero-terminated strings, name then shader. Both are views into the
// payload's loaded bytes, not copies, so they must not outlive them.
TextureName read_texture(ChunkSource& payload) {
  TextureName texture;
  auto loaded = payload.load();
  // The name is kept up to MAX_TEXTURE_NAME bytes; one byte more than that
  // tells a name that was cut from one that simply ends at the payload's end.
  const auto head = loaded.first(std::min<std::size_t>(loaded.size(), MAX_TEXTURE_NAME + 1));
  const void* zero = head.empty() ? nullptr : std::memchr(head.data(), 0, head.size());
  // A payload of "abc" and a zero gives 3. Ten bytes without a zero give 10. 1500 bytes without a
  // zero give a head of 1024 and a length cut to 1023.
  const std::size_t length = zero != nullptr
                                 ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - head.data())
                                 : std::min<std::size_t>(head.size(), MAX_TEXTURE_NAME);
  texture.name = std::string_view(reinterpret_cast<const char*>(loaded.data()), length);
  // Set only when the payload ended before any zero, as in the ten-byte case; a name cut at the
  // limit does not count.
  texture.runs_past_payload = zero == nullptr && head.size() <= MAX_TEXTURE_NAME;
  // The shader follows the name's zero byte, up to its own or the payload's end.
  const void* name_end = loaded.empty() ? nullptr : std::memchr(loaded.data(), 0, loaded.size());
  // The search covered the whole payload rather than head, so a name that was cut still has its
  // shader found behind its real end.
  if (name_end != nullptr) {
    const auto* shader = static_cast<const std::uint8_t*>(name_end) + 1;
    // Zero when the name's terminator is the payload's last byte; shader then points one past the
    // end and must not be searched, and the view comes out empty.
    const std::size_t left = static_cast<std::size_t>(loaded.data() + loaded.size() - shader);
    const void* shader_end = left == 0 ? nullptr : std::memchr(shader, 0, left);
    const std::size_t shader_length =
        shader_end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(shader_end) - shader) : left;
    texture.shader = std::string_view(reinterpret_cast<const char*>(shader), shader_length);
  }
  return texture;
}

VertexChunk read_vertices(ChunkSource& payload, std::uint32_t chunk_id, unsigned format_version) {
  VertexChunk chunk;
  chunk.chunk_id = chunk_id;
  chunk.format_version = format_version;
  common::ByteCursor head(payload.load(VERTEX_BLOCK_HEADER_SIZE));
  chunk.head_bytes = head.size();
  chunk.read_failed = payload.read_failed();
  VertexBlock& block = chunk.block;
  if (!head.read_u32(&block.vertex_type_id) || !head.read_u32(&block.declared_count)) return chunk;
  chunk.head_present = true;
  block.vertex_count = block.declared_count;
  block.layout = find_vertex_layout(format_version, block.vertex_type_id, block.declared_count,
                                    payload.declared_size());
  if (block.layout == nullptr) return chunk;
  const std::uint64_t wanted =
      VERTEX_BLOCK_HEADER_SIZE + std::uint64_t{block.declared_count} * block.layout->record_size;
  common::ByteCursor cur(payload.load(wanted));
  cur.skip(VERTEX_BLOCK_HEADER_SIZE);
  // Only whole records that are really in the payload are used.
  block.vertex_count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(block.declared_count, cur.remaining() / block.layout->record_size));
  cur.read_bytes(std::size_t{block.vertex_count} * block.layout->record_size, &block.records);
  chunk.read_failed = payload.read_failed();
  return chunk;
}

IndexChunk read_indices(ChunkSource& payload, std::uint32_t chunk_id) {
  IndexChunk chunk;
  chunk.chunk_id = chunk_id;
  common::ByteCursor head(payload.load(INDEX_HEAD_SIZE));
  chunk.head_bytes = head.size();
  chunk.read_failed = payload.read_failed();
  if (!head.read_u32(&chunk.block.declared_count)) return chunk;
  chunk.head_present = true;
  const std::uint32_t declared = chunk.block.declared_count;
  auto loaded = payload.load(INDEX_HEAD_SIZE + std::uint64_t{declared} * 2);
  const std::size_t whole =
      loaded.size() < INDEX_HEAD_SIZE ? 0 : std::min<std::uint64_t>(declared, (loaded.size() - INDEX_HEAD_SIZE) / 2);
  // The payload storage holds 16-bit units from its start, and the indices
  // begin at an even offset, so they are viewed in place.
  const auto* indices = whole == 0 ? nullptr : reinterpret_cast<const std::uint16_t*>(loaded.data() + INDEX_HEAD_SIZE);
  chunk.block.indices = std::span<const std::uint16_t>(indices, whole);
  chunk.read_failed = payload.read_failed();
  return chunk;
}

LodChunk read_swidata(ChunkSource& payload) {
  LodChunk chunk;
  common::ByteCursor cur(payload.load());
  // This is the size of the whole payload, but it is reported as head bytes only when the head is
  // incomplete, and then it is below SWI_HEADER_SIZE.
  chunk.head_bytes = cur.size();
  if (!cur.skip(16) || !cur.read_u32(&chunk.table.lod_count)) return chunk;
  chunk.head_present = true;
  // Bounding the count by the bytes present comes before the resize, so a huge declared count
  // cannot cause a huge allocation: a 100-byte payload yields at most 80 / 8 = 10 entries. It also
  // means the reads in the loop cannot run short.
  const std::uint64_t whole = std::min<std::uint64_t>(chunk.table.lod_count, cur.remaining() / SWI_LOD_SIZE);
  chunk.table.lods.resize(static_cast<std::size_t>(whole));
  for (SwiLod& lod : chunk.table.lods) {
    cur.read_i32(&lod.offset);
    cur.read_u16(&lod.tris);
    cur.read_u16(&lod.verts);
  }
  return chunk;
}

void read_texture_chunk(ChunkSource& payload, RecordListener& listener) {
  const TextureName texture = read_texture(payload);
  if (!payload.read_failed()) listener.on_texture(texture);
}

}  // namespace ogf
