// The glTF scene of a level, read back through tinygltf (a reader
// independent of the export): the test level of ../shared/real-levels
// against values worked out by hand from its bytes (level-facts section
// 17), and levels built in code for what it lacks. Every file is also left
// in written/ for Khronos' validator and assimp (tests/gltf/).

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "imagecodec/formats.h"
#include "level/level_reader.h"
#include "level/level_texts.h"
#include "levelgltf/level_export.h"
#include "levelgltf/level_scene.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

using level::GeometryContainer;
using level_fixture::LevelBuilder;
using level_fixture::PlainVertex;
using level_fixture::VertexKind;
using Vec3 = std::array<double, 3>;
using Mat4 = std::array<double, 16>;  // column by column

// ---- reading the scene back ----

// The values of an accessor, component after component, through its
// view's stride.
std::vector<double> values(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& a = model.accessors.at(static_cast<std::size_t>(index));
  const tinygltf::BufferView& view = model.bufferViews.at(static_cast<std::size_t>(a.bufferView));
  const int width = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : static_cast<std::size_t>(width * size);
  const std::uint8_t* data = model.buffers.at(static_cast<std::size_t>(view.buffer)).data.data() + view.byteOffset +
                             a.byteOffset;
  std::vector<double> out;
  for (std::size_t k = 0; k < a.count; ++k)
    for (int c = 0; c < width; ++c) {
      const std::uint8_t* at = data + k * stride + static_cast<std::size_t>(c * size);
      if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        float f;
        std::memcpy(&f, at, 4);
        out.push_back(f);
      } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        out.push_back(at[0] | (at[1] << 8));
      } else {
        std::uint32_t u;
        std::memcpy(&u, at, 4);
        out.push_back(u);
      }
    }
  return out;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
  return out;
}

Mat4 local_matrix(const tinygltf::Node& node) {
  if (!node.matrix.empty()) {
    Mat4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Mat4 m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (!node.rotation.empty()) {
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    m = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
         1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
         1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1};
  }
  if (!node.translation.empty()) m[12] = node.translation[0], m[13] = node.translation[1], m[14] = node.translation[2];
  return m;
}

Vec3 transform(const Mat4& m, const Vec3& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

struct Scene {
  tinygltf::Model model;
  std::vector<level::Diagnostic> diagnostics;
  std::map<std::string, int> node_by_name;
  std::vector<Mat4> globals;  // each node's matrix in the scene

  const tinygltf::Node& node(const std::string& name) const {
    return model.nodes.at(static_cast<std::size_t>(node_by_name.at(name)));
  }
  const tinygltf::Primitive& primitive(const std::string& node_name) const {
    return model.meshes.at(static_cast<std::size_t>(node(node_name).mesh)).primitives.at(0);
  }
  std::vector<double> attribute(const std::string& node_name, const char* attribute) const {
    return values(model, primitive(node_name).attributes.at(attribute));
  }
};

// Leaves the bytes in written/ for the validator and assimp.
void keep_for_checks(const std::vector<std::uint8_t>& bytes, const char* extension = ".glb") {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  static int copies = 0;
  const std::filesystem::path folder = std::filesystem::path(LEVELGLTF_WRITTEN_DIR) /
                                       (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(write_file(folder / (std::to_string(copies++) + extension), bytes));
}

Scene load(const std::vector<std::uint8_t>& glb) {
  Scene scene;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadBinaryFromMemory(&scene.model, &error, &warning, glb.data(),
                                          static_cast<unsigned>(glb.size())))
      << error << warning;
  for (std::size_t n = 0; n < scene.model.nodes.size(); ++n) scene.node_by_name.emplace(scene.model.nodes[n].name, static_cast<int>(n));
  const std::size_t count = scene.model.nodes.size();
  std::vector<int> parent(count, -1);
  for (std::size_t n = 0; n < count; ++n)
    for (int child : scene.model.nodes[n].children) parent[static_cast<std::size_t>(child)] = static_cast<int>(n);
  for (std::size_t n = 0; n < count; ++n) {
    Mat4 m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int at = static_cast<int>(n); at >= 0; at = parent[static_cast<std::size_t>(at)])
      m = multiply(local_matrix(scene.model.nodes[static_cast<std::size_t>(at)]), m);
    scene.globals.push_back(m);
  }
  return scene;
}

std::vector<std::uint8_t> glb_of(const levelgltf::SceneDocument& document) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(document.write_glb([&](const void* data, std::size_t size) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), b, b + size);
    return true;
  }));
  return bytes;
}

