#pragma once
// Builds a compiled level's files in memory (level, level.geom,
// level.geomx, level.cform, level.details, .dm), laid out as
// ../shared/level-facts.md describes them, on the chunk builder: the
// vertices packed as the level compiler packs them (section 4.3), visuals
// of every type with the chunks each needs, and anything a hostile variant
// wants (chunks left out, added or replaced by raw bytes).
//
//   LevelBuilder b;
//   const auto lit = b.shader("default/crete\\crete_roof1,lmap#1_1,lmap#1_2");
//   const auto vb = b.vertex_buffer(VertexKind::LIGHT_MAPPED, quad_vertices);
//   const auto ib = b.index_buffer({0, 1, 2, 0, 2, 3});
//   const auto wall = b.visual({.type = level::MT_NORMAL, .shader = lit, .geometry = {{vb, 0, 4, ib, 0, 6}}});
//   b.sector(wall);
//   level::LevelRead read = level::read_level(b.files());
//
// Shared by the tests and the benchmark's level generator.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "level/level.h"
#include "level/level_format.h"
#include "level/level_reader.h"
#include "ogf/chunk_ids.h"
#include "tests/support/chunk_builder.h"

namespace level_fixture {

// ---- packing, the inverse of the decoding of section 4.3 ----

// A direction component as a byte: floor((v + 1) * 127.5), within 0..255.
inline std::uint8_t packed_unit(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::floor((v + 1.0) * 127.5), 0.0, 255.0));
}
inline std::int16_t clamped_s16(double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); }

// A static texture coordinate: the integer part of u * 1024 and the
// fraction byte, so that (s + f / 255) / 1024 is u to within 1/(1024*510).
inline std::pair<std::int16_t, std::uint8_t> packed_static_uv(float u) {
  const double scaled = u * 1024.0;
  double whole = std::floor(scaled);
  double fraction = std::round((scaled - whole) * 255.0);
  if (fraction >= 255) whole += 1, fraction = 0;
  return {clamped_s16(whole), static_cast<std::uint8_t>(fraction)};
}

enum class VertexKind {
  LIGHT_MAPPED,   // r1_decl_lmap: POSITION, NORMAL, TANGENT, BINORMAL, TEXCOORD0 SHORT2, TEXCOORD1 SHORT2
  VERTEX_LIT,     // r1_decl_vert: POSITION, NORMAL, TANGENT, BINORMAL, COLOR0, TEXCOORD0 SHORT2
  TREE,           // mu_model_decl: POSITION, NORMAL, TANGENT, BINORMAL, TEXCOORD0 SHORT4
  POSITION_ONLY,  // x_decl_vert: POSITION (level.geomx)
};

// What a vertex holds before it is packed.
struct PlainVertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{0, 1, 0};
  std::uint8_t hemi = 255;
  std::array<float, 3> tangent{1, 0, 0};
  std::array<float, 3> binormal{0, 0, 1};
  std::array<float, 2> uv{};
  std::array<float, 2> lightmap_uv{};
  std::array<std::uint8_t, 3> colour{255, 255, 255};  // r, g, b
  std::uint8_t sun = 255;
  float wind = 0;
};

struct Element {
  std::uint16_t offset;
  std::uint8_t type;
  std::uint8_t usage;
  std::uint8_t usage_index;
  std::uint16_t stream = 0;
  std::uint8_t method = 0;
};

inline std::vector<Element> declaration_of(VertexKind kind) {
  using namespace level;
  const std::vector<Element> frame = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                      {12, DECLTYPE_D3DCOLOR, DECLUSAGE_NORMAL, 0},
                                      {16, DECLTYPE_D3DCOLOR, DECLUSAGE_TANGENT, 0},
                                      {20, DECLTYPE_D3DCOLOR, DECLUSAGE_BINORMAL, 0}};
  std::vector<Element> out = frame;
  switch (kind) {
    case VertexKind::LIGHT_MAPPED:
      out.push_back({24, DECLTYPE_SHORT2, DECLUSAGE_TEXCOORD, 0});
      out.push_back({28, DECLTYPE_SHORT2, DECLUSAGE_TEXCOORD, 1});
      break;
    case VertexKind::VERTEX_LIT:
      out.push_back({24, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0});
      out.push_back({28, DECLTYPE_SHORT2, DECLUSAGE_TEXCOORD, 0});
      break;
    case VertexKind::TREE:
      out.push_back({24, DECLTYPE_SHORT4, DECLUSAGE_TEXCOORD, 0});
      break;
    case VertexKind::POSITION_ONLY:
      out.resize(1);
      break;
  }
  return out;
}

