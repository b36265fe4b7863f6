/*
 * Builds a glTF scene document from a loaded level. Planning comes first: it settles materials,
 * which tree matrices go into the vertices, and which vertex runs need light-map coordinates,
 * because a run is laid out once and then shared. Nodes follow group by group, while meshes,
 * accessors and textures are made on first use and found again in maps. Views take callbacks that
 * point into the level, collision and detail data, so these must stay unchanged for as long as the
 * document may call them. Positions are mirrored in x, and triangle corners are reversed to match.
 */
#include "levelgltf/level_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

#include "common/ascii_case.h"
#include "common/cp1251.h"
#include "common/little_endian.h"
#include "level/placement.h"

namespace levelgltf {

namespace {

using level::DrawnTriangles;
using level::Level;
using level::Visual;

// Stands for "no such number" in three places: a vertex run that is not baked, a shader entry
// whose material is not made yet, and a node without a parent in place_tree.
constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
// A tree matrix whose rows are square to one another within this share of
// their lengths is a rotation and scale, which a glTF node can hold.
constexpr double SQUARE_TOLERANCE = 1e-4;
// Pieces are handed to the sink in blocks of about this size.
constexpr std::size_t BLOCK_BYTES = 1 << 16;

using Vec3 = std::array<double, 3>;

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 to_vec3(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// A unit direction in glTF's space from one of the engine's: mirrored in
// x; a direction of no length faces up.
std::array<float, 3> mirrored_unit(const Vec3& v) {
  // (3, 0, 4) has length 5 and becomes (-0.6, 0, 0.8). The test is written as !(l > 0) so that a
  // NaN length also takes the upward default, for a NaN must not reach a NORMAL accessor.
  const double l = length(v);
  if (!(l > 0) || !std::isfinite(l)) return {0, 1, 0};
  return {static_cast<float>(-v[0] / l), static_cast<float>(v[1] / l), static_cast<float>(v[2] / l)};
}

std::string utf8(std::string_view cp1251) { return common::cp1251_to_utf8(cp1251); }

Json floats(std::initializer_list<float> values) {
  Json out = Json::array();
  for (float v : values) out.push_back(static_cast<double>(v));
  return out;
}
template <std::size_t N>
Json floats(const std::array<float, N>& values) {
  Json out = Json::array();
  for (float v : values) out.push_back(static_cast<double>(v));
  return out;
}

// The box of the positions an accessor holds: its min and max.
struct Bounds {
  // The box starts inside out, so that the first position sets both ends. Without any position it
  // stays inside out, and fields() would then give a min above the max.
  std::array<float, 3> low = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::max()};
  std::array<float, 3> high = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::lowest()};
  void add(const std::array<float, 3>& p) {
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
  }
  // glTF requires min and max on a POSITION accessor, which is why each of them is given these
  // fields.
  Json fields() const { return {{"min", floats(low)}, {"max", floats(high)}}; }
};

// Gathers bytes into blocks for a sink.
class BlockWriter {
 public:
  // The extra 256 bytes leave room for what is added between two calls of step(): a visual's
  // vertex is at most 60 bytes, so a block just under the limit can take one more without growing.
  // The sink is held by reference and must outlive the writer.
  explicit BlockWriter(const ByteSink& out) : out_(out) { block_.reserve(BLOCK_BYTES + 256); }
  void f32(float v) {
    std::uint8_t bytes[4];
    common::store_f32(bytes, v);
    block_.insert(block_.end(), bytes, bytes + 4);
  }
  void u16(std::uint16_t v) {
    std::uint8_t bytes[2];
    common::store_u16(bytes, v);
    block_.insert(block_.end(), bytes, bytes + 2);
  }
  void u32(std::uint32_t v) {
    std::uint8_t bytes[4];
    common::store_u32(bytes, v);
    block_.insert(block_.end(), bytes, bytes + 4);
  }
  // Hands on a full block; false when the sink refuses.
  bool step() { return block_.size() < BLOCK_BYTES || flush(); }
  // Nothing flushes on destruction, so each callback has to end with this call, or its last bytes
  // are lost. An empty block is not handed on, and the block is cleared even when the sink
  // refuses.
  bool flush() {
    const bool ok = block_.empty() || out_(block_.data(), block_.size());
    block_.clear();
    return ok;
  }