Scene convert(const level::Level& level, const levelgltf::SceneOptions& options = {}) {
  std::vector<level::Diagnostic> diagnostics;
  const levelgltf::SceneDocument document = levelgltf::build_level_scene(level, options, diagnostics, "test");
  const std::vector<std::uint8_t> glb = glb_of(document);
  keep_for_checks(glb);
  Scene scene = load(glb);
  scene.diagnostics = std::move(diagnostics);
  return scene;
}

// Triangles drawn per material name, over every node of the scene (a
// shared mesh counts once per node).
std::map<std::string, std::size_t> triangles_by_material(const Scene& s) {
  std::map<std::string, std::size_t> out;
  for (const tinygltf::Node& node : s.model.nodes) {
    if (node.mesh < 0) continue;
    for (const tinygltf::Primitive& p : s.model.meshes.at(static_cast<std::size_t>(node.mesh)).primitives)
      out[p.material >= 0 ? s.model.materials.at(static_cast<std::size_t>(p.material)).name : ""] +=
          s.model.accessors.at(static_cast<std::size_t>(p.indices)).count / 3;
  }
  return out;
}

// Every triangle of every mesh with normals turns the way its normals
// face: (b - a) x (c - a) along them, glTF's front.
void expect_fronts_along_normals(const Scene& s) {
  for (const tinygltf::Mesh& mesh : s.model.meshes)
    for (const tinygltf::Primitive& p : mesh.primitives) {
      if (p.attributes.count("NORMAL") == 0) continue;
      const std::vector<double> positions = values(s.model, p.attributes.at("POSITION"));
      const std::vector<double> normals = values(s.model, p.attributes.at("NORMAL"));
      const std::vector<double> indices = values(s.model, p.indices);
      for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::size_t k[3];
        for (int c = 0; c < 3; ++c) k[c] = static_cast<std::size_t>(indices[t + c]);
        Vec3 e1, e2;
        for (int i = 0; i < 3; ++i) {
          e1[i] = positions[3 * k[1] + i] - positions[3 * k[0] + i];
          e2[i] = positions[3 * k[2] + i] - positions[3 * k[0] + i];
        }
        const Vec3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        double along = 0;
        for (int c = 0; c < 3; ++c)
          for (int i = 0; i < 3; ++i) along += n[i] * normals[3 * k[c] + i];
        EXPECT_GT(along, 0) << mesh.name << " triangle " << t / 3;
      }
    }
}

std::string described(const std::vector<level::Diagnostic>& diagnostics) {
  std::string out;
  for (const level::Diagnostic& d : diagnostics) out += level::text::message(d) + "\n";
  return out;
}

// ---- the test level ----

std::filesystem::path test_level(const char* file) { return reference_file("real-levels/test_level") / file; }

class TestLevelScene : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(test_level("level"))) GTEST_SKIP() << "no test level in " << test_level("");
    level::LevelFiles files;
    files.level = read_file_bytes(test_level("level"));
    files.geom = read_file_bytes(test_level("level.geom"));
    files.geomx = read_file_bytes(test_level("level.geomx"));
    read_ = level::read_level(std::move(files));
    ASSERT_TRUE(read_.level.has_value());
    cform_bytes_ = read_file_bytes(test_level("level.cform"));
    collision_ = level::read_collision_form(cform_bytes_, level::Reporter(read_.diagnostics, level::CFORM_FILE));
    ASSERT_TRUE(read_.diagnostics.empty()) << described(read_.diagnostics);
  }
  level::LevelRead read_;
  std::vector<std::uint8_t> cform_bytes_;
  std::optional<level::CollisionForm> collision_;
};

TEST_F(TestLevelScene, DrawsTheTrianglesOfEachMaterial) {
  levelgltf::SceneOptions options;
  options.lods = true;
  const Scene s = convert(*read_.level, options);
  EXPECT_TRUE(s.diagnostics.empty()) << described(s.diagnostics);
  // Section 17's counts; the billboards are 5 LODs of 8 facets of 2.
  EXPECT_EQ(triangles_by_material(s), (std::map<std::string, std::size_t>{
                                          {"def_shaders\\def_vertex/ston\\ston_beton04", 10},
                                          {"default/crete\\crete_roof1,lmap#1_1,lmap#1_2", 10},
                                          {"default/ston\\ston_beton_ch_09,lmap#1_1,lmap#1_2", 16},
                                          {"levels\\agroprom_grass/terrain\\terrain_dom,terrain\\terrain_dom_lm", 8},
                                          {"flora\\leaf_wave/trees\\trees_elka", 60},
                                          {"details\\lod/level_lods", 80}}));
  // The five trees share one mesh: four static meshes, the trees', five
  // billboard meshes.
  EXPECT_EQ(s.model.meshes.size(), 10u);
  const tinygltf::Material& crete = s.model.materials.at(
      static_cast<std::size_t>(s.primitive("visual_2").material));
  EXPECT_EQ(crete.extras.Get("shader").Get<std::string>(), "default");
  EXPECT_EQ(crete.extras.Get("texture").Get<std::string>(), "crete\\crete_roof1");
  EXPECT_EQ(crete.extras.Get("textures").ArrayLen(), 3u);
  expect_fronts_along_normals(s);
}

