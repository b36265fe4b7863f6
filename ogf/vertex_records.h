#pragma once
// The vertex block of a model: an 8-byte head (vertex type id, vertex count)
// followed by count records of the layout that the type id selects. The
// same type id can select different layouts in format versions 3 and 4.

#include <cstdint>

#include "common/little_endian.h"

namespace ogf {

inline constexpr std::uint32_t VERTEX_BLOCK_HEADER_SIZE = 8;

// How the dump prints a record's bone indices.
enum class BoneIndexKind : std::uint8_t {
  NONE,        // none printed (Vertex76, Vertex32)
  SIGNED_I32,  // one signed 32-bit bone index (Vertex60, Vertex36)
  U16_PAIR,    // two unsigned 16-bit bone indices (Vertex64)
  U16_TRIPLE,  // three unsigned 16-bit bone indices (Vertex70, Vertex72)
};

inline constexpr std::uint32_t MAX_LINKS = 4;

struct VertexLayout {
  const char* name;  // "Vertex60", ...
  std::uint32_t record_size;
  std::uint32_t position_offset;  // 3 x f32
  std::uint32_t normal_offset;    // 3 x f32
  std::uint32_t uv_offset;        // 2 x f32, u then v
  BoneIndexKind bone_kind;
  std::uint32_t bone_offset;  // the first bone index (i32, or u16 each)
  // The bones that move a vertex: 0 for a static record, 1 to 4 for a
  // skinned one, whose link_count - 1 weights (f32 each) start at
  // weight_offset; the last weight is what the others leave of 1.
  std::uint32_t link_count;
  std::uint32_t weight_offset;
  // The skinned records of version 4 hold a tangent and a binormal (3 x f32
  // each) right after the normal.
  bool has_tangent_frame = false;
};

inline constexpr std::uint32_t TANGENT_AFTER_NORMAL = 12;
inline constexpr std::uint32_t BINORMAL_AFTER_NORMAL = 24;

inline constexpr VertexLayout VERTEX60{"Vertex60", 60, 0, 12, 48, BoneIndexKind::SIGNED_I32, 56, 1, 0, true};
inline constexpr VertexLayout VERTEX64{"Vertex64", 64, 4, 16, 56, BoneIndexKind::U16_PAIR, 0, 2, 52, true};
// Three links in the packed record that the engine writes, and in the
// record with two bytes of padding after the indices.
inline constexpr VertexLayout VERTEX70{"Vertex70", 70, 6, 18, 62, BoneIndexKind::U16_TRIPLE, 0, 3, 54, true};
inline constexpr VertexLayout VERTEX72{"Vertex72", 72, 8, 20, 64, BoneIndexKind::U16_TRIPLE, 0, 3, 56, true};
// Kept as designed: the dump prints no bone indices for this record, though
// it holds four.
inline constexpr VertexLayout VERTEX76{"Vertex76", 76, 8, 20, 68, BoneIndexKind::NONE, 0, 4, 56, true};
inline constexpr VertexLayout VERTEX32{"Vertex32", 32, 0, 12, 24, BoneIndexKind::NONE, 0, 0, 0};
inline constexpr VertexLayout VERTEX36{"Vertex36", 36, 0, 12, 24, BoneIndexKind::SIGNED_I32, 32, 1, 0};

// The type ids of the skinned records: 1 to 4 links, and the engine's
// other name for each, n x 0x12071980.
inline constexpr std::uint32_t VERTEX_TYPE_1_LINK = 0x12071980;
inline constexpr std::uint32_t VERTEX_TYPE_2_LINKS = 0x240E3300;
inline constexpr std::uint32_t VERTEX_TYPE_3_LINKS = 0x481C6600;
inline constexpr std::uint32_t VERTEX_TYPE_4_LINKS = 0x5A237F80;
inline constexpr std::uint32_t VERTEX_TYPE_STATIC = 0x112;

// The layout that vertex_type_id selects in a file of format_version (3 or
// 4), or nullptr when it selects none. A 3-link block is read with the
// packed 70-byte record when its payload (declared_payload_size, the chunk
// size) holds exactly vertex_count of them, as the engine writes it, and
// with the padded 72-byte record otherwise.
inline const VertexLayout* find_vertex_layout(unsigned format_version, std::uint32_t vertex_type_id,
                                              std::uint32_t vertex_count, std::uint64_t declared_payload_size) {
  if (format_version == 4) {
    switch (vertex_type_id) {
      case 1: case VERTEX_TYPE_1_LINK: return &VERTEX60;
      case 2: case VERTEX_TYPE_2_LINKS: return &VERTEX64;
      case 3: case VERTEX_TYPE_3_LINKS: {
        const bool packed = vertex_count > 0 && declared_payload_size == VERTEX_BLOCK_HEADER_SIZE +
                                                                            std::uint64_t{vertex_count} * VERTEX70.record_size;
        return packed ? &VERTEX70 : &VERTEX72;
      }
      case 4: case VERTEX_TYPE_4_LINKS: return &VERTEX76;
      case VERTEX_TYPE_STATIC: return &VERTEX32;
      default: return nullptr;
    }
  }
  if (format_version == 3) {
    switch (vertex_type_id) {
      case 1: case VERTEX_TYPE_1_LINK: return &VERTEX36;
      case 2: case VERTEX_TYPE_2_LINKS: return &VERTEX64;
      default: return nullptr;
    }
  }
  return nullptr;
}

// The bones that move one vertex and their weights, in record order.
// Weights are as stored: they need not be positive or sum to 1 beyond what
// the last one makes up, and a bone may appear twice.
struct VertexLinks {
  std::uint32_t count = 0;
  std::int32_t bones[MAX_LINKS] = {};
  float weights[MAX_LINKS] = {};
};

// A view of one vertex record through its layout.
struct VertexView {
  const VertexLayout* layout;
  const std::uint8_t* record;
  float position(int axis) const { return common::load_f32(record + layout->position_offset + 4 * axis); }
  float normal(int axis) const { return common::load_f32(record + layout->normal_offset + 4 * axis); }
  // Only for a layout with a tangent frame.
  float tangent(int axis) const {
    return common::load_f32(record + layout->normal_offset + TANGENT_AFTER_NORMAL + 4 * axis);
  }
  float binormal(int axis) const {
    return common::load_f32(record + layout->normal_offset + BINORMAL_AFTER_NORMAL + 4 * axis);
  }
  float u() const { return common::load_f32(record + layout->uv_offset); }
  float v() const { return common::load_f32(record + layout->uv_offset + 4); }

  VertexLinks links() const {
    VertexLinks out;
    out.count = layout->link_count;
    if (out.count == 1) {
      out.bones[0] = common::load_i32(record + layout->bone_offset);
      out.weights[0] = 1;
      return out;
    }
    float rest = 1;
    for (std::uint32_t i = 0; i < out.count; ++i) {
      out.bones[i] = common::load_u16(record + layout->bone_offset + 2 * i);
      if (i + 1 < out.count) {
        out.weights[i] = common::load_f32(record + layout->weight_offset + 4 * i);
        rest -= out.weights[i];
      } else {
        out.weights[i] = rest;
      }
    }
    // Two links store the second bone's weight; the first gets the rest.
    if (out.count == 2) {
      out.weights[1] = out.weights[0];
      out.weights[0] = rest;
    }
    return out;
  }
};

}  // namespace ogf