 private:
  const ByteSink& out_;
  std::vector<std::uint8_t> block_;
};

// The attributes a run of vertices is written with, interleaved in one
// view, in this order.
struct VertexLayout {
  bool normal = false;
  bool uv = false;
  bool lightmap_uv = false;
  bool colour = false;
  bool hemi = false;
  bool sun = false;
  // The position is always there. With normal, uv, colour, hemi and sun this is 12 + 12 + 8 + 12 +
  // 4 + 4 = 52. A new attribute has to be added here, in range_attributes and in write_vertices,
  // at the same place in the order.
  std::uint32_t stride() const {
    return 12 + (normal ? 12 : 0) + (uv ? 8 : 0) + (lightmap_uv ? 8 : 0) + (colour ? 12 : 0) + (hemi ? 4 : 0) +
           (sun ? 4 : 0);
  }
};

// A tree's matrix applied to its vertices, for a matrix that a node
// cannot hold: rows i, j, k, c for row vectors, and, for the normals, the
// cofactors (det * inverse transposed) of the 3 x 3 part.
struct Bake {
  Vec3 i, j, k, c;
  Vec3 ni, nj, nk;
};

// The fourth number of each row is left out. Cofactors keep normals square to a stretched surface:
// with rows (2,0,0), (0,1,0), (0,0,1) the normal (1,1,0) becomes (1,2,0), while the edge (1,-1,0)
// becomes (2,-1,0), and their dot product is 0. No division takes place, so a matrix without an
// inverse needs no special case.
Bake bake_of(const std::array<float, 16>& x) {
  Bake b;
  b.i = {x[0], x[1], x[2]};
  b.j = {x[4], x[5], x[6]};
  b.k = {x[8], x[9], x[10]};
  b.c = {x[12], x[13], x[14]};
  b.ni = cross(b.j, b.k);
  b.nj = cross(b.k, b.i);
  b.nk = cross(b.i, b.j);
  return b;
}

// The row vector p times the matrix with rows a, b and c, without a translation, which normals
// must not get.
Vec3 combine(const Vec3& a, const Vec3& b, const Vec3& c, const std::array<float, 3>& p) {
  return {p[0] * a[0] + p[1] * b[0] + p[2] * c[0], p[0] * a[1] + p[1] * b[1] + p[2] * c[1],
          p[0] * a[2] + p[1] * b[2] + p[2] * c[2]};
}

// The mirror comes last, after the matrix and its translation: with unit rows and c = (10, 0, 0),
// the point (1, 2, 3) becomes (-11, 2, 3). Mirroring first would move the tree to the wrong side.
// The bounds and the written vertices both come from here, so they agree to the bit.
std::array<float, 3> glTF_position(const std::array<float, 3>& p, const Bake* bake) {
  if (bake == nullptr) return {-p[0], p[1], p[2]};
  const Vec3 w = combine(bake->i, bake->j, bake->k, p);
  return {static_cast<float>(-(w[0] + bake->c[0])), static_cast<float>(w[1] + bake->c[1]),
          static_cast<float>(w[2] + bake->c[2])};
}

// The cofactors also scale the vector, and mirrored_unit takes that scale out again.
std::array<float, 3> glTF_normal(const std::array<float, 3>& n, const Bake* bake) {
  if (bake == nullptr) return mirrored_unit(to_vec3(n));
  return mirrored_unit(combine(bake->ni, bake->nj, bake->nk, n));
}

bool is_rotation_and_scale(const std::array<float, 16>& x) {
  const Vec3 rows[3] = {{x[0], x[1], x[2]}, {x[4], x[5], x[6]}, {x[8], x[9], x[10]}};
  for (int a = 0; a < 3; ++a) {
    // A row of no length has no direction to compare, and a NaN fails this test too. Rows of
    // different lengths pass, since a node can scale each axis by itself. The limit below grows
    // with both lengths: (2,0,0) and (0.1,1,0) have the dot product 0.2 against a limit of about
    // 0.0002, so this shear is refused.
    if (!(length(rows[a]) > 0)) return false;
    for (int b = a + 1; b < 3; ++b)
      if (std::abs(dot(rows[a], rows[b])) > SQUARE_TOLERANCE * length(rows[a]) * length(rows[b])) return false;
  }
  return true;
}

// glTF's node matrix of an engine matrix (rows i, j, k, c for row
// vectors): [[S M3^T S, S c], [0, 1]] with S = diag(-1, 1, 1), column by
// column. Element (row r, column col) of M3^T is the engine's element
// (col, r), so the engine's memory order carries over with signs.
std::array<float, 16> node_matrix(const std::array<float, 16>& x) {
  // The vertices of an unbaked run are already mirrored, so the matrix has to undo that mirror,
  // apply the engine's matrix and mirror again. The signs cancel in x[0], while x[1], x[2], x[4],
  // x[8] and x[12] change theirs. The fourth number of the first three columns stays 0 from the
  // initialiser.
  static constexpr float S[3] = {-1, 1, 1};
  std::array<float, 16> m{};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) m[4 * col + row] = S[row] * S[col] * x[4 * col + row];
  for (int row = 0; row < 3; ++row) m[12 + row] = S[row] * x[12 + row];
  m[15] = 1;
  return m;
}

// `baked` is a visual's number, or NONE for vertices left as they are. Unbaked runs are thus
// shared by many visuals, while a baked run belongs to the one whose matrix is in it.
struct RangeKey {
  std::uint32_t vertex_buffer, vertex_base, vertex_count, baked;
  bool operator<(const RangeKey& o) const {
    return std::tie(vertex_buffer, vertex_base, vertex_count, baked) <
           std::tie(o.vertex_buffer, o.vertex_base, o.vertex_count, o.baked);
  }
};

// The material is part of the key because a glTF primitive names its material: the same triangles
// under two materials make two meshes, which still share one run of vertices. The comparison must
// cover every field, or two different meshes would be taken for the same.
struct MeshKey {
  std::uint32_t vertex_buffer, vertex_base, vertex_count, index_buffer, first_index, index_count;
  std::int64_t material;  // -1: none
  std::uint32_t baked;
  bool operator<(const MeshKey& o) const {
    return std::tie(vertex_buffer, vertex_base, vertex_count, index_buffer, first_index, index_count, material,
                    baked) < std::tie(o.vertex_buffer, o.vertex_base, o.vertex_count, o.index_buffer, o.first_index,
                                      o.index_count, o.material, o.baked);
  }
};

struct RangeAccessors {
  Json attributes;  // name -> accessor
};

// What the scene decides for each drawable visual before it writes one.
struct VisualPlan {
  bool drawn = false;  // it has a mesh
  std::optional<std::uint32_t> material;
  bool baked = false;
};

class LevelScene {
 public:
  // Keeps references to the level and the options, so both must outlive this object. Placing the
  // visuals happens here and may already add diagnostics.
  LevelScene(const Level& level, const SceneOptions& options, std::vector<level::Diagnostic>& diagnostics,
             std::string generator)
      : level_(level),
        options_(options),
        reporter_(diagnostics, level::LEVEL_FILE),
        document_(std::move(generator)),
        placement_(level::place_visuals(level, reporter_)) {}

  SceneDocument build() {
    // Must run before a mesh is made, since visual_node and mesh_of read plans_, and
    // range_attributes reads light_mapped_ranges_.
    plan_visuals();
    for (std::uint32_t s = 0; s < level_.sectors.size(); ++s) {
      SceneNode sector;
      sector.name = "sector_" + std::to_string(s);
      sector.extras = json_text({{"portals", level_.sectors[s].portals}});
      const std::uint32_t node = document_.add_node(std::move(sector));
      if (placement_.sector_roots[s]) {
        // The subtree is placed first and the sector's node looked up afterwards, so no reference
        // into the document is held while nodes are being added. A sector without a root still
        // gets its node, which keeps its portals.
        const std::uint32_t root = place_tree(*placement_.sector_roots[s]);
        document_.node(node).children.push_back(root);
      }
      document_.add_root(node);
    }
    if (!placement_.unsectored.empty()) {
      std::vector<std::uint32_t> children;
      for (std::uint32_t v : placement_.unsectored) children.push_back(place_tree(v));
      add_group("unsectored", std::move(children));
    }
    add_portals();
    add_glows();
    add_lights();
    if (options_.lods) add_lods();
    if (options_.collision != nullptr) add_collision(*options_.collision);
    if (options_.details != nullptr) add_details(*options_.details);
    document_.set_scene_extras({{"level_version", level_.version}, {"quality", level_.quality}});
    // Moves the document out of the object, so build() can run only once.
    return std::move(document_);
  }