TEST_F(TestLevelScene, HoldsTheSectorsAndTheirVisuals) {
  const Scene s = convert(*read_.level);
  // Sector 0's root is visual 2; sector 1's is the hierarchy 15, whose
  // children are 1, 14, 9, 11 and 7; every visual once.
  EXPECT_EQ(s.node("sector_0").children, (std::vector<int>{s.node_by_name.at("visual_2")}));
  const tinygltf::Node& root = s.node("visual_15");
  std::vector<std::string> children;
  for (int c : root.children) children.push_back(s.model.nodes.at(static_cast<std::size_t>(c)).name);
  EXPECT_EQ(children, (std::vector<std::string>{"visual_1", "visual_14", "visual_9", "visual_11", "visual_7"}));
  for (int v = 0; v < 16; ++v) EXPECT_EQ(s.node_by_name.count("visual_" + std::to_string(v)), 1u) << v;
  EXPECT_EQ(s.node_by_name.count("unsectored"), 0u);
  EXPECT_EQ(s.model.scenes.at(0).nodes.size(), 5u);  // two sectors, portals, glows, lights
}

TEST_F(TestLevelScene, PlacesATreeWhereItsMatrixPutsIt) {
  // Tree visual 4, vertex 0 of vertex buffer 0: p = (0.37016672,
  // 1.03382301, 0.32787353) in tree space. Its matrix (rows i, j, k, c):
  //   i = (0.56193715, -0.00041909, 2.6e-13), j = (0.00041908, 0.56193024, -0.00279425),
  //   k = (2.08e-6, 0.00279425, 0.56193042), c = (3.35958624, 0.24295330, -3.39420247),
  // so w = p.x i + p.y j + p.z k + c = (3.56803061, 0.82465074, -3.21284912)
  // in the engine, (-3.56803061, 0.82465074, -3.21284912) in glTF.
  const Scene s = convert(*read_.level);
  const tinygltf::Node& tree = s.node("visual_4");
  ASSERT_EQ(tree.matrix.size(), 16u);
  EXPECT_TRUE(tree.translation.empty() && tree.rotation.empty() && tree.scale.empty());
  const std::vector<double> positions = s.attribute("visual_4", "POSITION");
  const Vec3 world = transform(s.globals.at(static_cast<std::size_t>(s.node_by_name.at("visual_4"))),
                               {positions[0], positions[1], positions[2]});
  EXPECT_NEAR(world[0], -3.56803061003292, 1e-5);
  EXPECT_NEAR(world[1], 0.824650742373668, 1e-5);
  EXPECT_NEAR(world[2], -3.212849122721056, 1e-5);
  // Its colour constants, as the file holds them.
  EXPECT_NEAR(tree.extras.Get("c_scale").Get(3).GetNumberAsDouble(), 2.059735059738159, 1e-7);
  EXPECT_NEAR(tree.extras.Get("c_bias").Get(4).GetNumberAsDouble(), 0.2651556730270386, 1e-7);
}

TEST_F(TestLevelScene, KeepsBothCoordinateSetsOfALightMappedVertex) {
  // Visual 2's vertex 0 (vertex 0 of vertex buffer 1), worked out from its
  // bytes in tests/level/real_level_test.cpp: position (-0.81229144,
  // 0.42007202, -1) mirrored; TEXCOORD0 ((-77 + 98/255) / 1024, (635 +
  // 156/255) / 1024); TEXCOORD1 (4432 / 32768, 48 / 32768), unchanged.
  const Scene s = convert(*read_.level);
  const std::vector<double> p = s.attribute("visual_2", "POSITION");
  EXPECT_FLOAT_EQ(static_cast<float>(p[0]), 0.8122914433479309f);
  EXPECT_FLOAT_EQ(static_cast<float>(p[1]), 0.4200720191001892f);
  EXPECT_FLOAT_EQ(static_cast<float>(p[2]), -1.0f);
  const std::vector<double> uv = s.attribute("visual_2", "TEXCOORD_0");
  EXPECT_NEAR(uv[0], -0.07482000612745097, 1e-7);
  EXPECT_NEAR(uv[1], 0.6207146139705882, 1e-7);
  const std::vector<double> lightmap = s.attribute("visual_2", "TEXCOORD_1");
  EXPECT_EQ(lightmap[0], 0.13525390625);
  EXPECT_EQ(lightmap[1], 0.00146484375);
  // Light-mapped: no hemisphere term of its own; vertex-lit: its colours.
  EXPECT_EQ(s.primitive("visual_2").attributes.count("_HEMI"), 0u);
  for (const char* attribute : {"COLOR_0", "_HEMI", "_SUN"}) EXPECT_EQ(s.primitive("visual_0").attributes.count(attribute), 1u);
  EXPECT_EQ(s.primitive("visual_4").attributes.count("_HEMI"), 1u);  // a tree
}

