// The test level of ../shared/real-levels (level-facts section 17), read
// whole: what the facts list, and values worked out by hand from the
// files' bytes. Skipped where the shared files are absent.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "level/cform.h"
#include "level/details.h"
#include "level/level_reader.h"
#include "level/level_texts.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"

namespace {

std::filesystem::path test_level(const char* file) { return reference_file("real-levels/test_level") / file; }

level::LevelFiles test_level_files() {
  level::LevelFiles files;
  files.level = read_file_bytes(test_level("level"));
  files.geom = read_file_bytes(test_level("level.geom"));
  files.geomx = read_file_bytes(test_level("level.geomx"));
  return files;
}

class TestLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(test_level("level"))) GTEST_SKIP() << "no test level in " << test_level("");
    read_ = level::read_level(test_level_files());
    ASSERT_TRUE(read_.level.has_value());
  }
  const level::Level& level() const { return *read_.level; }
  level::LevelRead read_;
};

TEST_F(TestLevel, ReadsWhatTheFactsList) {
  for (const level::Diagnostic& d : read_.diagnostics) ADD_FAILURE() << d.file << ": " << level::text::message(d);
  EXPECT_EQ(level().version, 14);
  EXPECT_EQ(level().quality, 1);
  const std::vector<std::string> shaders = {"",
                                            "effects\\glow/glow\\glow_04",
                                            "def_shaders\\def_vertex/ston\\ston_beton04",
                                            "levels\\agroprom_grass/terrain\\terrain_dom,terrain\\terrain_dom_lm",
                                            "default/crete\\crete_roof1,lmap#1_1,lmap#1_2",
                                            "default/ston\\ston_beton_ch_09,lmap#1_1,lmap#1_2",
                                            "flora\\leaf_wave/trees\\trees_elka",
                                            "details\\lod/level_lods"};
  ASSERT_EQ(level().shaders.size(), shaders.size());
  for (std::size_t i = 0; i < shaders.size(); ++i) EXPECT_EQ(level().shaders[i].text, shaders[i]);
  EXPECT_TRUE(level().shaders[4].light_mapped());
  EXPECT_FALSE(level().shaders[3].light_mapped());  // terrain: its second texture is its own light
  EXPECT_EQ(level().shaders[3].engine_shader, "levels\\agroprom_grass");
  EXPECT_EQ(level().shaders[3].textures, (std::vector<std::string>{"terrain\\terrain_dom", "terrain\\terrain_dom_lm"}));

  const level::GeometryFile& geom = level().geometry;
  ASSERT_EQ(geom.vertex_buffers.size(), 3u);
  EXPECT_EQ(geom.vertex_buffers[0].vertex_count, 24u);
  EXPECT_EQ(geom.vertex_buffers[1].vertex_count, 53u);
  EXPECT_EQ(geom.vertex_buffers[2].vertex_count, 20u);
  for (const level::VertexBuffer& vb : geom.vertex_buffers) EXPECT_EQ(vb.format->stride, 32u);
  EXPECT_TRUE(geom.vertex_buffers[0].format->is_tree_layout());
  EXPECT_TRUE(geom.vertex_buffers[1].format->lightmap_uv.has_value());
  EXPECT_TRUE(geom.vertex_buffers[2].format->has_vertex_colour());
  ASSERT_EQ(geom.index_buffers.size(), 1u);
  EXPECT_EQ(geom.index_buffers[0].index_count, 168u);
  EXPECT_TRUE(geom.swis.empty());

  std::map<std::uint8_t, int> types;
  for (const level::Visual& v : level().visuals) {
    ++types[v.type];
    EXPECT_TRUE(v.usable);
  }
  EXPECT_EQ(level().visuals.size(), 16u);
  EXPECT_EQ(types, (std::map<std::uint8_t, int>{{level::MT_NORMAL, 4}, {level::MT_HIERRARHY, 2}, {level::MT_LOD, 5},
                                                {level::MT_TREE_ST, 5}}));
  ASSERT_EQ(level().sectors.size(), 2u);
  EXPECT_EQ(level().sectors[0].root, 2u);
  EXPECT_EQ(level().sectors[1].root, 15u);
  ASSERT_EQ(level().portals.size(), 1u);
  EXPECT_EQ(level().portals[0].polygon.size(), 4u);
  ASSERT_EQ(level().lights.size(), 1u);
  EXPECT_TRUE(level().lights[0].is_sun());
  EXPECT_NEAR(level().lights[0].direction[0], 0.840, 5e-4);
  EXPECT_NEAR(level().lights[0].direction[1], -0.423, 5e-4);
  EXPECT_NEAR(level().lights[0].direction[2], 0.340, 5e-4);
  ASSERT_EQ(level().glows.size(), 1u);
  EXPECT_EQ(level().glows[0].radius, 0.5f);
  EXPECT_EQ(level().glows[0].shader, 1u);
}

