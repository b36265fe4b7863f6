#pragma once
// Builds OGF bytes in memory for test fixtures, on the byte builder
// (tests/support/byte_builder.h): nested chunks whose sizes are filled in
// when they are closed, and helpers that emit the common geometry chunks in
// one call.
//
//   ChunkBuilder b;
//   b.header_v4().texture("act\\skin").begin_chunk(9).begin_chunk(0)
//    .vertices(3, 2, 1, make_vertex_record(ogf::VERTEX64, {1, 2, 3}))
//    .end_chunk().end_chunk();
//   write_file(path, b.data());

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/little_endian.h"
#include "ogf/vertex_records.h"
#include "tests/support/byte_builder.h"

class ChunkBuilder : public BasicByteBuilder<ChunkBuilder> {
 public:
  // Opens a chunk; its size is filled in by the matching end_chunk().
  ChunkBuilder& begin_chunk(std::uint32_t id) {
    u32(id);
    open_.push_back(size());
    return u32(0);
  }
  ChunkBuilder& end_chunk() { return close_chunk(nullptr); }
  // Like end_chunk(), but declares size in place of the real payload size
  // (for fixtures whose chunk header lies).
  ChunkBuilder& end_chunk_declaring(std::uint32_t size) { return close_chunk(&size); }
  // A whole chunk with the given payload.
  ChunkBuilder& chunk(std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    return u32(id).u32(static_cast<std::uint32_t>(payload.size())).bytes(payload);
  }
  ChunkBuilder& chunk(std::uint32_t id, const ChunkBuilder& payload) { return chunk(id, payload.data()); }
  // A chunk header that declares size, followed by payload (which may be
  // shorter or longer than declared).
  ChunkBuilder& chunk_declaring(std::uint32_t id, std::uint32_t size, const std::vector<std::uint8_t>& payload = {}) {
    return u32(id).u32(size).bytes(payload);
  }

  // --- geometry chunks ---

  // Version 4 OGF_HEADER (chunk 1, 44 bytes).
  ChunkBuilder& header_v4(std::uint8_t model_type = 1, std::uint16_t shader_id = 0,
                          std::array<float, 6> bbox = {}, std::array<float, 4> bsphere = {}) {
    begin_chunk(1).u8(4).u8(model_type).u16(shader_id);
    for (float v : bbox) f32(v);
    for (float v : bsphere) f32(v);
    return end_chunk();
  }
  // Version 3 header (chunk 1, 4 bytes).
  ChunkBuilder& header_v3(std::uint8_t model_type = 1) {
    return begin_chunk(1).u8(3).u8(model_type).u16(0).end_chunk();
  }
  // OGF_TEXTURE (chunk 2): the name and its zero.
  ChunkBuilder& texture(std::string_view name) { return begin_chunk(2).stringz(name).end_chunk(); }
  // A vertex chunk (3 in version 4, 7 in version 3): the block head, then
  // the records as given (normally vertex_count records made with
  // make_vertex_record).
  ChunkBuilder& vertices(std::uint32_t chunk_id, std::uint32_t vertex_type_id, std::uint32_t vertex_count,
                         const std::vector<std::uint8_t>& records) {
    return begin_chunk(chunk_id).u32(vertex_type_id).u32(vertex_count).bytes(records).end_chunk();
  }
  // An index chunk (4 in version 4, 8 in version 3): the count, then the indices.
  ChunkBuilder& indices(std::uint32_t chunk_id, const std::vector<std::uint16_t>& values) {
    begin_chunk(chunk_id).u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint16_t v : values) u16(v);
    return end_chunk();
  }

 private:
  ChunkBuilder& close_chunk(const std::uint32_t* declared_size) {
    if (open_.empty()) throw std::logic_error("end_chunk without begin_chunk");
    const std::size_t at = open_.back();
    open_.pop_back();
    return patch_u32(at, declared_size != nullptr ? *declared_size : static_cast<std::uint32_t>(size() - at - 4));
  }

  std::vector<std::size_t> open_;  // offsets of the size fields of open chunks
};

// One vertex record of the given layout with its position, normal, texture
// coordinates and bone indices in place (as many bone indices as the layout
// has; the rest are ignored). Bytes that are not interpreted hold fill.
// The fields go where the layout table says; tests/ogf/vertex_records_test.cpp
// checks that table against records built at literal offsets.
inline std::vector<std::uint8_t> make_vertex_record(const ogf::VertexLayout& layout, std::array<float, 3> position,
                                                    std::array<float, 3> normal = {},
                                                    std::array<float, 2> uv = {},
                                                    std::array<std::int32_t, 3> bones = {},
                                                    std::uint8_t fill = 0) {
  std::vector<std::uint8_t> record(layout.record_size, fill);
  std::uint8_t* at = record.data();
  for (int i = 0; i < 3; ++i) common::store_f32(at + layout.position_offset + 4 * i, position[i]);
  for (int i = 0; i < 3; ++i) common::store_f32(at + layout.normal_offset + 4 * i, normal[i]);
  common::store_f32(at + layout.uv_offset, uv[0]);
  common::store_f32(at + layout.uv_offset + 4, uv[1]);
  switch (layout.bone_kind) {
    case ogf::BoneIndexKind::SIGNED_I32:
      common::store_u32(at + layout.bone_offset, static_cast<std::uint32_t>(bones[0]));
      break;
    case ogf::BoneIndexKind::U16_TRIPLE:
      common::store_u16(at + layout.bone_offset + 4, static_cast<std::uint16_t>(bones[2]));
      [[fallthrough]];
    case ogf::BoneIndexKind::U16_PAIR:
      common::store_u16(at + layout.bone_offset, static_cast<std::uint16_t>(bones[0]));
      common::store_u16(at + layout.bone_offset + 2, static_cast<std::uint16_t>(bones[1]));
      break;
    case ogf::BoneIndexKind::NONE:
      break;
  }
  return record;
}

// Several records back to back.
inline std::vector<std::uint8_t> concat_records(std::initializer_list<std::vector<std::uint8_t>> records) {
  std::vector<std::uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}
