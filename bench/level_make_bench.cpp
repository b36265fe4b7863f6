// Writes the benchmark's level: a folder with level, level.geom and
// level.geomx the size of a large map, laid out as the level compiler lays
// one out (tests/support/level_builder.h, from ../shared/level-facts.md):
//   - 5,000 static visuals of 200 triangles (a 10 x 10 grid of quads over
//     121 vertices), 1,000,000 triangles in all, spread over 8 vertex
//     buffers (each visual from its own base) and 4 index buffers: those
//     of 6 buffers light-mapped (32 light-map shaders over 8 light-map
//     pages), of 2 lit by their vertices; each with its fast path in
//     level.geomx;
//   - 20,000 trees (with their matrices and colour constants) of 30 kinds
//     of 300 triangles, the kinds sharing their vertices and indices, and
//     2,000 LODs of 10 trees each;
//   - 2 sectors of groups of 50, one portal, the sun, 100 point lights and
//     50 glows.
//
//   level_make_bench OUT_FOLDER

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/level_builder.h"

namespace {

using level::GeometryContainer;
using level_fixture::LevelBuilder;
using level_fixture::PlainVertex;
using level_fixture::VertexKind;
using level_fixture::VisualSpec;

constexpr std::uint32_t STATIC_VISUALS = 5000;
constexpr std::uint32_t GRID = 10;  // quads a side: 200 triangles
constexpr std::uint32_t GRID_VERTICES = (GRID + 1) * (GRID + 1);
constexpr std::uint32_t VERTEX_BUFFERS = 8;
constexpr std::uint32_t INDEX_BUFFERS = 4;
constexpr std::uint32_t TREES = 20000;
constexpr std::uint32_t TREE_KINDS = 30;
constexpr std::uint32_t TREE_QUADS = 150;  // 300 triangles
constexpr std::uint32_t TREES_PER_LOD = 10;
constexpr std::uint32_t GROUP = 50;
constexpr std::uint32_t LIGHTMAP_SHADERS = 32;
constexpr std::uint32_t VERTEX_LIT_SHADERS = 8;
constexpr float MAP_METRES = 2000;

bool save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A small deterministic noise in [0, 1).
float noise(std::uint32_t n) {
  n = (n << 13) ^ n;
  n = n * (n * n * 15731u + 789221u) + 1376312589u;
  return static_cast<float>(n & 0x7FFFFFFF) / 2147483648.0f;
}

// A grid of quads over `origin`, 10 m a side, gently rolling; its
// vertices and its indices from 0.
void grid_at(std::array<float, 3> origin, std::uint32_t seed, std::vector<PlainVertex>& vertices,
             std::vector<std::uint16_t>& indices) {
  for (std::uint32_t z = 0; z <= GRID; ++z)
    for (std::uint32_t x = 0; x <= GRID; ++x) {
      PlainVertex v;
      const float h = std::sin(0.3f * static_cast<float>(x + seed)) * std::cos(0.2f * static_cast<float>(z));
      v.position = {origin[0] + static_cast<float>(x), origin[1] + h, origin[2] + static_cast<float>(z)};
      v.normal = {0, 1, 0};
      v.uv = {static_cast<float>(x) / GRID, static_cast<float>(z) / GRID};
      v.lightmap_uv = {noise(seed) * 0.9f + 0.01f * static_cast<float>(x), 0.01f * static_cast<float>(z)};
      v.colour = {200, 180, 160};
      vertices.push_back(v);
    }
  for (std::uint32_t z = 0; z < GRID; ++z)
    for (std::uint32_t x = 0; x < GRID; ++x) {
      const auto a = static_cast<std::uint16_t>(z * (GRID + 1) + x);
      const auto b = static_cast<std::uint16_t>(a + GRID + 1);
      // Front faces up: (b - a) x (c - a) along +y for (a, b, a + 1).
      indices.insert(indices.end(), {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                                     static_cast<std::uint16_t>(b + 1)});
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: level_make_bench OUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  LevelBuilder b;

  std::vector<std::uint16_t> lightmap_shaders, vertex_lit_shaders, tree_shaders;
  for (std::uint32_t s = 0; s < LIGHTMAP_SHADERS; ++s)
    lightmap_shaders.push_back(b.shader("default/crete\\crete_wall" + std::to_string(s) + ",lmap#" +
                                        std::to_string(s % 8 + 1) + "_1,lmap#" + std::to_string(s % 8 + 1) + "_2"));
  for (std::uint32_t s = 0; s < VERTEX_LIT_SHADERS; ++s)
    vertex_lit_shaders.push_back(b.shader("def_shaders\\def_vertex/ston\\ston_beton" + std::to_string(s)));
  for (std::uint32_t s = 0; s < 10; ++s) tree_shaders.push_back(b.shader("flora\\leaf_wave/trees\\trees_kind" + std::to_string(s)));
  const std::uint16_t lod_shader = b.shader("details\\lod/level_lods");
  const std::uint16_t glow_shader = b.shader("effects\\glow/glow\\glow_04");

  // The static surfaces: visual v goes to vertex buffer v % 8 (light-mapped
  // or vertex-lit by the buffer) and index buffer v % 4.
  std::vector<std::vector<PlainVertex>> vertices(VERTEX_BUFFERS);
  std::vector<std::vector<std::uint16_t>> indices(INDEX_BUFFERS);
  std::vector<GeometryContainer> containers(STATIC_VISUALS), fast(STATIC_VISUALS);
  std::vector<std::vector<std::array<float, 3>>> fast_vertices(VERTEX_BUFFERS);
  for (std::uint32_t v = 0; v < STATIC_VISUALS; ++v) {
    const std::uint32_t vb = v % VERTEX_BUFFERS, ib = v % INDEX_BUFFERS;
    const float x = static_cast<float>(v % 70) * 28.0f, z = static_cast<float>(v / 70) * 28.0f;
    std::vector<std::uint16_t> grid_indices;
    const auto vertex_base = static_cast<std::uint32_t>(vertices[vb].size());
    const auto index_base = static_cast<std::uint32_t>(indices[ib].size());
    grid_at({x, 0, z}, v, vertices[vb], grid_indices);
    indices[ib].insert(indices[ib].end(), grid_indices.begin(), grid_indices.end());
    containers[v] = {vb, vertex_base, GRID_VERTICES, ib, index_base, static_cast<std::uint32_t>(grid_indices.size())};
    fast[v] = containers[v];
  }
  for (std::uint32_t vb = 0; vb < VERTEX_BUFFERS; ++vb)
    b.vertex_buffer(vb < 6 ? VertexKind::LIGHT_MAPPED : VertexKind::VERTEX_LIT, vertices[vb]);
  // The trees' kinds: a column of quads, one buffer after the static ones.
  std::vector<PlainVertex> tree_vertices;
  std::vector<std::uint16_t> tree_indices;
  std::vector<GeometryContainer> kinds;
  for (std::uint32_t k = 0; k < TREE_KINDS; ++k) {
    const auto vertex_base = static_cast<std::uint32_t>(tree_vertices.size());
    const auto index_base = static_cast<std::uint32_t>(tree_indices.size());
    for (std::uint32_t q = 0; q < TREE_QUADS; ++q) {
      const float angle = 0.7f * static_cast<float>(q), y = 0.05f * static_cast<float>(q) * (1 + 0.01f * k);
      const float dx = std::cos(angle), dz = std::sin(angle);
      const auto first = static_cast<std::uint16_t>(tree_vertices.size() - vertex_base);
      for (const auto& [u, h] : std::array<std::pair<float, float>, 4>{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}) {
        PlainVertex p;
        p.position = {dx * u, y + h, dz * u};
        p.normal = {-dz, 0, dx};
        p.uv = {u, h};
        tree_vertices.push_back(p);
      }
      tree_indices.insert(tree_indices.end(), {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                                               first, static_cast<std::uint16_t>(first + 2), static_cast<std::uint16_t>(first + 3)});
    }
    kinds.push_back({VERTEX_BUFFERS, vertex_base, TREE_QUADS * 4, INDEX_BUFFERS, index_base, TREE_QUADS * 6});
  }
  b.vertex_buffer(VertexKind::TREE, tree_vertices);
  for (const auto& list : indices) b.index_buffer(list);
  b.index_buffer(tree_indices);
  // level.geomx: the static surfaces' positions, the same buffers.
  for (std::uint32_t vb = 0; vb < VERTEX_BUFFERS; ++vb) b.vertex_buffer(VertexKind::POSITION_ONLY, vertices[vb], true);
  for (const auto& list : indices) b.index_buffer(list, true);

  std::vector<std::uint32_t> drawn;
  for (std::uint32_t v = 0; v < STATIC_VISUALS; ++v) {
    VisualSpec s;
    s.type = level::MT_NORMAL;
    s.shader = v % VERTEX_BUFFERS < 6 ? lightmap_shaders[v % LIGHTMAP_SHADERS] : vertex_lit_shaders[v % VERTEX_LIT_SHADERS];
    s.geometry = containers[v];
    s.fast_path = fast[v];
    drawn.push_back(b.visual(s));
  }
  std::vector<std::uint32_t> trees;
  for (std::uint32_t t = 0; t < TREES; ++t) {
    VisualSpec s;
    s.type = level::MT_TREE_ST;
    s.shader = tree_shaders[t % tree_shaders.size()];
    s.geometry = kinds[t % TREE_KINDS];
    level::TreeDefinition tree;
    tree.xform = level_fixture::tree_matrix(6.28f * noise(3 * t), 0.6f + 1.2f * noise(3 * t + 1),
                                            {MAP_METRES * noise(3 * t + 2), 0, MAP_METRES * noise(7 * t + 5)});
    tree.colour_scale = {0.5f, 0.5f, 0.5f, 1.0f, 0.8f};
    tree.colour_bias = {0.01f, 0.01f, 0.01f, 0.3f, 0.2f};
    s.tree = tree;
    trees.push_back(b.visual(s));
  }
  for (std::uint32_t l = 0; l < TREES / TREES_PER_LOD; ++l) {
    VisualSpec s;
    s.type = level::MT_LOD;
    s.shader = lod_shader;
    s.children = std::vector<std::uint32_t>(trees.begin() + l * TREES_PER_LOD, trees.begin() + (l + 1) * TREES_PER_LOD);
    s.billboards = level_fixture::billboards_around({MAP_METRES * noise(11 * l), 4, MAP_METRES * noise(13 * l)}, 8);
    drawn.push_back(b.visual(s));
  }
  // Two sectors, each a hierarchy of groups of 50.
  for (std::uint32_t sector = 0; sector < 2; ++sector) {
    std::vector<std::uint32_t> groups;
    const std::size_t half = drawn.size() / 2;
    const std::size_t from = sector == 0 ? 0 : half, to = sector == 0 ? half : drawn.size();
    for (std::size_t g = from; g < to; g += GROUP) {
      VisualSpec s;
      s.type = level::MT_HIERRARHY;
      s.children = std::vector<std::uint32_t>(drawn.begin() + static_cast<std::ptrdiff_t>(g),
                                              drawn.begin() + static_cast<std::ptrdiff_t>(std::min(to, g + GROUP)));
      groups.push_back(b.visual(s));
    }
    VisualSpec root;
    root.type = level::MT_HIERRARHY;
    root.children = groups;
    b.sector(b.visual(root), {0});
  }
  b.portal(0, 1, {{1000, 0, 0}, {1000, 10, 0}, {1000, 10, 10}, {1000, 0, 10}});
  b.light(3, {1, 0.95f, 0.9f, 1}, {}, {0.84f, -0.42f, 0.34f}, 0);
  for (std::uint32_t l = 0; l < 100; ++l)
    b.light(1, {1, 0.8f, 0.6f, 1}, {MAP_METRES * noise(17 * l), 3, MAP_METRES * noise(19 * l)}, {}, 12);
  for (std::uint32_t g = 0; g < 50; ++g) b.glow({MAP_METRES * noise(23 * g), 5, MAP_METRES * noise(29 * g)}, 0.5f, glow_shader);

  if (!save(folder / "level", b.level_file()) || !save(folder / "level.geom", b.geom_file()) ||
      !save(folder / "level.geomx", b.geomx_file())) {
    std::fprintf(stderr, "level_make_bench: cannot write %s\n", folder.string().c_str());
    return 1;
  }
  std::printf("%u static visuals (%u triangles), %u trees of %u kinds, %u LODs, 2 sectors\n", STATIC_VISUALS,
              STATIC_VISUALS * GRID * GRID * 2, TREES, TREE_KINDS, TREES / TREES_PER_LOD);
  return 0;
}