TEST_F(TestLevel, DrawsTheTrianglesOfEachShaderEntry) {
  // Section 17: ston_beton04 10, terrain 8, crete_roof1 10,
  // ston_beton_ch_09 16, trees_elka 5 x 12.
  std::map<std::uint16_t, std::uint32_t> triangles;
  for (const level::Visual& v : level().visuals)
    if (v.drawn) triangles[v.shader] += v.drawn->index_count / 3;
  EXPECT_EQ(triangles, (std::map<std::uint16_t, std::uint32_t>{{2, 10}, {3, 8}, {4, 10}, {5, 16}, {6, 60}}));
  // Every tree draws the same 24 vertices and 36 indices.
  for (const level::Visual& v : level().visuals)
    if (v.is_tree()) {
      EXPECT_EQ(*v.geometry, (level::GeometryContainer{0, 0, 24, 0, 0, 36}));
    }
}

TEST_F(TestLevel, DecodesALightMappedVertexAsWorkedOutFromItsBytes) {
  // Vertex 0 of vertex buffer 1 (visual 2's first, crete_roof1), bytes
  // 55f24fbf ae13d73e 000080bf | 7f b8 f1 41 | ff 7f 7f 62 | 7f 00 7f 9c |
  // b3ff 7b02 | 5011 3000:
  //   TEXCOORD0 s = (-77, 635), fractions TANGENT.w = 0x62 = 98 and
  //   BINORMAL.w = 0x9c = 156: u = (-77 + 98/255) / 1024, v = (635 + 156/255) / 1024;
  //   TEXCOORD1 s = (4432, 48): 4432 / 32768, 48 / 32768;
  //   NORMAL bytes b, g, r = 0x7f, 0xb8, 0xf1: (241, 184, 127) / 255 * 2 - 1,
  //   hemi 0x41 / 255.
  level::Vertex v;
  const level::VertexBuffer& vb = level().geometry.vertex_buffers[1];
  level::decode_vertex(*vb.format, vb.vertex(0), &v);
  EXPECT_FLOAT_EQ(v.position[0], -0.8122914433479309f);
  EXPECT_FLOAT_EQ(v.position[1], 0.4200720191001892f);
  EXPECT_FLOAT_EQ(v.position[2], -1.0f);
  EXPECT_FLOAT_EQ(v.uv[0], -0.07482000612745097f);
  EXPECT_FLOAT_EQ(v.uv[1], 0.6207146139705882f);
  EXPECT_FLOAT_EQ(v.lightmap_uv[0], 0.13525390625f);
  EXPECT_FLOAT_EQ(v.lightmap_uv[1], 0.00146484375f);
  EXPECT_FLOAT_EQ(v.normal[0], 0.8901960784313725f);
  EXPECT_FLOAT_EQ(v.normal[1], 0.44313725490196076f);
  EXPECT_FLOAT_EQ(v.normal[2], -0.0039215686274509665f);
  EXPECT_FLOAT_EQ(v.hemi, 65.0f / 255);
}

TEST_F(TestLevel, DecodesATreeVertexWithoutFractions) {
  // Vertex 0 of vertex buffer 0: TEXCOORD0 SHORT4 = (1023, 664, 376, 0),
  // each / 2048; the TANGENT and BINORMAL alphas are not fractions here.
  level::Vertex v;
  const level::VertexBuffer& vb = level().geometry.vertex_buffers[0];
  level::decode_vertex(*vb.format, vb.vertex(0), &v);
  EXPECT_FLOAT_EQ(v.position[0], 0.37016671895980835f);
  EXPECT_FLOAT_EQ(v.position[1], 1.033823013305664f);
  EXPECT_FLOAT_EQ(v.position[2], 0.3278735280036926f);
  EXPECT_EQ(v.uv[0], 1023.0f / 2048);
  EXPECT_EQ(v.uv[1], 664.0f / 2048);
  EXPECT_EQ(v.wind, 376.0f / 2048);
}