TEST_F(TestLevelScene, KeepsTheSunsDirection) {
  // The record's direction (0.84031385, -0.42261827, 0.33950904),
  // mirrored: the sun node's -Z axis.
  const Scene s = convert(*read_.level);
  const tinygltf::Node& sun = s.node("sun");
  const Mat4 m = local_matrix(sun);
  const Vec3 forward = {-m[8], -m[9], -m[10]};
  EXPECT_NEAR(forward[0], -0.8403138518333435, 1e-6);
  EXPECT_NEAR(forward[1], -0.4226182699203491, 1e-6);
  EXPECT_NEAR(forward[2], 0.3395090401172638, 1e-6);
  ASSERT_EQ(s.model.lights.size(), 1u);
  EXPECT_EQ(s.model.lights[0].type, "directional");
  // The glow and the portal, mirrored.
  EXPECT_EQ(s.node("glow_0").translation, (std::vector<double>{-2.749826431274414, 0.24468421936035156, -3.137526750564575}));
  EXPECT_EQ(s.node("glow_0").extras.Get("radius").GetNumberAsDouble(), 0.5);
  const tinygltf::Value& portal = s.node("portal_0").extras;
  EXPECT_EQ(portal.Get("front").GetNumberAsInt(), 0);
  EXPECT_EQ(portal.Get("back").GetNumberAsInt(), 1);
  ASSERT_EQ(portal.Get("polygon").ArrayLen(), 12u);
  EXPECT_EQ(portal.Get("polygon").Get(0).GetNumberAsDouble(), 0.8122914433479309);
}

TEST_F(TestLevelScene, WritesTheCollisionMeshByMaterialAndSector) {
  levelgltf::SceneOptions options;
  options.collision = &*collision_;
  const Scene s = convert(*read_.level, options);
  const tinygltf::Mesh& cform = s.model.meshes.at(static_cast<std::size_t>(s.node("cform").mesh));
  std::size_t triangles = 0;
  std::set<std::pair<int, int>> groups;
  for (const tinygltf::Primitive& p : cform.primitives) {
    triangles += s.model.accessors.at(static_cast<std::size_t>(p.indices)).count / 3;
    groups.emplace(p.extras.Get("material").GetNumberAsInt(), p.extras.Get("sector").GetNumberAsInt());
  }
  EXPECT_EQ(triangles, 44u);
  EXPECT_EQ(groups.size(), cform.primitives.size());
  for (const auto& [material, sector] : groups) {
    EXPECT_TRUE(material == 3 || material == 15 || material == 18) << material;
    EXPECT_TRUE(sector == 0 || sector == 1) << sector;
  }
}

// ---- levels built in code ----

std::vector<PlainVertex> quad(float x, float z) {
  std::vector<PlainVertex> v(4);
  v[0].position = {x, 0, z};
  v[1].position = {x, 1, z};
  v[2].position = {x + 1, 1, z};
  v[3].position = {x + 1, 0, z};
  // The engine's front: (b - a) x (c - a) of (0, 1, 2) is (0, 0, -1).
  for (PlainVertex& p : v) p.normal = {0, 0, -1}, p.colour = {255, 128, 0}, p.sun = 51, p.hemi = 102;
  return v;
}

level::TreeDefinition tree_at(float angle, std::array<float, 3> at) {
  level::TreeDefinition t;
  t.xform = level_fixture::tree_matrix(angle, 1.25f, at);
  return t;
}

// One wall of a shader entry, the root of sector 0, and the sun.
LevelBuilder wall_level(const std::string& shader_entry) {
  LevelBuilder b;
  const auto shader = b.shader(shader_entry);
  b.vertex_buffer(VertexKind::VERTEX_LIT, quad(0, 0));
  b.index_buffer({0, 1, 2, 0, 2, 3});
  b.sector(b.visual({.type = level::MT_NORMAL, .shader = shader, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6}}));
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  return b;
}

level::LevelRead read_built(const LevelBuilder& b) {
  level::LevelRead read = level::read_level(b.files());
  EXPECT_TRUE(read.level.has_value());
  EXPECT_TRUE(read.diagnostics.empty()) << described(read.diagnostics);
  return read;
}