 private:
  void add_group(const char* name, std::vector<std::uint32_t> children) {
    SceneNode group;
    group.name = name;
    group.children = std::move(children);
    document_.add_root(document_.add_node(std::move(group)));
  }

  // ---- materials ----

  std::optional<std::uint32_t> texture_of(const std::string& texture_cp1251) {
    if (!options_.textures) return std::nullopt;
    // The cache is keyed by the engine's form of the name, so "Wood.TGA" and "wood" share one
    // texture.
    const std::string name = engine_texture_name(texture_cp1251);
    const auto found = textures_.find(name);
    if (found != textures_.end()) return found->second;
    std::optional<std::uint32_t> texture;
    if (std::optional<std::vector<std::uint8_t>> png = options_.textures(name))
      texture = document_.add_texture(utf8(name), std::move(*png));
    // A texture that was not found is stored as well, so that it is asked for just once.
    textures_.emplace(name, texture);
    return texture;
  }

  // A material named `name`, with the model export's extras keys.
  std::uint32_t add_material(const std::string& name, const std::string& engine_shader,
                             const std::vector<std::string>& textures) {
    // The first texture alone becomes the base colour. The full list of names goes into the
    // extras, so nothing is lost when a texture has no picture or when there are several.
    Json pbr = Json::object();
    if (!textures.empty())
      if (const std::optional<std::uint32_t> texture = texture_of(textures.front()))
        pbr["baseColorTexture"] = {{"index", *texture}};
    // glTF takes a missing metallicFactor as 1, which would show the surface as bare metal.
    pbr["metallicFactor"] = 0;
    pbr["roughnessFactor"] = 1;
    Json names = Json::array();
    for (const std::string& t : textures) names.push_back(utf8(t));
    Json extras = {{"shader", utf8(engine_shader)}};
    extras["texture"] = textures.empty() ? std::string() : utf8(textures.front());
    extras["textures"] = std::move(names);
    return document_.add_material({{"name", utf8(name)}, {"pbrMetallicRoughness", std::move(pbr)},
                                   {"extras", std::move(extras)}});
  }

  std::optional<std::uint32_t> entry_material(std::uint32_t entry) {
    // Entry 0 gives no material, just like a number out of range or an entry that is not usable;
    // the mesh is then written without one.
    if (entry == 0 || entry >= level_.shaders.size() || !level_.shaders[entry].usable) return std::nullopt;
    if (entry_materials_.empty()) entry_materials_.assign(level_.shaders.size(), NONE);
    // Made on first use, so an entry that nothing refers to adds no material to the document.
    if (entry_materials_[entry] == NONE) {
      const level::ShaderEntry& shader = level_.shaders[entry];
      entry_materials_[entry] = add_material(shader.text, shader.engine_shader, shader.textures);
    }
    return entry_materials_[entry];
  }

  // A material by its text ("SHADER/TEXTURES"), for what names its own.
  std::uint32_t named_material(const std::string& engine_shader, const std::string& textures) {
    // This cache is apart from the one for shader entries: the same text reached both ways makes
    // two materials.
    const std::string text = engine_shader + "/" + textures;
    const auto found = named_materials_.find(text);
    if (found != named_materials_.end()) return found->second;
    const level::ShaderEntry entry = level::parse_shader_entry(text);
    const std::uint32_t material = add_material(text, entry.engine_shader, entry.textures);
    named_materials_.emplace(text, material);
    return material;
  }

  std::optional<std::uint32_t> visual_material(const Visual& visual, bool* light_mapped) {
    // A texture of the visual's own goes before its shader number, which is then not looked at.
    // Both ways set light_mapped, so the caller gets an answer even when there is no material.
    if (visual.own_texture) {
      *light_mapped =
          level::parse_shader_entry(visual.own_texture->engine_shader + "/" + visual.own_texture->textures)
              .light_mapped();
      return named_material(visual.own_texture->engine_shader, visual.own_texture->textures);
    }
    *light_mapped = visual.shader < level_.shaders.size() && level_.shaders[visual.shader].light_mapped();
    return entry_material(visual.shader);
  }

  // ---- meshes of visuals ----

  static RangeKey range_key(const DrawnTriangles& d, bool baked, std::uint32_t visual) {
    // plan_visuals and mesh_of both build their keys here. They have to agree, or the light-map
    // mark set in planning would not be found when the run is laid out.
    return RangeKey{d.vertex_buffer, d.vertex_base, d.vertex_count, baked ? visual : NONE};
  }

  // Materials, matrices and the attributes each run of vertices needs, in
  // visual order, before anything is laid out.
  void plan_visuals() {
    plans_.resize(level_.visuals.size());
    for (std::uint32_t v = 0; v < level_.visuals.size(); ++v) {
      const Visual& visual = level_.visuals[v];
      // A visual passed over here keeps an empty plan. If it is placed, visual_node still gives it
      // a node, only without a mesh.
      if (!placement_.placed[v] || !visual.drawn || visual.drawn->index_count == 0) continue;
      VisualPlan& plan = plans_[v];
      if (visual.tree && !is_rotation_and_scale(visual.tree->xform)) {
        const level::Reporter r = reporter_.about(level::Subject::VISUAL, v);
        // Tested before baking is chosen: a position that is not finite could not be written into
        // the bounds or the buffer. The tree then keeps its node and loses its mesh.
        if (!transforms_within_range(*visual.drawn, visual.tree->xform)) {
          r.report(level::Fault::TREE_MATRIX_OVERFLOWS);
          continue;
        }
        plan.baked = true;
        r.report(level::Fault::TREE_MATRIX_NOT_TRS);
      }
      plan.drawn = true;
      bool light_mapped = false;
      plan.material = visual_material(visual, &light_mapped);
      // One light-mapped visual is enough to mark the run, and the others that share it then carry
      // the second coordinates as well. The mark would come too late after the run is laid out, so
      // all visuals are planned first.
      if (light_mapped) light_mapped_ranges_[range_key(*visual.drawn, plan.baked, v)] = true;
    }
  }

