#pragma once
// The vertex block of a model: an 8-byte head (vertex type id, vertex count)
// followed by count records of the layout that the type id selects. The
// same type id can select different layouts in format versions 3 and 4.

#include <cstdint>

#include "common/little_endian.h"

namespace ogf {

inline constexpr std::uint32_t VERTEX_BLOCK_HEADER_SIZE = 8;

struct VertexBlockHeader {
  std::uint32_t vertex_type_id = 0;
  std::uint32_t vertex_count = 0;
};

enum class BoneIndexKind : std::uint8_t {
  NONE,        // no bone index is read (Vertex76, Vertex32)
  SIGNED_I32,  // one signed 32-bit bone index (Vertex60, Vertex36)
  U16_PAIR,    // two unsigned 16-bit bone indices (Vertex64)
  U16_TRIPLE,  // three unsigned 16-bit bone indices (Vertex72)
};

struct VertexLayout {
  const char* name;  // "Vertex60", ...
  std::uint32_t record_size;
  std::uint32_t position_offset;  // 3 x f32
  std::uint32_t normal_offset;    // 3 x f32
  std::uint32_t uv_offset;        // 2 x f32, u then v
  BoneIndexKind bone_kind;
  std::uint32_t bone_offset;
};

inline constexpr VertexLayout VERTEX60{"Vertex60", 60, 0, 12, 48, BoneIndexKind::SIGNED_I32, 56};
inline constexpr VertexLayout VERTEX64{"Vertex64", 64, 4, 16, 56, BoneIndexKind::U16_PAIR, 0};
inline constexpr VertexLayout VERTEX72{"Vertex72", 72, 8, 20, 64, BoneIndexKind::U16_TRIPLE, 0};
inline constexpr VertexLayout VERTEX76{"Vertex76", 76, 8, 20, 68, BoneIndexKind::NONE, 0};
inline constexpr VertexLayout VERTEX32{"Vertex32", 32, 0, 12, 24, BoneIndexKind::NONE, 0};
inline constexpr VertexLayout VERTEX36{"Vertex36", 36, 0, 12, 24, BoneIndexKind::SIGNED_I32, 32};

// The layout that vertex_type_id selects in a file of format_version (3 or
// 4), or nullptr when it selects none.
inline const VertexLayout* find_vertex_layout(unsigned format_version, std::uint32_t vertex_type_id) {
  if (format_version == 4) {
    switch (vertex_type_id) {
      case 1: case 0x12071980: return &VERTEX60;
      case 2: case 0x240E3300: return &VERTEX64;
      case 3: return &VERTEX72;
      case 4: return &VERTEX76;
      case 0x112: return &VERTEX32;
      default: return nullptr;
    }
  }
  if (format_version == 3) {
    switch (vertex_type_id) {
      case 1: case 0x12071980: return &VERTEX36;
      case 2: case 0x240E3300: return &VERTEX64;
      default: return nullptr;
    }
  }
  return nullptr;
}

// A view of one vertex record through its layout.
struct VertexView {
  const VertexLayout* layout;
  const std::uint8_t* record;
  float position(int axis) const { return common::load_f32(record + layout->position_offset + 4 * axis); }
  float normal(int axis) const { return common::load_f32(record + layout->normal_offset + 4 * axis); }
  float u() const { return common::load_f32(record + layout->uv_offset); }
  float v() const { return common::load_f32(record + layout->uv_offset + 4); }
};

}  // namespace ogf