TEST(BuiltLevelScene, AForestCostsOneMeshPerKindOfTree) {
  // Three kinds of tree in one buffer (from bases 0, 4, 8), twenty trees;
  // a wall drawn twice with two shaders (two meshes), and a wall drawn by
  // two visuals with one shader (one mesh).
  LevelBuilder b;
  const auto wall_shader = b.shader("def_shaders\\def_vertex/ston\\ston_beton04");
  const auto other_shader = b.shader("def_shaders\\def_vertex/ston\\ston_beton05");
  const auto leaves = b.shader("flora\\leaf_wave/trees\\trees_elka");
  std::vector<PlainVertex> trees;
  for (int kind = 0; kind < 3; ++kind)
    for (const PlainVertex& v : quad(static_cast<float>(kind), 0)) trees.push_back(v);
  b.vertex_buffer(VertexKind::TREE, trees);
  b.vertex_buffer(VertexKind::VERTEX_LIT, quad(5, 5));
  b.index_buffer({0, 1, 2, 0, 2, 3});
  std::vector<std::uint32_t> children;
  for (std::uint32_t t = 0; t < 20; ++t)
    children.push_back(b.visual({.type = level::MT_TREE_ST, .shader = leaves,
                                 .geometry = GeometryContainer{0, 4 * (t % 3), 4, 0, 0, 6},
                                 .tree = tree_at(0.1f * static_cast<float>(t), {static_cast<float>(t), 0, 3})}));
  for (std::uint16_t shader : {wall_shader, other_shader, wall_shader})
    children.push_back(b.visual({.type = level::MT_NORMAL, .shader = shader, .geometry = GeometryContainer{1, 0, 4, 0, 0, 6}}));
  b.sector(b.visual({.type = level::MT_HIERRARHY, .children = children}));
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  const level::LevelRead read = read_built(b);
  const Scene s = convert(*read.level);
  EXPECT_EQ(s.model.meshes.size(), 5u);
  std::set<int> tree_meshes;
  for (int t = 0; t < 20; ++t) tree_meshes.insert(s.node("visual_" + std::to_string(t)).mesh);
  EXPECT_EQ(tree_meshes.size(), 3u);
  EXPECT_NE(s.node("visual_20").mesh, s.node("visual_21").mesh);
  EXPECT_EQ(s.node("visual_20").mesh, s.node("visual_22").mesh);
  // Tree 7 stands at (7, 0, 3) turned 0.7 radians, scaled 1.25: vertex 1
  // of its kind (7 % 3 = 1: the quad from x = 1) is (1, 1, 0), so in the
  // engine w = 1 * i + 1 * j + c with i = 1.25 (cos 0.7, 0, -sin 0.7),
  // j = (0, 1.25, 0).
  const std::vector<double> p = s.attribute("visual_7", "POSITION");
  const Vec3 world = transform(s.globals.at(static_cast<std::size_t>(s.node_by_name.at("visual_7"))), {p[3], p[4], p[5]});
  EXPECT_NEAR(world[0], -(7 + 1.25 * std::cos(0.7)), 1e-5);
  EXPECT_NEAR(world[1], 1.25, 1e-5);
  EXPECT_NEAR(world[2], 3 - 1.25 * std::sin(0.7), 1e-5);
  // The wall's colours: COLOR0 (255, 128, 0) with sun 51 and hemi 102.
  const std::vector<double> colour = s.attribute("visual_20", "COLOR_0");
  EXPECT_FLOAT_EQ(static_cast<float>(colour[0]), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(colour[1]), 128.0f / 255);
  EXPECT_FLOAT_EQ(static_cast<float>(colour[2]), 0.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(s.attribute("visual_20", "_SUN")[0]), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(s.attribute("visual_20", "_HEMI")[0]), 0.4f);
  expect_fronts_along_normals(s);
}

TEST(BuiltLevelScene, PlacesEachVisualOnceAndTheUnreachedApart) {
  // Visual 0 is reached from both hierarchies; visual 3 from no sector.
  LevelBuilder b;
  const auto shader = b.shader("def_shaders\\def_vertex/ston\\ston_beton04");
  b.vertex_buffer(VertexKind::VERTEX_LIT, quad(0, 0));
  b.index_buffer({0, 1, 2, 0, 2, 3});
  b.visual({.type = level::MT_NORMAL, .shader = shader, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6}});
  b.visual({.type = level::MT_HIERRARHY, .children = std::vector<std::uint32_t>{0}});
  b.visual({.type = level::MT_HIERRARHY, .children = std::vector<std::uint32_t>{0}});
  b.visual({.type = level::MT_NORMAL, .shader = shader, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6}});
  b.sector(1);
  b.sector(2);
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  const level::LevelRead read = read_built(b);
  const Scene s = convert(*read.level);
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(level::text::message(s.diagnostics[0]),
            "visual 0: reached again from visual 2; it is written once, where it was reached first");
  EXPECT_EQ(s.node("visual_1").children.size(), 1u);
  EXPECT_TRUE(s.node("visual_2").children.empty());
  EXPECT_EQ(s.node("unsectored").children, (std::vector<int>{s.node_by_name.at("visual_3")}));
}