  // Every vertex of the range, put where the matrix puts it, stays within
  // a float's range.
  bool transforms_within_range(const DrawnTriangles& d, const std::array<float, 16>& xform) const {
    // Decodes positions alone and ends at the first coordinate that is not finite. It uses the
    // same glTF_position as the writer, so what passes here is what will be written.
    const level::VertexBuffer& vb = level_.geometry.vertex_buffers[d.vertex_buffer];
    const Bake bake = bake_of(xform);
    for (std::uint32_t k = 0; k < d.vertex_count; ++k)
      for (float c : glTF_position(level::decode_position(*vb.format, vb.vertex(std::size_t{d.vertex_base} + k)), &bake))
        if (!std::isfinite(c)) return false;
    return true;
  }

  VertexLayout layout_of(const level::VertexFormat& format, bool light_mapped) const {
    VertexLayout layout;
    layout.normal = format.normal.has_value();
    layout.uv = format.uv.has_value();
    // The light-map coordinates are left out when no visual planned on this run is light-mapped,
    // which saves 8 bytes a vertex.
    layout.lightmap_uv = format.lightmap_uv.has_value() && light_mapped;
    layout.colour = format.has_vertex_colour();
    layout.sun = format.has_vertex_colour();
    // NORMAL.w is the hemisphere term of a surface lit by its vertices
    // (vertex colours, trees); light-mapped ones take it from their pages.
    layout.hemi = format.has_hemi() && !format.lightmap_uv;
    return layout;
  }

  const Json& range_attributes(const RangeKey& key) {
    const auto found = ranges_.find(key);
    if (found != ranges_.end()) return found->second.attributes;
    const level::VertexBuffer& vb = level_.geometry.vertex_buffers[key.vertex_buffer];
    const level::VertexFormat& format = *vb.format;
    const bool light_mapped = light_mapped_ranges_.count(key) > 0;
    const VertexLayout layout = layout_of(format, light_mapped);
    std::optional<Bake> bake;
    if (key.baked != NONE) bake = bake_of(level_.visuals[key.baked].tree->xform);
    const Bake* bake_ptr = bake ? &*bake : nullptr;

    Bounds bounds;
    // A first pass over the run for its bounds, since the accessor needs them now, while the bytes
    // are written by the callback.
    for (std::uint32_t k = 0; k < key.vertex_count; ++k) {
      const std::array<float, 3> p =
          glTF_position(level::decode_position(format, vb.vertex(std::size_t{key.vertex_base} + k)), bake_ptr);
      bounds.add(p);
    }
    const std::uint32_t stride = layout.stride();
    // The product is made in 64 bits, as stride times count can exceed 32. The callback holds the
    // bake by value because the local one ends with this method, and the vertex buffer by pointer
    // into the level.
    const std::uint32_t view = document_.add_view(
        std::uint64_t{stride} * key.vertex_count, stride, TARGET_ARRAY_BUFFER,
        [vb_ptr = &vb, base = key.vertex_base, count = key.vertex_count, layout, bake](const ByteSink& out) {
          return write_vertices(out, *vb_ptr, base, count, layout, bake ? &*bake : nullptr);
        });
    Json attributes = Json::object();
    std::uint32_t offset = 0;
    // Offsets follow from the order of the calls: with a normal and a uv, POSITION is at 0, NORMAL
    // at 12 and TEXCOORD_0 at 24, for a stride of 32. The order has to be that of write_vertices.
    const auto add = [&](const char* name, const char* type, std::uint32_t size, Json fields = nullptr) {
      attributes[name] =
          document_.add_accessor(view, offset, COMPONENT_FLOAT, key.vertex_count, type, std::move(fields));
      offset += size;
    };
    add("POSITION", "VEC3", 12, bounds.fields());
    if (layout.normal) add("NORMAL", "VEC3", 12);
    if (layout.uv) add("TEXCOORD_0", "VEC2", 8);
    if (layout.lightmap_uv) add("TEXCOORD_1", "VEC2", 8);
    if (layout.colour) add("COLOR_0", "VEC3", 12);
    // glTF asks for a leading underscore on attributes that it does not define itself.
    if (layout.hemi) add("_HEMI", "SCALAR", 4);
    if (layout.sun) add("_SUN", "SCALAR", 4);
    // The returned reference stays valid while further runs are added, since a std::map does not
    // move its entries.
    return ranges_.emplace(key, RangeAccessors{std::move(attributes)}).first->second.attributes;
  }

  static bool write_vertices(const ByteSink& out, const level::VertexBuffer& vb, std::uint32_t base,
                             std::uint32_t count, const VertexLayout& layout, const Bake* bake) {
    // One Vertex serves the whole run. That works because each vertex has the same format, so the
    // same fields are overwritten every time.
    BlockWriter block(out);
    level::Vertex v;
    for (std::uint32_t k = 0; k < count; ++k) {
      level::decode_vertex(*vb.format, vb.vertex(std::size_t{base} + k), &v);
      for (float f : glTF_position(v.position, bake)) block.f32(f);
      if (layout.normal)
        for (float f : glTF_normal(v.normal, bake)) block.f32(f);
      if (layout.uv) block.f32(v.uv[0]), block.f32(v.uv[1]);
      if (layout.lightmap_uv) block.f32(v.lightmap_uv[0]), block.f32(v.lightmap_uv[1]);
      if (layout.colour) block.f32(v.colour[0]), block.f32(v.colour[1]), block.f32(v.colour[2]);
      if (layout.hemi) block.f32(v.hemi);
      if (layout.sun) block.f32(v.sun);
      if (!block.step()) return false;
    }
    return block.flush();
  }