TEST_F(TestLevel, ChecksTheFastPathsAgainstTheirVisuals) {
  // Every fast path draws the triangles of its visual, in another order
  // from other vertices: no warning. Swapping two of level.geomx's
  // positions changes the triangles of the visuals that use them.
  level::LevelFiles files = test_level_files();
  std::vector<std::uint8_t>& geomx = *files.geomx;
  // Vertex 0 of the one buffer: after the header chunk (12), the chunk
  // head (8), the count (4), two elements (16) and the vertex count (4).
  const std::size_t first = 12 + 8 + 4 + 16 + 4;
  for (std::size_t b = 0; b < 12; ++b) std::swap(geomx[first + b], geomx[first + 12 + b]);
  const level::LevelRead read = level::read_level(std::move(files));
  std::set<std::uint32_t> differing;
  for (const level::Diagnostic& d : read.diagnostics) {
    EXPECT_EQ(d.fault, level::Fault::FAST_PATH_DIFFERS) << level::text::message(d);
    differing.insert(d.index);
  }
  EXPECT_FALSE(differing.empty());
}

TEST_F(TestLevel, EveryCutOfItsFilesIsSaid) {
  // A file cut at any length gives an error and no crash; level.geom and
  // level.geomx end in their sliding-window chunk (12 bytes), which a
  // level may leave out.
  const level::LevelFiles whole = test_level_files();
  for (int file = 0; file < 3; ++file) {
    const std::vector<std::uint8_t>& bytes = file == 0 ? *whole.level : file == 1 ? *whole.geom : *whole.geomx;
    const std::size_t must_fail_below = file == 0 ? bytes.size() : bytes.size() - 12;
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      level::LevelFiles cut = whole;
      std::optional<std::vector<std::uint8_t>>& target = file == 0 ? cut.level : file == 1 ? cut.geom : cut.geomx;
      target->resize(size);
      const level::LevelRead read = level::read_level(std::move(cut));
      if (size < must_fail_below) {
        EXPECT_TRUE(level::has_errors(read.diagnostics)) << "file " << file << " cut at " << size;
      }
    }
  }
}

TEST(TestLevelCollision, HoldsWhatTheFactsList) {
  const auto path = test_level("level.cform");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  std::vector<level::Diagnostic> diagnostics;
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  const std::optional<level::CollisionForm> form =
      level::read_collision_form(bytes, level::Reporter(diagnostics, level::CFORM_FILE));
  ASSERT_TRUE(form.has_value());
  EXPECT_TRUE(diagnostics.empty());
  EXPECT_EQ(form->vertices.size(), 33u);
  EXPECT_EQ(form->triangles.size(), 44u);
  std::set<std::uint16_t> materials, sectors;
  for (const level::CollisionTriangle& t : form->triangles) materials.insert(t.material), sectors.insert(t.sector);
  EXPECT_EQ(materials, (std::set<std::uint16_t>{3, 15, 18}));
  EXPECT_EQ(sectors, (std::set<std::uint16_t>{0, 1}));
}

TEST(TestDetailModel, ReadsToItsLastByte) {
  const auto path = reference_file("real-levels/test_fmt.dm");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  std::vector<level::Diagnostic> diagnostics;
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  const level::DetailModel model = level::read_detail_model(bytes, level::Reporter(diagnostics, "test_fmt.dm"));
  EXPECT_TRUE(diagnostics.empty());
  ASSERT_TRUE(model.usable);
  EXPECT_EQ(model.engine_shader, "effects\\rain");
  EXPECT_EQ(model.texture, "fx\\fx_rainsplash1");
  EXPECT_EQ(model.flags, 0u);
  EXPECT_EQ(model.min_scale, 0.5f);
  EXPECT_EQ(model.max_scale, 2.0f);
  ASSERT_EQ(model.vertices.size(), 5u);
  EXPECT_EQ(model.vertices[0].uv, (std::array<float, 2>{0.5f, 0.5f}));
  EXPECT_EQ(model.indices, (std::vector<std::uint16_t>{0, 2, 1, 0, 1, 3, 0, 3, 4, 0, 4, 2}));
  // The two names with their zeros (13 + 18), flags, scales and counts
  // (4 + 8 + 8), 5 vertices of 20 bytes and 12 indices of 2.
  EXPECT_EQ(bytes.size(), 13u + 18u + 4u + 8u + 8u + 100u + 24u);
}

}  // namespace