inline void append_direction(ByteBuilder& out, const std::array<float, 3>& v, std::uint8_t w) {
  // D3DCOLOR: B, G, R, A in memory, so z, y, x, w.
  out.u8(packed_unit(v[2])).u8(packed_unit(v[1])).u8(packed_unit(v[0])).u8(w);
}

// One vertex record of the kind (32 bytes, or 12 for POSITION_ONLY).
inline void append_vertex(ByteBuilder& out, VertexKind kind, const PlainVertex& v) {
  out.f32(v.position[0]).f32(v.position[1]).f32(v.position[2]);
  if (kind == VertexKind::POSITION_ONLY) return;
  const auto [su, du] = packed_static_uv(v.uv[0]);
  const auto [sv, dv] = packed_static_uv(v.uv[1]);
  const bool tree = kind == VertexKind::TREE;
  append_direction(out, v.normal, v.hemi);
  append_direction(out, v.tangent, tree ? 0 : du);
  append_direction(out, v.binormal, tree ? 0 : dv);
  switch (kind) {
    case VertexKind::LIGHT_MAPPED:
      out.i16(su).i16(sv);
      out.i16(clamped_s16(std::round(v.lightmap_uv[0] * 32768.0)))
          .i16(clamped_s16(std::round(v.lightmap_uv[1] * 32768.0)));
      break;
    case VertexKind::VERTEX_LIT:
      out.u8(v.colour[2]).u8(v.colour[1]).u8(v.colour[0]).u8(v.sun);
      out.i16(su).i16(sv);
      break;
    case VertexKind::TREE:
      out.i16(clamped_s16(std::round(v.uv[0] * 2048.0)))
          .i16(clamped_s16(std::round(v.uv[1] * 2048.0)))
          .i16(clamped_s16(std::round(v.wind * 2048.0)))
          .i16(0);
      break;
    case VertexKind::POSITION_ONLY:
      break;
  }
}

// ---- visuals ----

// A visual and the chunks its type needs; every field left empty is left
// out of the file.
struct VisualSpec {
  std::uint8_t type = level::MT_NORMAL;
  std::uint16_t shader = 0;
  std::uint8_t version = level::OGF_VERSION;
  std::optional<level::GeometryContainer> geometry;
  std::optional<level::GeometryContainer> fast_path;
  level::SlidingWindows windows;       // OGF_SWIDATA
  level::SlidingWindows fast_windows;  // in the fast path
  std::optional<std::uint32_t> shared_windows;
  std::optional<std::vector<std::uint32_t>> children;
  std::optional<level::TreeDefinition> tree;
  std::optional<level::LodBillboards> billboards;
  std::optional<std::pair<std::string, std::string>> own_texture;  // texture list, engine shader
  // Chunks added after the others (id, payload), for hostile variants.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> extra_chunks;
  // When set, the sub-chunk's whole payload, in place of all the above.
  std::optional<std::vector<std::uint8_t>> raw;
};

inline void append_windows(ChunkBuilder& out, const level::SlidingWindows& windows) {
  out.fill(level::SWI_RESERVED_SIZE).u32(static_cast<std::uint32_t>(windows.size()));
  for (const level::SlidingWindow& w : windows) out.u32(w.offset).u16(w.triangles).u16(w.vertices);
}

inline void append_container(ChunkBuilder& out, const level::GeometryContainer& g) {
  out.u32(g.vertex_buffer).u32(g.vertex_base).u32(g.vertex_count).u32(g.index_buffer).u32(g.index_base).u32(g.index_count);
}

