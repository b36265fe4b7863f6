#pragma once
// A compiled level in memory, as read from its folder: the shader list,
// the visuals with their geometry references, the sectors and portals,
// the lights and glows, and level.geom, whose buffers the visuals point
// into. Values are the files', in the engine's space: nothing mirrored,
// nothing repaired. level.geom's bytes are held once and its vertices are
// decoded where they are used (vertex_format.h), so that a large level
// costs its file and no copy of it.
//
// A visual is kept in the model's terms (a type, a shader entry, a
// geometry reference or a sliding window, children, a tree's transform,
// billboards), so that the model's own types can take it over.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "level/level_format.h"
#include "level/vertex_format.h"

namespace level {

// ---- level.geom and level.geomx (section 4) ----

struct VertexBuffer {
  std::optional<VertexFormat> format;  // none: its declaration names an element that is not read
  std::uint32_t vertex_count = 0;
  std::span<const std::uint8_t> vertices;  // vertex_count records of format->stride bytes
  const std::uint8_t* vertex(std::size_t i) const { return vertices.data() + i * format->stride; }
};

struct IndexBuffer {
  std::uint32_t index_count = 0;
  std::span<const std::uint8_t> indices;  // u16, little-endian
  std::uint16_t index(std::size_t i) const { return common::load_u16(indices.data() + 2 * i); }
};

// One window of a progressive mesh: `triangles` triangles from `offset`
// (in indices, after the container's index base). Window 0 is the full
// detail.
struct SlidingWindow {
  std::uint32_t offset = 0;
  std::uint16_t triangles = 0;
  std::uint16_t vertices = 0;
};
using SlidingWindows = std::vector<SlidingWindow>;

struct GeometryFile {
  GeometryFile() = default;
  GeometryFile(GeometryFile&&) = default;
  GeometryFile& operator=(GeometryFile&&) = default;
  GeometryFile(const GeometryFile&) = delete;  // the buffers point into bytes
  GeometryFile& operator=(const GeometryFile&) = delete;

  std::vector<std::uint8_t> bytes;
  // The counts the chunks declare; the buffers read may be fewer, where
  // the chunk is cut or a declaration could not be stepped over.
  std::uint32_t declared_vertex_buffers = 0;
  std::uint32_t declared_index_buffers = 0;
  std::vector<VertexBuffer> vertex_buffers;
  std::vector<IndexBuffer> index_buffers;
  std::vector<SlidingWindows> swis;  // chunk 11 of level.geom
};

// ---- the shader list (section 3) ----

struct ShaderEntry {
  std::string text;           // as the level writes it (Windows-1251)
  std::string engine_shader;  // before the first '/'
  std::vector<std::string> textures;  // after it, split at ','
  bool usable = false;        // not empty, and has its '/'
  // The engine's test: three textures or more, the third starting with
  // "lmap" (section 3.3).
  bool light_mapped() const;
};

// An entry of the list as the engine splits it: at the first '/', then
// the textures at each ','.
ShaderEntry parse_shader_entry(std::string text);

// ---- visuals (sections 5 to 8) ----

// OGF_GCONTAINER: a run of a vertex buffer and a run of an index buffer.
struct GeometryContainer {
  std::uint32_t vertex_buffer = 0;
  std::uint32_t vertex_base = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t index_buffer = 0;
  std::uint32_t index_base = 0;
  std::uint32_t index_count = 0;
  bool operator==(const GeometryContainer&) const = default;
};

// The triangles a visual draws at full detail (section 6): triangle k has
// the corners vertex_base + IB[first_index + 3k + c] of the vertex buffer.
// For a progressive visual, window 0 of its sliding window.
struct DrawnTriangles {
  std::uint32_t vertex_buffer = 0;
  std::uint32_t vertex_base = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t index_buffer = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;  // a multiple of 3
  std::uint16_t largest_index = 0;
  bool operator==(const DrawnTriangles& o) const {
    return vertex_buffer == o.vertex_buffer && vertex_base == o.vertex_base && vertex_count == o.vertex_count &&
           index_buffer == o.index_buffer && first_index == o.first_index && index_count == o.index_count;
  }
};

// OGF_TREEDEF2: the tree's matrix (rows i, j, k, c, for row vectors) and
// its colour constants (rgb, hemi, sun), as the file holds them.
struct TreeDefinition {
  std::array<float, 16> xform{};
  std::array<float, 5> colour_scale{};
  std::array<float, 5> colour_bias{};
};

// A corner of an LOD billboard, in world space.
struct LodCorner {
  std::array<float, 3> position{};
  std::array<float, 2> uv{};
  std::uint32_t rgb_hemi = 0;  // D3DCOLOR-style: bytes b, g, r, hemi
  std::uint8_t sun = 0;
};
using LodFacet = std::array<LodCorner, LOD_FACET_CORNERS>;
using LodBillboards = std::array<LodFacet, LOD_FACETS>;

// OGF_TEXTURE: a visual's own texture list and engine shader, in place of
// its shader entry.
struct OwnTexture {
  std::string textures;
  std::string engine_shader;
};

struct Visual {
  std::uint8_t type = 0;
  std::uint16_t shader = 0;  // shader-list entry; 0 for none
  std::array<float, 6> box{};     // min, max
  std::array<float, 4> sphere{};  // centre, radius
  std::optional<OwnTexture> own_texture;
  std::optional<GeometryContainer> geometry;
  std::optional<GeometryContainer> fast_path;  // into level.geomx
  SlidingWindows windows;                      // OGF_SWIDATA
  SlidingWindows fast_windows;                 // the fast path's own
  std::optional<std::uint32_t> shared_windows;  // OGF_SWICONTAINER: an item of level.geom's SWIs
  std::vector<std::uint32_t> children;          // indices of earlier visuals
  std::optional<TreeDefinition> tree;
  std::unique_ptr<LodBillboards> billboards;
  // Read without an error: its node is written. A drawable visual has its
  // triangles, checked against level.geom.
  bool usable = false;
  std::optional<DrawnTriangles> drawn;

  bool is_tree() const { return type == MT_TREE_ST || type == MT_TREE_PM; }
  bool is_drawable() const {
    return type == MT_NORMAL || type == MT_PROGRESSIVE || type == MT_TREE_ST || type == MT_TREE_PM;
  }
  bool has_children() const { return type == MT_HIERRARHY || type == MT_LOD; }
};

// ---- sectors, portals, lights, glows (sections 9 to 11) ----

struct Sector {
  std::optional<std::uint32_t> root;  // none where it names no visual that can be used
  std::vector<std::uint16_t> portals;
};

struct Portal {
  std::uint16_t front = 0;
  std::uint16_t back = 0;
  std::vector<std::array<float, 3>> polygon;  // 3 to 6 corners
  bool usable = false;
};

struct Light {
  std::uint32_t control = 0;
  std::uint32_t type = 0;  // 3 the sun; any other a point light
  std::array<float, 4> diffuse{};
  std::array<float, 3> position{};
  std::array<float, 3> direction{};
  float range = 0;
  bool usable = false;
  bool is_sun() const { return type == LIGHT_DIRECTIONAL; }
};

struct Glow {
  std::array<float, 3> position{};
  float radius = 0;
  std::uint16_t shader = 0;
  bool usable = false;
};

struct Level {
  std::uint16_t version = 0;
  std::uint16_t quality = 0;
  std::vector<ShaderEntry> shaders;
  std::vector<Visual> visuals;
  std::vector<Sector> sectors;
  std::vector<Portal> portals;
  std::vector<Light> lights;
  std::vector<Glow> glows;
  GeometryFile geometry;  // level.geom
};

}  // namespace level