TEST(BuiltLevelScene, DrawsProgressiveMeshesAtTheirFullDetail) {
  // A progressive mesh whose window 0 draws 2 of the container's 4
  // triangles, from offset 3; a progressive tree through the shared
  // windows; indices that reach 65535, which glTF's 16-bit indices cannot
  // hold, in a buffer of 65536 vertices from base 0.
  LevelBuilder b;
  const auto shader = b.shader("default/crete\\crete_roof1,lmap#1_1,lmap#1_2");
  const auto leaves = b.shader("flora\\leaf_wave/trees\\trees_elka");
  std::vector<PlainVertex> many(65536);
  for (std::size_t k = 0; k < many.size(); ++k) {
    many[k].position = {static_cast<float>(k % 256), static_cast<float>(k / 256), 0};
    many[k].normal = {0, 0, -1};
  }
  b.vertex_buffer(VertexKind::LIGHT_MAPPED, many);
  b.vertex_buffer(VertexKind::TREE, quad(0, 0));
  b.index_buffer({0, 1, 257, 0, 257, 256, 1, 2, 258, 1, 258, 257, 65278, 65279, 65535});
  b.index_buffer({0, 1, 2, 0, 2, 3});
  const auto progressive = b.visual({.type = level::MT_PROGRESSIVE, .shader = shader,
                                     .geometry = GeometryContainer{0, 0, 65536, 0, 0, 12}, .windows = {{3, 2, 5}, {0, 1, 3}}});
  const auto wide = b.visual({.type = level::MT_NORMAL, .shader = shader, .geometry = GeometryContainer{0, 0, 65536, 0, 12, 3}});
  b.swi({{0, 1, 3}, {0, 1, 3}});
  const auto tree = b.visual({.type = level::MT_TREE_PM, .shader = leaves, .geometry = GeometryContainer{1, 0, 4, 1, 0, 6},
                              .shared_windows = 0, .tree = tree_at(0, {0, 0, 0})});
  b.sector(b.visual({.type = level::MT_HIERRARHY, .children = std::vector<std::uint32_t>{progressive, wide, tree}}));
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  const level::LevelRead read = read_built(b);
  const Scene s = convert(*read.level);
  const std::vector<double> indices = values(s.model, s.primitive("visual_0").indices);
  // Indices 3 to 8, each triangle's corners reversed.
  EXPECT_EQ(indices, (std::vector<double>{0, 256, 257, 1, 258, 2}));
  EXPECT_EQ(values(s.model, s.primitive("visual_2").indices).size(), 3u);
  const tinygltf::Accessor& wide_indices = s.model.accessors.at(static_cast<std::size_t>(s.primitive("visual_1").indices));
  EXPECT_EQ(wide_indices.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
  EXPECT_EQ(values(s.model, s.primitive("visual_1").indices), (std::vector<double>{65278, 65535, 65279}));
}

TEST(BuiltLevelScene, BakesATreeMatrixThatANodeCannotHold) {
  // A matrix that shears is no rotation and scale, which a glTF node's
  // matrix must be: the tree's vertices are written where it puts them.
  LevelBuilder b;
  const auto leaves = b.shader("flora\\leaf_wave/trees\\trees_elka");
  b.vertex_buffer(VertexKind::TREE, quad(0, 0));
  b.index_buffer({0, 1, 2, 0, 2, 3});
  level::TreeDefinition sheared;
  sheared.xform = {1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};  // j = (0.5, 1, 0)
  b.sector(b.visual({.type = level::MT_TREE_ST, .shader = leaves, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6},
                     .tree = sheared}));
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  const level::LevelRead read = read_built(b);
  const Scene s = convert(*read.level);
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(s.diagnostics[0].fault, level::Fault::TREE_MATRIX_NOT_TRS);
  EXPECT_TRUE(s.node("visual_0").matrix.empty());
  // Vertex 1, (0, 1, 0): w = j + c = (10.5, 1, 0), mirrored.
  const std::vector<double> p = s.attribute("visual_0", "POSITION");
  EXPECT_FLOAT_EQ(static_cast<float>(p[3]), -10.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(p[4]), 1.0f);
  expect_fronts_along_normals(s);
}