inline std::vector<std::uint8_t> visual_payload(const VisualSpec& v) {
  if (v.raw) return *v.raw;
  ChunkBuilder out;
  out.begin_chunk(ogf::OGF_HEADER).u8(v.version).u8(v.type).u16(v.shader).fill(40).end_chunk();
  if (v.own_texture) out.begin_chunk(ogf::OGF_TEXTURE).stringz(v.own_texture->first).stringz(v.own_texture->second).end_chunk();
  if (v.geometry) {
    out.begin_chunk(level::OGF_GCONTAINER);
    append_container(out, *v.geometry);
    out.end_chunk();
  }
  if (v.fast_path) {
    out.begin_chunk(level::OGF_FASTPATH).begin_chunk(level::OGF_GCONTAINER);
    append_container(out, *v.fast_path);
    out.end_chunk();
    if (!v.fast_windows.empty()) {
      out.begin_chunk(ogf::OGF_SWIDATA);
      append_windows(out, v.fast_windows);
      out.end_chunk();
    }
    out.end_chunk();
  }
  if (!v.windows.empty()) {
    out.begin_chunk(ogf::OGF_SWIDATA);
    append_windows(out, v.windows);
    out.end_chunk();
  }
  if (v.shared_windows) out.begin_chunk(level::OGF_SWICONTAINER).u32(*v.shared_windows).end_chunk();
  if (v.children) {
    out.begin_chunk(level::OGF_CHILDREN_L).u32(static_cast<std::uint32_t>(v.children->size()));
    for (std::uint32_t c : *v.children) out.u32(c);
    out.end_chunk();
  }
  if (v.tree) {
    out.begin_chunk(level::OGF_TREEDEF2);
    for (float f : v.tree->xform) out.f32(f);
    for (float f : v.tree->colour_scale) out.f32(f);
    for (float f : v.tree->colour_bias) out.f32(f);
    out.end_chunk();
  }
  if (v.billboards) {
    out.begin_chunk(level::OGF_LODDEF2);
    for (const level::LodFacet& facet : *v.billboards)
      for (const level::LodCorner& c : facet)
        out.f32(c.position[0]).f32(c.position[1]).f32(c.position[2]).f32(c.uv[0]).f32(c.uv[1]).u32(c.rgb_hemi).u8(c.sun).fill(3);
    out.end_chunk();
  }
  for (const auto& [id, payload] : v.extra_chunks) out.chunk(id, payload);
  return out.data();
}

// A tree's matrix for row vectors: a turn of `angle` radians about y,
// a uniform scale, and the tree's place (the rows i, j, k, c).
inline std::array<float, 16> tree_matrix(float angle, float scale, std::array<float, 3> at) {
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  return {c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, at[0], at[1], at[2], 1};
}

// An LOD's billboards: 8 facets, each a square of side `size` about
// `centre`, turned about y by f * 45 degrees, its corners in the cyclic
// order the engine keeps.
inline level::LodBillboards billboards_around(std::array<float, 3> centre, float size) {
  level::LodBillboards out{};
  for (std::size_t f = 0; f < level::LOD_FACETS; ++f) {
    const double a = static_cast<double>(f) * 3.14159265358979 / 4;
    const float dx = static_cast<float>(std::cos(a) * size / 2), dz = static_cast<float>(std::sin(a) * size / 2);
    const float h = size / 2;
    const std::array<std::array<float, 3>, 4> corners = {{{centre[0] - dx, centre[1] + h, centre[2] - dz},
                                                          {centre[0] + dx, centre[1] + h, centre[2] + dz},
                                                          {centre[0] + dx, centre[1] - h, centre[2] + dz},
                                                          {centre[0] - dx, centre[1] - h, centre[2] - dz}}};
    const std::array<std::array<float, 2>, 4> uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (std::size_t c = 0; c < 4; ++c) out[f][c] = level::LodCorner{corners[c], uvs[c], 0x80FFFFFFu, 200};
  }
  return out;
}

// ---- the files ----

class LevelBuilder {
 public:
  LevelBuilder() { shaders_.emplace_back(); }

  std::uint16_t version = level::LEVEL_VERSION;
  std::uint16_t quality = 1;

  std::uint16_t shader(std::string entry) {
    shaders_.push_back(std::move(entry));
    return static_cast<std::uint16_t>(shaders_.size() - 1);
  }

  // A vertex buffer of level.geom (or, with `fast`, of level.geomx).
  std::uint32_t vertex_buffer(VertexKind kind, const std::vector<PlainVertex>& vertices, bool fast = false) {
    ByteBuilder records;
    for (const PlainVertex& v : vertices) append_vertex(records, kind, v);
    return raw_vertex_buffer(declaration_of(kind), records.data(), static_cast<std::uint32_t>(vertices.size()), fast);
  }
  // A vertex buffer of any declaration and records.
  std::uint32_t raw_vertex_buffer(const std::vector<Element>& declaration, const std::vector<std::uint8_t>& records,
                                  std::uint32_t count, bool fast = false) {
    ChunkBuilder& out = fast ? fast_vertex_buffers_ : vertex_buffers_;
    for (const Element& e : declaration)
      out.u16(e.stream).u16(e.offset).u8(e.type).u8(e.method).u8(e.usage).u8(e.usage_index);
    out.u16(level::DECL_END_STREAM).u16(0).u8(level::DECLTYPE_UNUSED).u8(0).u8(0).u8(0);
    out.u32(count).bytes(records);
    return (fast ? fast_vertex_buffer_count_ : vertex_buffer_count_)++;
  }
  std::uint32_t index_buffer(const std::vector<std::uint16_t>& indices, bool fast = false) {
    ChunkBuilder& out = fast ? fast_index_buffers_ : index_buffers_;
    out.u32(static_cast<std::uint32_t>(indices.size()));
    for (std::uint16_t i : indices) out.u16(i);
    return (fast ? fast_index_buffer_count_ : index_buffer_count_)++;
  }
  // An item of level.geom's sliding windows (chunk 11).
  std::uint32_t swi(const level::SlidingWindows& windows) {
    append_windows(swis_, windows);
    return swi_count_++;
  }