  // The corners of each triangle reversed: (a, b, c) becomes (a, c, b).
  std::uint32_t triangle_indices(const level::IndexBuffer& ib, std::uint32_t first, std::uint32_t count,
                                 bool wide) {
    const std::uint32_t size = wide ? 4 : 2;
    const std::uint32_t view = document_.add_view(
        std::uint64_t{size} * count, 0, TARGET_ELEMENT_ARRAY_BUFFER,
        [ib_ptr = &ib, first, count, wide](const ByteSink& out) {
          BlockWriter block(out);
          // count must be a multiple of 3, since each round reads and writes three corners.
          // Mirroring turns a triangle's front to the back, and swapping its last two corners
          // turns it round again. The indices go out unchanged, so they count from the run's first
          // vertex, where the accessors begin.
          for (std::uint32_t t = 0; t < count; t += 3) {
            const std::size_t at = std::size_t{first} + t;
            for (std::size_t corner : {at, at + 2, at + 1}) {
              if (wide)
                block.u32(ib_ptr->index(corner));
              else
                block.u16(ib_ptr->index(corner));
            }
            if (!block.step()) return false;
          }
          return block.flush();
        });
    return document_.add_accessor(view, 0, wide ? COMPONENT_UNSIGNED_INT : COMPONENT_UNSIGNED_SHORT, count, "SCALAR");
  }

  // Only for a visual whose plan is drawn. Visuals with equal keys, such as many trees of one
  // model that differ in their node matrices, get the same mesh number.
  std::uint32_t mesh_of(std::uint32_t v) {
    const Visual& visual = level_.visuals[v];
    const VisualPlan& plan = plans_[v];
    const DrawnTriangles& d = *visual.drawn;
    // The material is held in 64 bits so that -1 cannot meet a real number of 32 bits.
    const MeshKey key{d.vertex_buffer, d.vertex_base, d.vertex_count, d.index_buffer, d.first_index, d.index_count,
                      plan.material ? std::int64_t{*plan.material} : -1, plan.baked ? v : NONE};
    const auto found = meshes_.find(key);
    if (found != meshes_.end()) return found->second;
    Json primitive = {{"attributes", range_attributes(range_key(d, plan.baked, v))}};
    // 65535 is a restart in 16-bit indices, which glTF forbids.
    primitive["indices"] = triangle_indices(level_.geometry.index_buffers[d.index_buffer], d.first_index,
                                            d.index_count, d.largest_index == 0xFFFF);
    if (plan.material) primitive["material"] = *plan.material;
    const std::uint32_t mesh = document_.add_mesh(
        {{"name", "mesh_" + std::to_string(document_.mesh_count())}, {"primitives", Json::array({primitive})}});
    meshes_.emplace(key, mesh);
    return mesh;
  }

  // ---- the nodes of the visuals ----

  std::uint32_t visual_node(std::uint32_t v) {
    // Adds the node without children; place_tree links it to its parent. The matrix test below is
    // the one plan_visuals made, so a tree whose matrix is in its vertices does not get it a
    // second time from the node.
    const Visual& visual = level_.visuals[v];
    SceneNode node;
    node.name = "visual_" + std::to_string(v);
    // Extras written directly: a forest has tens of thousands of them.
    node.extras = "{\"type\":";
    append_uint(node.extras, visual.type);
    if (plans_[v].drawn) node.mesh = mesh_of(v);
    if (visual.tree) {
      // A matrix that is no rotation and scale is in the vertices, or the
      // tree is left out.
      if (is_rotation_and_scale(visual.tree->xform)) node.matrix = node_matrix(visual.tree->xform);
      node.extras += ",\"c_scale\":";
      append_floats(node.extras, visual.tree->colour_scale.data(), visual.tree->colour_scale.size());
      node.extras += ",\"c_bias\":";
      append_floats(node.extras, visual.tree->colour_bias.data(), visual.tree->colour_bias.size());
    }
    node.extras += '}';
    return document_.add_node(std::move(node));
  }