TEST(BuiltLevelScene, LeavesOutATreeWhoseMatrixPutsItPastAFloat) {
  // Sheared, and so large that its vertex (1, 1, 0) lands past a float's
  // range: left out and said; its node stays, without a mesh or a matrix.
  LevelBuilder b;
  const auto leaves = b.shader("flora\\leaf_wave/trees\\trees_elka");
  b.vertex_buffer(VertexKind::TREE, quad(0, 0));
  b.index_buffer({0, 1, 2, 0, 2, 3});
  level::TreeDefinition huge;
  huge.xform = {3e38f, 0, 0, 0, 3e38f, 3e38f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto left_out = b.visual({.type = level::MT_TREE_ST, .shader = leaves,
                                  .geometry = GeometryContainer{0, 0, 4, 0, 0, 6}, .tree = huge});
  const auto kept = b.visual({.type = level::MT_TREE_ST, .shader = leaves, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6},
                              .tree = tree_at(0, {1, 0, 1})});
  b.sector(b.visual({.type = level::MT_HIERRARHY, .children = std::vector<std::uint32_t>{left_out, kept}}));
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  const level::LevelRead read = read_built(b);
  const Scene s = convert(*read.level);
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(level::text::message(s.diagnostics[0]),
            "visual 0: its tree matrix puts its vertices beyond a float's range; it is left out");
  EXPECT_EQ(s.node("visual_0").mesh, -1);
  EXPECT_TRUE(s.node("visual_0").matrix.empty());
  EXPECT_GE(s.node("visual_1").mesh, 0);
}

TEST(BuiltLevelScene, WritesBillboardsFacingTheirFront) {
  LevelBuilder b;
  const auto leaves = b.shader("flora\\leaf_wave/trees\\trees_elka");
  const auto lods = b.shader("details\\lod/level_lods");
  b.vertex_buffer(VertexKind::TREE, quad(0, 0));
  b.index_buffer({0, 1, 2, 0, 2, 3});
  const auto tree = b.visual({.type = level::MT_TREE_ST, .shader = leaves, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6},
                              .tree = tree_at(0, {0, 0, 0})});
  b.sector(b.visual({.type = level::MT_LOD, .shader = lods, .children = std::vector<std::uint32_t>{tree},
                     .billboards = level_fixture::billboards_around({3, 2, 1}, 4)}));
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  const level::LevelRead read = read_built(b);
  levelgltf::SceneOptions options;
  options.lods = true;
  const Scene s = convert(*read.level, options);
  // The tree stands under its LOD; the billboards apart, 8 quads.
  EXPECT_EQ(s.node("visual_1").children, (std::vector<int>{s.node_by_name.at("visual_0")}));
  EXPECT_EQ(s.node("lods").children, (std::vector<int>{s.node_by_name.at("lod_1")}));
  EXPECT_EQ(values(s.model, s.primitive("lod_1").indices).size(), 48u);
  // Facet 0 spans x from 1 to 5 at z = 1, its corners (1, 4, 1), (5, 4, 1),
  // (5, 0, 1), (1, 0, 1): the engine draws (v3, v0, v2), whose
  // (b - a) x (c - a) = (0, 4, 0) x (4, 0, 0) = (0, 0, -16) faces -z; the
  // mirror in x keeps that, and the normal written says so.
  expect_fronts_along_normals(s);
  const std::vector<double> normals = s.attribute("lod_1", "NORMAL");
  EXPECT_NEAR(normals[2], -1, 1e-6);
}

TEST(BuiltLevelScene, WritesTheDetailModelsAndTheSlotGrid) {
  LevelBuilder b;
  b.sector(std::nullopt);
  level::LevelRead read = level::read_level(b.files());
  ASSERT_TRUE(read.level.has_value());
  level_fixture::DetailModelSpec grass;
  grass.vertices = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}};
  grass.indices = {0, 1, 2};
  std::vector<std::uint8_t> slots(3 * 2 * 16);
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<std::uint8_t>(i);
  const std::vector<std::uint8_t> bytes = level_fixture::details_file({grass, grass}, -4, 5, 3, 2, slots);
  std::vector<level::Diagnostic> said;
  const std::optional<level::Details> details = level::read_details(bytes, level::Reporter(said, level::DETAILS_FILE));
  ASSERT_TRUE(details.has_value());
  levelgltf::SceneOptions options;
  options.details = &*details;
  const Scene s = convert(*read.level, options);
  const tinygltf::Node& group = s.node("details");
  EXPECT_EQ(group.children.size(), 2u);
  EXPECT_EQ(group.extras.Get("offset_x").GetNumberAsInt(), -4);
  EXPECT_EQ(group.extras.Get("size_x").GetNumberAsInt(), 3);
  EXPECT_EQ(group.extras.Get("slot_size").GetNumberAsDouble(), 2.0);
  // The grid's records as the file holds them, four words each: slot
  // (2, 1) is record 1 * 3 + 2 = 5, bytes 80 to 95 (each byte its own
  // offset here), so its second word is bytes 84 to 87.
  const std::vector<double> grid = values(s.model, group.extras.Get("slots").GetNumberAsInt());
  ASSERT_EQ(grid.size(), 24u);
  EXPECT_EQ(grid[4 * 5 + 1], 0x57565554);
  EXPECT_EQ(s.model.materials.at(static_cast<std::size_t>(s.primitive("detail_1").material)).name,
            "details\\blend/detail\\grass");
  EXPECT_EQ(values(s.model, s.primitive("detail_0").indices), (std::vector<double>{0, 2, 1}));
}