  std::uint32_t visual(const VisualSpec& spec) {
    visuals_.push_back(visual_payload(spec));
    return static_cast<std::uint32_t>(visuals_.size() - 1);
  }
  std::uint32_t visual_count() const { return static_cast<std::uint32_t>(visuals_.size()); }

  void sector(std::optional<std::uint32_t> root, std::vector<std::uint16_t> portals = {}) {
    sectors_.push_back({root, std::move(portals)});
  }
  void portal(std::uint16_t front, std::uint16_t back, const std::vector<std::array<float, 3>>& polygon) {
    portals_.u16(front).u16(back);
    for (std::size_t c = 0; c < level::PORTAL_MAX_VERTICES; ++c)
      for (int i = 0; i < 3; ++i) portals_.f32(c < polygon.size() ? polygon[c][i] : 0.0f);
    portals_.u32(static_cast<std::uint32_t>(polygon.size()));
  }
  void light(std::uint32_t type, std::array<float, 4> diffuse, std::array<float, 3> position,
             std::array<float, 3> direction, float range) {
    lights_.u32(1).u32(type);
    for (float f : diffuse) lights_.f32(f);
    lights_.fill(32);  // specular and ambient
    for (float f : position) lights_.f32(f);
    for (float f : direction) lights_.f32(f);
    lights_.f32(range).fill(24);  // falloff, attenuation, theta, phi
  }
  void glow(std::array<float, 3> position, float radius, std::uint16_t shader) {
    glows_.f32(position[0]).f32(position[1]).f32(position[2]).f32(radius).u16(shader);
  }
  // Leaves a chunk of `level` out, or gives it other bytes.
  void replace_level_chunk(std::uint32_t id, std::optional<std::vector<std::uint8_t>> payload) {
    level_replacements_.emplace_back(id, std::move(payload));
  }

  std::vector<std::uint8_t> level_file() const {
    ChunkBuilder out;
    emit(out, level::FSL_HEADER, ChunkBuilder().u16(version).u16(quality).data());
    ChunkBuilder shaders;
    shaders.u32(static_cast<std::uint32_t>(shaders_.size()));
    for (const std::string& s : shaders_) shaders.stringz(s);
    emit(out, level::FSL_SHADERS, shaders.data());
    ChunkBuilder visuals;
    for (std::uint32_t i = 0; i < visuals_.size(); ++i) visuals.chunk(i, visuals_[i]);
    emit(out, level::FSL_VISUALS, visuals.data());
    emit(out, level::FSL_PORTALS, portals_.data(), true);
    emit(out, level::FSL_LIGHT_DYNAMIC, lights_.data(), true);
    emit(out, level::FSL_GLOWS, glows_.data(), true);
    ChunkBuilder sectors;
    for (std::uint32_t s = 0; s < sectors_.size(); ++s) {
      sectors.begin_chunk(s);
      if (!sectors_[s].second.empty()) {
        sectors.begin_chunk(level::FSP_PORTALS);
        for (std::uint16_t p : sectors_[s].second) sectors.u16(p);
        sectors.end_chunk();
      }
      if (sectors_[s].first) sectors.begin_chunk(level::FSP_ROOT).u32(*sectors_[s].first).end_chunk();
      sectors.end_chunk();
    }
    emit(out, level::FSL_SECTORS, sectors.data());
    return out.data();
  }
  std::vector<std::uint8_t> geom_file() const {
    return geometry_file(vertex_buffer_count_, vertex_buffers_, index_buffer_count_, index_buffers_, swi_count_, swis_);
  }
  std::vector<std::uint8_t> geomx_file() const {
    return geometry_file(fast_vertex_buffer_count_, fast_vertex_buffers_, fast_index_buffer_count_,
                         fast_index_buffers_, 0, ChunkBuilder());
  }
  level::LevelFiles files() const {
    level::LevelFiles f;
    f.level = level_file();
    f.geom = geom_file();
    f.geomx = geomx_file();
    return f;
  }