  // The nodes of a visual and everything placed under it, depth first;
  // returns the first.
  std::uint32_t place_tree(std::uint32_t root) {
    struct Item {
      std::uint32_t visual;
      std::uint32_t parent_node;
    };
    // A stack of its own instead of recursion, so the depth of the hierarchy does not use up the
    // call stack. An item carries its parent's node, which exists by then because a parent is
    // handled before its children are pushed.
    std::vector<Item> stack{{root, NONE}};
    std::uint32_t root_node = NONE;
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      const std::uint32_t node = visual_node(item.visual);
      if (item.parent_node == NONE)
        root_node = node;
      else
        document_.node(item.parent_node).children.push_back(node);
      const std::vector<std::uint32_t>& children = placement_.children[item.visual];
      // Pushed from last to first, so that they come off in their own order: children 4, 7, 9 are
      // pushed as 9, 7, 4 and visited as 4, 7, 9.
      for (std::size_t i = children.size(); i-- > 0;) stack.push_back({children[i], node});
    }
    return root_node;
  }

  // ---- portals, glows, lights ----

  void add_portals() {
    std::vector<std::uint32_t> children;
    for (std::uint32_t p = 0; p < level_.portals.size(); ++p) {
      const level::Portal& portal = level_.portals[p];
      if (!portal.usable) continue;
      // Mirrored, and in the other turning, as triangles are.
      Json polygon = Json::array();
      for (std::size_t c = 0; c < portal.polygon.size(); ++c) {
        // The first corner stays first and the rest run backwards: four corners come out as 0, 3,
        // 2, 1. The result is one flat list of three numbers per corner, kept in the extras
        // because the node has no mesh.
        const std::array<float, 3>& corner = portal.polygon[c == 0 ? 0 : portal.polygon.size() - c];
        for (float f : {-corner[0], corner[1], corner[2]}) polygon.push_back(static_cast<double>(f));
      }
      SceneNode node;
      node.name = "portal_" + std::to_string(p);
      node.extras = json_text({{"front", portal.front}, {"back", portal.back}, {"polygon", std::move(polygon)}});
      children.push_back(document_.add_node(std::move(node)));
    }
    if (!children.empty()) add_group("portals", std::move(children));
  }

  void add_glows() {
    std::vector<std::uint32_t> children;
    // The name keeps the glow's number in the level, so glows that are passed over leave gaps in
    // the numbering.
    for (std::uint32_t g = 0; g < level_.glows.size(); ++g) {
      const level::Glow& glow = level_.glows[g];
      if (!glow.usable) continue;
      SceneNode node;
      node.name = "glow_" + std::to_string(g);
      node.translation = {-glow.position[0], glow.position[1], glow.position[2]};
      node.extras = json_text({{"radius", static_cast<double>(glow.radius)},
                               {"shader", utf8(level_.shaders[glow.shader].text)}});
      children.push_back(document_.add_node(std::move(node)));
    }
    if (!children.empty()) add_group("glows", std::move(children));
  }

  void add_lights() {
    std::vector<std::uint32_t> children;
    for (std::uint32_t l = 0; l < level_.lights.size(); ++l) {
      const level::Light& light = level_.lights[l];
      if (!light.usable) continue;
      // glTF's colour is at most 1 in each channel; the brightest channel
      // goes to the intensity.
      const float r = std::max(light.diffuse[0], 0.0f);
      const float g = std::max(light.diffuse[1], 0.0f);
      const float b = std::max(light.diffuse[2], 0.0f);
      const float intensity = std::max({r, g, b});
      const float scale = intensity > 0 ? 1 / intensity : 0;
      const std::string name = light.is_sun() ? std::string("sun") : "light_" + std::to_string(l);
      Json entry = {{"name", name},
                    {"type", light.is_sun() ? "directional" : "point"},
                    {"color", floats({r * scale, g * scale, b * scale})},
                    {"intensity", static_cast<double>(intensity)}};
      SceneNode node;
      node.name = name;
      Json extras = {{"type", light.type}, {"diffuse", floats(light.diffuse)}};
      if (light.is_sun()) {
        // The node's -Z axis along the light's direction, mirrored: the
        // shortest turn from (0, 0, -1) to d is (d.y, -d.x, 0, 1 - d.z),
        // normalised; d = (0, 0, 1) takes a half turn about y.
        const std::array<float, 3> d = mirrored_unit(to_vec3(light.direction));
        // For d = (1, 0, 0) this is (0, -1, 0, 1) before normalising, a quarter turn about y that
        // takes -Z to +X. For d = (0, 0, -1) it is (0, 0, 0, 2), which normalises to no turn at
        // all.
        std::array<double, 4> q = {d[1], -d[0], 0, 1.0 - d[2]};
        const double l2 = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[3] * q[3]);
        // Close to (0, 0, 1) every part goes to zero and there is nothing left to normalise, so
        // the half turn is set outright.
        if (l2 < 1e-9) {
          q = {0, 1, 0, 0};
        } else {
          for (double& c : q) c /= l2;
        }
        node.rotation = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                         static_cast<float>(q[3])};
        extras["direction"] = floats({-light.direction[0], light.direction[1], light.direction[2]});
      } else {
        node.translation = {-light.position[0], light.position[1], light.position[2]};
        // glTF wants a range above 0 and takes a missing one as unlimited, so others appear in the
        // extras only.
        if (light.range > 0) entry["range"] = static_cast<double>(light.range);
        extras["range"] = static_cast<double>(light.range);
      }
      node.light = document_.add_light(entry);
      node.extras = json_text(extras);
      children.push_back(document_.add_node(std::move(node)));
    }
    if (!children.empty()) add_group("lights", std::move(children));
  }

  // ---- LOD billboards ----

  // The facet's front: the average of its corners' turnings (the engine's
  // normal, which it negates to face the eye), in glTF's space.
  static std::array<float, 3> facet_front(const level::LodFacet& facet) {
    // Each corner's normal is brought to length 1 before it is added, so a corner with long edges
    // weighs no more than the others. A corner whose edges lie in one line is passed over; if all
    // do, the sum is zero and mirrored_unit gives up as the front.
    Vec3 sum = {0, 0, 0};
    for (std::size_t c = 0; c < level::LOD_FACET_CORNERS; ++c) {
      const Vec3 p0 = to_vec3(facet[c].position);
      // The index wraps round the facet: corner 3 is taken with corners 0 and 1.
      const Vec3 p1 = to_vec3(facet[(c + 1) % 4].position);
      const Vec3 p2 = to_vec3(facet[(c + 2) % 4].position);
      const Vec3 n = cross(minus(p1, p0), minus(p2, p1));
      const double l = length(n);
      if (l > 0)
        for (int i = 0; i < 3; ++i) sum[i] += n[i] / l;
    }
    return mirrored_unit(sum);
  }

  void add_lods() {
    std::vector<std::uint32_t> children;
    for (std::uint32_t v = 0; v < level_.visuals.size(); ++v) {
      const Visual& visual = level_.visuals[v];
      // Billboards go into a group of their own beside the visual's node, so they do not replace
      // what stands in the sectors.
      if (visual.type != level::MT_LOD || !placement_.placed[v] || !visual.billboards) continue;
      const level::LodBillboards* billboards = visual.billboards.get();
      constexpr std::uint32_t CORNERS = level::LOD_FACETS * level::LOD_FACET_CORNERS;
      // Position, normal, uv, colour, hemi and sun: 52 bytes. The add calls below and the writes
      // in the callback have to keep this order.
      constexpr std::uint32_t STRIDE = 12 + 12 + 8 + 12 + 4 + 4;
      Bounds bounds;
      for (const level::LodFacet& facet : *billboards)
        for (const level::LodCorner& corner : facet) {
          const std::array<float, 3> p = glTF_position(corner.position, nullptr);
          bounds.add(p);
        }
      const std::uint32_t view =
          document_.add_view(std::uint64_t{STRIDE} * CORNERS, STRIDE, TARGET_ARRAY_BUFFER, [billboards](const ByteSink& out) {
            BlockWriter block(out);
            for (const level::LodFacet& facet : *billboards) {
              // Worked out once for the facet and written to its four corners, which makes it
              // flat-shaded.
              const std::array<float, 3> front = facet_front(facet);
              for (const level::LodCorner& corner : facet) {
                for (float f : glTF_position(corner.position, nullptr)) block.f32(f);
                for (float f : front) block.f32(f);
                block.f32(corner.uv[0]), block.f32(corner.uv[1]);
                // D3DCOLOR-style: b, g, r, hemi from the low byte up.
                block.f32(static_cast<float>(((corner.rgb_hemi >> 16) & 0xFF) / 255.0));
                // With rgb_hemi 0x80FF4020, red is 0xFF and gives 1, green 0x40 gives about 0.25,
                // blue 0x20 about 0.13, and hemi 0x80 about 0.5. The sun is a byte of its own.
                block.f32(static_cast<float>(((corner.rgb_hemi >> 8) & 0xFF) / 255.0));
                block.f32(static_cast<float>((corner.rgb_hemi & 0xFF) / 255.0));
                block.f32(static_cast<float>((corner.rgb_hemi >> 24) / 255.0));
                block.f32(static_cast<float>(corner.sun / 255.0));
              }
            }
            // The corners are few and fixed in number, so they go out in one block without step().
            return block.flush();
          });
      Json attributes = Json::object();
      std::uint32_t offset = 0;
      const auto add = [&](const char* name, const char* type, std::uint32_t size, Json fields = nullptr) {
        attributes[name] = document_.add_accessor(view, offset, COMPONENT_FLOAT, CORNERS, type, std::move(fields));
        offset += size;
      };
      add("POSITION", "VEC3", 12, bounds.fields());
      add("NORMAL", "VEC3", 12);
      add("TEXCOORD_0", "VEC2", 8);
      add("COLOR_0", "VEC3", 12);
      add("_HEMI", "SCALAR", 4);
      add("_SUN", "SCALAR", 4);
      // The engine draws each facet as (v3, v0, v2) and (v1, v2, v0);
      // reversed for glTF.
      constexpr std::uint32_t INDICES = level::LOD_FACETS * 6;
      const std::uint32_t index_view =
          document_.add_view(2 * INDICES, 0, TARGET_ELEMENT_ARRAY_BUFFER, [](const ByteSink& out) {
            BlockWriter block(out);
            // The engine's (3, 0, 2) and (1, 2, 0) with their last two corners swapped are (3, 2,
            // 0) and (1, 0, 2). Facet 1 starts at vertex 4 and so gets 7, 6, 4, 5, 4, 6.
            for (std::uint16_t f = 0; f < level::LOD_FACETS; ++f)
              for (std::uint16_t corner : {3, 2, 0, 1, 0, 2}) block.u16(static_cast<std::uint16_t>(4 * f + corner));
            return block.flush();
          });
      Json primitive = {{"attributes", std::move(attributes)},
                        {"indices", document_.add_accessor(index_view, 0, COMPONENT_UNSIGNED_SHORT, INDICES, "SCALAR")}};
      if (const std::optional<std::uint32_t> material = entry_material(visual.shader)) primitive["material"] = *material;
      SceneNode node;
      node.name = "lod_" + std::to_string(v);
      node.mesh = document_.add_mesh({{"name", node.name}, {"primitives", Json::array({primitive})}});
      children.push_back(document_.add_node(std::move(node)));
    }
    // Added even when it is empty, unlike the groups of portals, glows and lights.
    add_group("lods", std::move(children));
  }

  // ---- level.cform ----

  void add_collision(const level::CollisionForm& form) {
    SceneNode node;
    node.name = "cform";
    // With no triangles or no vertices the node is written without a mesh, since a glTF accessor
    // must hold at least one element.
    if (!form.triangles.empty() && !form.vertices.empty()) {
      // Triangles are gathered by material and sector, and each pair becomes one primitive with
      // the pair in its extras. The map's order makes the order of the primitives the same on
      // every run.
      std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint32_t>> groups;
      for (std::uint32_t t = 0; t < form.triangles.size(); ++t)
        groups[{form.triangles[t].material, form.triangles[t].sector}].push_back(t);
      Bounds bounds;
      for (const std::array<float, 3>& v : form.vertices) {
        const std::array<float, 3> p = glTF_position(v, nullptr);
        bounds.add(p);
      }
      const level::CollisionForm* f = &form;
      // One buffer of positions serves all the primitives, so the bounds above cover each vertex
      // of the form, whether a triangle uses it or not.
      const std::uint32_t view = document_.add_view(
          std::uint64_t{12} * form.vertices.size(), 0, TARGET_ARRAY_BUFFER, [f](const ByteSink& out) {
            BlockWriter block(out);
            for (const std::array<float, 3>& v : f->vertices) {
              for (float c : glTF_position(v, nullptr)) block.f32(c);
              if (!block.step()) return false;
            }
            return block.flush();
          });
      const std::uint32_t positions = document_.add_accessor(view, 0, COMPONENT_FLOAT, form.vertices.size(), "VEC3",
                                                             bounds.fields());
      // 65535 vertices have 65534 as their highest index, which 16 bits can hold. With 65536 the
      // index 65535 could appear, the restart value that glTF forbids, so 32 bits are used from
      // there on.
      const bool wide = form.vertices.size() > 0xFFFF;
      Json primitives = Json::array();
      for (auto& [group, list] : groups) {
        // groups ends with this method, so each callback has to own its list. The shared pointer
        // lets copies of the callback share that list instead of copying it.
        const auto triangles = std::make_shared<const std::vector<std::uint32_t>>(std::move(list));
        const std::uint32_t size = wide ? 4 : 2;
        const std::uint32_t index_view = document_.add_view(
            std::uint64_t{3} * size * triangles->size(), 0, TARGET_ELEMENT_ARRAY_BUFFER,
            [f, triangles, wide](const ByteSink& out) {
              BlockWriter block(out);
              for (std::uint32_t t : *triangles) {
                const std::array<std::uint32_t, 3>& c = f->triangles[t].corners;
                // Reversed for the mirror, as in triangle_indices.
                for (std::uint32_t corner : {c[0], c[2], c[1]}) {
                  if (wide)
                    block.u32(corner);
                  else
                    block.u16(static_cast<std::uint16_t>(corner));
                }
                if (!block.step()) return false;
              }
              return block.flush();
            });
        primitives.push_back(
            {{"attributes", {{"POSITION", positions}}},
             {"indices", document_.add_accessor(index_view, 0, wide ? COMPONENT_UNSIGNED_INT : COMPONENT_UNSIGNED_SHORT,
                                                3 * triangles->size(), "SCALAR")},
             {"extras", {{"material", group.first}, {"sector", group.second}}}});
      }
      node.mesh = document_.add_mesh({{"name", "cform"}, {"primitives", std::move(primitives)}});
    }
    document_.add_root(document_.add_node(std::move(node)));
  }

  // ---- level.details ----

  void add_details(const level::Details& details) {
    SceneNode group;
    group.name = "details";
    Json extras = Json::object();
    if (details.slots) {
      const level::DetailSlots& slots = *details.slots;
      extras["offset_x"] = slots.offset_x;
      extras["offset_z"] = slots.offset_z;
      extras["size_x"] = slots.size_x;
      extras["size_z"] = slots.size_z;
      extras["slot_size"] = static_cast<double>(level::DETAIL_SLOT_METRES);
      if (!slots.records.empty()) {
        const std::span<const std::uint8_t> records = slots.records;
        // The slot records go out byte for byte, as the span into the level's data gives them. The
        // accessor reads them as four 32-bit numbers each, 16 bytes, so DETAIL_SLOT_SIZE has to be
        // 16. The target is 0 because they are neither vertices nor indices.
        const std::uint32_t view = document_.add_view(records.size(), 0, 0, [records](const ByteSink& out) {
          return out(records.data(), records.size());
        });
        extras["slots"] = document_.add_accessor(view, 0, COMPONENT_UNSIGNED_INT,
                                                 records.size() / level::DETAIL_SLOT_SIZE, "VEC4");
      }
    }
    for (std::uint32_t m = 0; m < details.models.size(); ++m) {
      const level::DetailModel& model = details.models[m];
      // Models left out still count, so detail_3 is always model 3 of the file.
      if (!model.usable || model.indices.empty()) continue;
      group.children.push_back(detail_node(m, model));
    }
    group.extras = json_text(extras);
    document_.add_root(document_.add_node(std::move(group)));
  }

  std::uint32_t detail_node(std::uint32_t m, const level::DetailModel& model) {
    Bounds bounds;
    for (const level::DetailVertex& v : model.vertices) {
      const std::array<float, 3> p = glTF_position(v.position, nullptr);
      bounds.add(p);
    }
    const level::DetailModel* model_ptr = &model;
    // 20 bytes a vertex: the position at 0 and the uv at 12, as the two accessors below state.
    const std::uint32_t view = document_.add_view(20 * model.vertices.size(), 20, TARGET_ARRAY_BUFFER,
                                                  [model_ptr](const ByteSink& out) {
                                                    BlockWriter block(out);
                                                    for (const level::DetailVertex& v : model_ptr->vertices) {
                                                      for (float f : glTF_position(v.position, nullptr)) block.f32(f);
                                                      block.f32(v.uv[0]), block.f32(v.uv[1]);
                                                    }
                                                    return block.flush();
                                                  });
    const std::uint32_t index_view = document_.add_view(
        2 * model.indices.size(), 0, TARGET_ELEMENT_ARRAY_BUFFER, [model_ptr](const ByteSink& out) {
          BlockWriter block(out);
          const std::vector<std::uint16_t>& i = model_ptr->indices;
          // The view and the accessor are sized for all the indices, while this loop writes whole
          // triangles, so the number of indices must be a multiple of 3.
          for (std::size_t t = 0; t + 2 < i.size(); t += 3) block.u16(i[t]), block.u16(i[t + 2]), block.u16(i[t + 1]);
          return block.flush();
        });
    Json primitive = {
        {"attributes",
         {{"POSITION", document_.add_accessor(view, 0, COMPONENT_FLOAT, model.vertices.size(), "VEC3",
                                              bounds.fields())},
          {"TEXCOORD_0", document_.add_accessor(view, 12, COMPONENT_FLOAT, model.vertices.size(), "VEC2")}}},
        {"indices", document_.add_accessor(index_view, 0, COMPONENT_UNSIGNED_SHORT, model.indices.size(), "SCALAR")},
        {"material", named_material(model.engine_shader, model.texture)}};
    SceneNode node;
    node.name = "detail_" + std::to_string(m);
    node.mesh = document_.add_mesh({{"name", node.name}, {"primitives", Json::array({primitive})}});
    node.extras = json_text({{"flags", model.flags},
                             {"min_scale", static_cast<double>(model.min_scale)},
                             {"max_scale", static_cast<double>(model.max_scale)}});
    return document_.add_node(std::move(node));
  }

  const Level& level_;
  const SceneOptions& options_;
  // Must stay above placement_: members are initialised in the order they are declared, and
  // place_visuals takes the reporter.
  level::Reporter reporter_;
  SceneDocument document_;
  level::Placement placement_;
  std::vector<VisualPlan> plans_;
  // Empty until the first entry is asked for; from then on one number per shader entry, NONE where
  // no material is made yet.
  std::vector<std::uint32_t> entry_materials_;
  std::map<std::string, std::uint32_t> named_materials_;
  // An empty value means that the texture was asked for and not found.
  std::map<std::string, std::optional<std::uint32_t>> textures_;
  // Only the presence of a key counts; the value is true wherever it is set.
  std::map<RangeKey, bool> light_mapped_ranges_;
  std::map<RangeKey, RangeAccessors> ranges_;
  std::map<MeshKey, std::uint32_t> meshes_;
};

}  // namespace

std::string engine_texture_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) out.push_back(common::ascii_lower(c));
  // The name is in lower case by now, so .TGA is found as well. Just one extension is taken off:
  // "a.tga.dds" becomes "a.tga". A name that consists of nothing but an extension is left whole.
  for (std::string_view extension : {".tga", ".dds", ".bmp", ".ogm"})
    if (out.size() > extension.size() && out.compare(out.size() - extension.size(), extension.size(), extension) == 0) {
      out.resize(out.size() - extension.size());
      break;
    }
  return out;
}

SceneDocument build_level_scene(const Level& level, const SceneOptions& options,
                                std::vector<level::Diagnostic>& diagnostics, std::string generator) {
  // The LevelScene is gone once this returns, while the document lives on. Its callbacks may
  // therefore hold pointers into the level and the options' data, but must not capture this.
  return LevelScene(level, options, diagnostics, std::move(generator)).build();
}

}  // namespace levelgltf