TEST(BuiltLevelScene, GivesMaterialsTheImagesTheLookUpFinds) {
  // The seam of the texture look-up: each material's first texture by the
  // engine's name for it, its image in the buffer.
  const level::LevelRead read = read_built(wall_level("def_shaders\\def_vertex/Ston\\Ston_Beton04.DDS"));
  imagecodec::ImageLevel pixel;
  pixel.width = pixel.height = 1;
  pixel.pixels = {10, 20, 30, 255};
  std::vector<std::uint8_t> png;
  ASSERT_EQ(imagecodec::encode_png(pixel, png), imagecodec::WriteError::NONE);
  std::vector<std::string> asked;
  levelgltf::SceneOptions options;
  options.textures = [&](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    asked.emplace_back(name);
    return png;
  };
  const Scene s = convert(*read.level, options);
  EXPECT_EQ(asked, (std::vector<std::string>{"ston\\ston_beton04"}));
  ASSERT_EQ(s.model.images.size(), 1u);
  EXPECT_EQ(s.model.images[0].width, 1);
  const tinygltf::Material& m = s.model.materials.at(0);
  EXPECT_EQ(m.pbrMetallicRoughness.baseColorTexture.index, 0);
}

TEST(BuiltLevelScene, WritesAGltfWithItsBufferBeside) {
  const level::LevelRead read = read_built(wall_level("def_shaders\\def_vertex/ston\\ston_beton04"));
  std::vector<level::Diagnostic> said;
  const levelgltf::SceneDocument document = levelgltf::build_level_scene(*read.level, {}, said, "test");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder = std::filesystem::path(LEVELGLTF_WRITTEN_DIR) /
                                       (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "a level.gltf").string();
  levelgltf::SceneFiles files;
  ASSERT_TRUE(files.open(path));
  ASSERT_TRUE(files.write(document));
  EXPECT_TRUE(std::filesystem::exists(folder / "a level.bin"));
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadASCIIFromFile(&model, &error, &warning, path)) << error;
  EXPECT_EQ(model.buffers.at(0).uri, "a%20level.bin");
  EXPECT_EQ(model.meshes.size(), 1u);
}

}  // namespace

namespace {

TEST(SceneDocument, RefusesAPieceOfAnotherSizeThanItsView) {
  // A view declares its size in the JSON before its bytes are made: a
  // writer that makes fewer or more fails the file rather than shifting
  // every view after it.
  for (const std::size_t made : {3u, 5u}) {
    levelgltf::SceneDocument document("test");
    document.add_view(4, 0, 0, [made](const levelgltf::ByteSink& out) {
      const std::vector<std::uint8_t> bytes(made, 7);
      return out(bytes.data(), bytes.size());
    });
    EXPECT_FALSE(document.write_glb([](const void*, std::size_t) { return true; })) << made;
  }
  levelgltf::SceneDocument exact("test");
  exact.add_view(4, 0, 0, [](const levelgltf::ByteSink& out) { return out("abcd", 4); });
  EXPECT_TRUE(exact.write_glb([](const void*, std::size_t) { return true; }));
}

TEST(SceneDocument, NamesTexturesAsTheEngineLooksThemUp) {
  EXPECT_EQ(levelgltf::engine_texture_name("Crete\\Crete_Roof1.DDS"), "crete\\crete_roof1");
  EXPECT_EQ(levelgltf::engine_texture_name("lmap#1_1"), "lmap#1_1");
  EXPECT_EQ(levelgltf::engine_texture_name("terrain\\a.tga"), "terrain\\a");
  EXPECT_EQ(levelgltf::engine_texture_name("a.png"), "a.png");  // not an extension the engine takes off
}

}  // namespace