 private:
  // A chunk of `level`, or what replaces it; an optional one only where
  // it holds something.
  void emit(ChunkBuilder& out, std::uint32_t id, const std::vector<std::uint8_t>& payload,
            bool optional = false) const {
    for (const auto& [replaced, bytes] : level_replacements_)
      if (replaced == id) {
        if (bytes) out.chunk(id, *bytes);
        return;
      }
    if (!optional || !payload.empty()) out.chunk(id, payload);
  }
  static std::vector<std::uint8_t> geometry_file(std::uint32_t vb_count, const ChunkBuilder& vbs, std::uint32_t ib_count,
                                                 const ChunkBuilder& ibs, std::uint32_t swi_count,
                                                 const ChunkBuilder& swis) {
    ChunkBuilder out;
    out.begin_chunk(level::FSL_HEADER).u16(level::LEVEL_VERSION).u16(1).end_chunk();
    out.begin_chunk(level::FSL_VB).u32(vb_count).bytes(vbs.data()).end_chunk();
    out.begin_chunk(level::FSL_IB).u32(ib_count).bytes(ibs.data()).end_chunk();
    out.begin_chunk(level::FSL_SWIS).u32(swi_count).bytes(swis.data()).end_chunk();
    return out.data();
  }

  std::vector<std::string> shaders_;
  ChunkBuilder vertex_buffers_, index_buffers_, swis_, fast_vertex_buffers_, fast_index_buffers_;
  std::uint32_t vertex_buffer_count_ = 0, index_buffer_count_ = 0, swi_count_ = 0;
  std::uint32_t fast_vertex_buffer_count_ = 0, fast_index_buffer_count_ = 0;
  std::vector<std::vector<std::uint8_t>> visuals_;
  std::vector<std::pair<std::optional<std::uint32_t>, std::vector<std::uint16_t>>> sectors_;
  ChunkBuilder portals_, lights_, glows_;
  std::vector<std::pair<std::uint32_t, std::optional<std::vector<std::uint8_t>>>> level_replacements_;
};

// ---- level.cform, .dm and level.details ----

struct CollisionTriangleSpec {
  std::array<std::uint32_t, 3> corners;
  std::uint16_t material;
  std::uint16_t sector;
};

inline std::vector<std::uint8_t> cform_file(const std::vector<std::array<float, 3>>& vertices,
                                            const std::vector<CollisionTriangleSpec>& triangles,
                                            std::uint32_t version = level::CFORM_VERSION) {
  ByteBuilder out;
  out.u32(version).u32(static_cast<std::uint32_t>(vertices.size())).u32(static_cast<std::uint32_t>(triangles.size()));
  out.fill(24);  // the box
  for (const auto& v : vertices) out.f32(v[0]).f32(v[1]).f32(v[2]);
  for (const CollisionTriangleSpec& t : triangles)
    out.u32(t.corners[0]).u32(t.corners[1]).u32(t.corners[2]).u32(t.material | (std::uint32_t{t.sector} << 16));
  return out.data();
}

struct DetailModelSpec {
  std::string shader = "details\\blend";
  std::string texture = "detail\\grass";
  std::uint32_t flags = 0;
  float min_scale = 0.5f;
  float max_scale = 2.0f;
  std::vector<std::array<float, 5>> vertices;  // x, y, z, u, v
  std::vector<std::uint16_t> indices;
};

inline std::vector<std::uint8_t> detail_model_record(const DetailModelSpec& m) {
  ByteBuilder out;
  out.stringz(m.shader).stringz(m.texture).u32(m.flags).f32(m.min_scale).f32(m.max_scale);
  out.u32(static_cast<std::uint32_t>(m.vertices.size())).u32(static_cast<std::uint32_t>(m.indices.size()));
  for (const auto& v : m.vertices)
    for (float f : v) out.f32(f);
  for (std::uint16_t i : m.indices) out.u16(i);
  return out.data();
}

inline std::vector<std::uint8_t> details_file(const std::vector<DetailModelSpec>& models, std::int32_t offset_x,
                                              std::int32_t offset_z, std::uint32_t size_x, std::uint32_t size_z,
                                              const std::vector<std::uint8_t>& slots,
                                              std::uint32_t version = level::DETAILS_VERSION) {
  ChunkBuilder out;
  out.begin_chunk(level::DETAILS_HEADER)
      .u32(version)
      .u32(static_cast<std::uint32_t>(models.size()))
      .i32(offset_x)
      .i32(offset_z)
      .u32(size_x)
      .u32(size_z)
      .end_chunk();
  out.begin_chunk(level::DETAILS_MODELS);
  for (std::uint32_t m = 0; m < models.size(); ++m) out.chunk(m, detail_model_record(models[m]));
  out.end_chunk();
  out.chunk(level::DETAILS_SLOTS, slots);
  return out.data();
}

}  // namespace level_fixture
