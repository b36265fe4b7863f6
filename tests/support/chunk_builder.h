#pragma once
// Builds OGF bytes in memory for test fixtures: little-endian numbers,
// zero-terminated strings and nested chunks whose sizes are filled in when
// they are closed. Helpers emit the common geometry chunks in one call.
//
//   ChunkBuilder b;
//   b.header_v4().texture("act\\skin").begin_chunk(9).begin_chunk(0)
//    .vertices(3, 2, 1, make_vertex_record(ogf::VERTEX64, {1, 2, 3}))
//    .end_chunk().end_chunk();
//   write_bytes(path, b.bytes());

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/little_endian.h"
#include "ogf/vertex_records.h"

class ChunkBuilder {
 public:
  ChunkBuilder& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ChunkBuilder& i8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
  ChunkBuilder& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  ChunkBuilder& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  ChunkBuilder& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  ChunkBuilder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ChunkBuilder& f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
  }
  ChunkBuilder& f32s(std::initializer_list<float> values) {
    for (float v : values) f32(v);
    return *this;
  }
  // n copies of one byte, for fields that are not interpreted.
  ChunkBuilder& fill(std::size_t n, std::uint8_t v = 0) {
    bytes_.insert(bytes_.end(), n, v);
    return *this;
  }
  ChunkBuilder& raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  ChunkBuilder& raw(const std::vector<std::uint8_t>& data) { return raw(data.data(), data.size()); }
  // The characters without a terminating zero.
  ChunkBuilder& text(std::string_view s) { return raw(s.data(), s.size()); }
  // A StringZ: the characters and one zero byte.
  ChunkBuilder& stringz(std::string_view s) { return text(s).u8(0); }

  // Opens a chunk; its size is filled in by the matching end_chunk().
  ChunkBuilder& begin_chunk(std::uint32_t id) {
    u32(id);
    open_.push_back(bytes_.size());
    return u32(0);
  }
  ChunkBuilder& end_chunk() {
    if (open_.empty()) throw std::logic_error("end_chunk without begin_chunk");
    std::size_t at = open_.back();
    open_.pop_back();
    patch_u32(at, static_cast<std::uint32_t>(bytes_.size() - at - 4));
    return *this;
  }
  // Like end_chunk(), but declares size in place of the real payload size
  // (for fixtures whose chunk header lies).
  ChunkBuilder& end_chunk_declaring(std::uint32_t size) {
    if (open_.empty()) throw std::logic_error("end_chunk without begin_chunk");
    std::size_t at = open_.back();
    open_.pop_back();
    patch_u32(at, size);
    return *this;
  }
  // A whole chunk with the given payload.
  ChunkBuilder& chunk(std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    return u32(id).u32(static_cast<std::uint32_t>(payload.size())).raw(payload);
  }
  ChunkBuilder& chunk(std::uint32_t id, const ChunkBuilder& payload) { return chunk(id, payload.bytes()); }
  // A chunk header that declares size, followed by payload (which may be
  // shorter or longer than declared).
  ChunkBuilder& chunk_declaring(std::uint32_t id, std::uint32_t size, const std::vector<std::uint8_t>& payload = {}) {
    return u32(id).u32(size).raw(payload);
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
    return begin_chunk(chunk_id).u32(vertex_type_id).u32(vertex_count).raw(records).end_chunk();
  }
  // An index chunk (4 in version 4, 8 in version 3): the count, then the indices.
  ChunkBuilder& indices(std::uint32_t chunk_id, const std::vector<std::uint16_t>& values) {
    begin_chunk(chunk_id).u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint16_t v : values) u16(v);
    return end_chunk();
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  void patch_u32(std::size_t at, std::uint32_t v) {
    if (at > bytes_.size() || bytes_.size() - at < 4) throw std::out_of_range("patch_u32 past the end");
    common::store_u32(bytes_.data() + at, v);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;  // offsets of the size fields of open chunks
};

// One vertex record of the given layout with its position, normal, texture
// coordinates and bone indices in place (as many bone indices as the layout
// has; the rest are ignored). Bytes that are not interpreted hold fill.
inline std::vector<std::uint8_t> make_vertex_record(const ogf::VertexLayout& layout, std::array<float, 3> position,
                                                    std::array<float, 3> normal = {},
                                                    std::array<float, 2> uv = {},
                                                    std::array<std::int32_t, 3> bones = {},
                                                    std::uint8_t fill = 0) {
  std::vector<std::uint8_t> record(layout.record_size, fill);
  auto put_f32 = [&](std::uint32_t at, float v) { common::store_f32(record.data() + at, v); };
  auto put_u16 = [&](std::uint32_t at, std::uint32_t v) {
    common::store_u16(record.data() + at, static_cast<std::uint16_t>(v));
  };
  for (int i = 0; i < 3; ++i) put_f32(layout.position_offset + 4 * i, position[i]);
  for (int i = 0; i < 3; ++i) put_f32(layout.normal_offset + 4 * i, normal[i]);
  put_f32(layout.uv_offset, uv[0]);
  put_f32(layout.uv_offset + 4, uv[1]);
  switch (layout.bone_kind) {
    case ogf::BoneIndexKind::SIGNED_I32: {
      auto v = static_cast<std::uint32_t>(bones[0]);
      put_u16(layout.bone_offset, v & 0xFFFF);
      put_u16(layout.bone_offset + 2, v >> 16);
      break;
    }
    case ogf::BoneIndexKind::U16_TRIPLE:
      put_u16(layout.bone_offset + 4, static_cast<std::uint32_t>(bones[2]));
      [[fallthrough]];
    case ogf::BoneIndexKind::U16_PAIR:
      put_u16(layout.bone_offset, static_cast<std::uint32_t>(bones[0]));
      put_u16(layout.bone_offset + 2, static_cast<std::uint32_t>(bones[1]));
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

// Writes bytes to path; returns false on failure.
inline bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
