// The glTF export through vortig: skeleton, skin and animation posed from
// the written file and compared with positions worked out by hand from the
// engine's conventions; skin weights of every vertex layout; motion files
// by name, by reference and on the command line; textures; the files a run
// leaves.

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "common/little_endian.h"

#include "tests/gltfwriter/gltf_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace gltf_test {
namespace {

constexpr float QUARTER_TURN = 1.5707963705062866f;  // pi/2 as a float

// Two bones: "root" at the origin, "arm" 1, 2, 3 from it and turned a
// quarter about the engine's z axis (bind_rot (0, 0, pi/2)). Vertex 0
// (0.5, 0, 0) and vertex 2 (0, 0, 1) follow the root; vertex 1 follows the
// arm. In the arm's own frame vertex 1 is (1, 2, 3); the arm's rest matrix
// (from the engine's angles h = 0, p = 0, b = -pi/2) has the rows
// i = (0, 1, 0), j = (-1, 0, 0), k = (0, 0, 1), so the model stores it at
// 1 i + 2 j + 3 k + (1, 2, 3) = (-1, 3, 6).
//
// One motion, "turn", of three frames: the root holds still; the arm's keys
// turn it a quarter about x, then y, then z, relative to the root, at its
// rest position (1, 2, 3).
void turn_motion(ChunkBuilder& b) {
  b.begin_chunk(0x0E).u32(0).u32(4).u32(1);
  b.begin_chunk(1).stringz("turn").u32(3);
  // root: one rotation key (none), translation (0, 0, 0)
  b.u8(2);
  quat(b, 0, 0, 0, 32767).f32s({0, 0, 0});
  // arm: a rotation key per frame, translation (1, 2, 3)
  b.u8(0).u32(0);
  quat(b, HALF_SQRT2, 0, 0, HALF_SQRT2);
  quat(b, 0, HALF_SQRT2, 0, HALF_SQRT2);
  quat(b, 0, 0, HALF_SQRT2, HALF_SQRT2);
  b.f32s({1, 2, 3});
  b.end_chunk().end_chunk();
}

ChunkBuilder two_bone_model(void (*motions)(ChunkBuilder&) = turn_motion) {
  ChunkBuilder b;
  b.header_v4(1);
  b.texture("act\\arm");
  b.vertices(3, 1, 3,
             concat_records({make_vertex_record(ogf::VERTEX60, {0.5f, 0, 0}, {0, 1, 0}, {0, 0}, {0}),
                             make_vertex_record(ogf::VERTEX60, {-1, 3, 6}, {0, 1, 0}, {1, 0}, {1}),
                             make_vertex_record(ogf::VERTEX60, {0, 0, 1}, {0, 1, 0}, {0, 1}, {0})}));
  b.indices(4, {0, 1, 2});
  bone_names(b, {{"root", ""}, {"arm", "root"}});
  motions(b);
  b.begin_chunk(0x10);
  ik_record(b, {0, 0, 0}, {0, 0, 0});
  ik_record(b, {0, 0, QUARTER_TURN}, {1, 2, 3});
  b.end_chunk();
  return b;
}

class GltfExportTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  std::string write_model(const ChunkBuilder& b, const std::string& name = "model.ogf") {
    const std::string p = path(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    EXPECT_TRUE(write_file(p, b.data()));
    return p;
  }
  ScratchDirectory dir_;
};

// A key matrix (rows from the quaternion (x, y, z, w)) replaces the arm's
// rest matrix. For a quarter turn about x, (s, 0, 0, s) with s^2 = 1/2, its
// rows are (1, 0, 0), (0, 0, -1), (0, 1, 0): vertex 1 goes to
// (1, 0, 0) + 2 (0, 0, -1) + 3 (0, 1, 0) + (1, 2, 3) = (2, 5, 1). About y,
// rows (0, 0, 1), (0, 1, 0), (-1, 0, 0): (-2, 4, 4). About z, rows
// (0, -1, 0), (1, 0, 0), (0, 0, 1): (3, 1, 6). glTF mirrors x.
TEST_F(GltfExportTest, PosesOfTheFileMatchTheEngineAtRestAndAtEachKey) {
  for (const char* name : {"out.glb", "out.gltf"}) {
    SCOPED_TRACE(name);
    const ToolRun run = run_vortig({write_model(two_bone_model()), path(name)});
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_NE(run.console.find("glTF: animation 'turn', 3 frames, from the model\n"), std::string::npos)
        << run.console;
    const LoadedAsset asset = load_asset(path(name));
    ASSERT_TRUE(asset.ok) << asset.message;
    const tinygltf::Model& model = asset.model;
    ASSERT_EQ(model.animations.size(), 1u);
    EXPECT_EQ(model.animations[0].name, "turn");
    ASSERT_EQ(model.skins.size(), 1u);
    EXPECT_EQ(model.skins[0].joints.size(), 2u);
    EXPECT_EQ(model.nodes[0].name, "root");
    EXPECT_EQ(model.nodes[1].name, "arm");
    EXPECT_EQ(model.nodes[0].children, std::vector<int>{1});
    const int mesh = first_mesh_node(model);
    const Vec3 a = {-0.5, 0, 0}, c = {0, 0, 1};
    expect_near(posed_positions(model, mesh, -1, 0), {a, {1, 3, 6}, c}, "rest");
    expect_near(posed_positions(model, mesh, 0, 0), {a, {-2, 5, 1}, c}, "quarter turn about x");
    expect_near(posed_positions(model, mesh, 0, 1), {a, {2, 4, 4}, c}, "quarter turn about y");
    expect_near(posed_positions(model, mesh, 0, 2), {a, {-3, 1, 6}, c}, "quarter turn about z");
    // The mirror turns each triangle over: (0, 1, 2) is written (0, 2, 1).
    const std::vector<double> indices = accessor_values(model, model.meshes[0].primitives[0].indices);
    EXPECT_EQ(indices, (std::vector<double>{0, 2, 1}));
    // The arm's keys at 30 frames a second; the root holds its pose from
    // the first frame to the last.
    for (const tinygltf::AnimationChannel& channel : model.animations[0].channels) {
      const std::vector<double> times =
          accessor_values(model, model.animations[0].samplers[static_cast<std::size_t>(channel.sampler)].input);
      if (channel.target_node == 1 && channel.target_path == "rotation") {
        EXPECT_EQ(times, (std::vector<double>{0, 1.0f / 30, 2.0f / 30}));
      }
      if (channel.target_node == 0) {
        EXPECT_EQ(times, (std::vector<double>{0, 2.0f / 30}));
      }
    }
  }
}

// A key and its negation are one rotation, but a viewer interpolates the
// stored values: neighbouring keys must lie on the same side (a dot product
// of at least 0), from the first pair on. The arm's keys: none, then a turn
// of 10 degrees about z stored negated (w < 0), then 20 degrees stored as
// is. As stored parts: sin 5 deg = 0.0871557, cos 5 deg = 0.9961947, x 32767
// = 2856, 32642; sin 10 deg = 0.1736482, cos 10 deg = 0.9848078: 5690, 32269.
// glTF's rotation of a key (x, y, z, w) is (-x, y, z, w), so the keys must
// be written (0, 0, 0, 1), (0, 0, 0.0871557, 0.9961947),
// (0, 0, 0.1736482, 0.9848078).
TEST_F(GltfExportTest, NeighbouringRotationKeysLieOnTheSameSideFromTheFirstPairOn) {
  const ChunkBuilder b = two_bone_model([](ChunkBuilder& m) {
    m.begin_chunk(0x0E).u32(0).u32(4).u32(1);
    m.begin_chunk(1).stringz("swing").u32(3);
    m.u8(2);
    quat(m, 0, 0, 0, 32767).f32s({0, 0, 0});
    m.u8(0).u32(0);
    quat(m, 0, 0, 0, 32767);
    quat(m, 0, 0, -2856, -32642);
    quat(m, 0, 0, 5690, 32269);
    m.f32s({1, 2, 3});
    m.end_chunk().end_chunk();
  });
  const ToolRun run = run_vortig({write_model(b), path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  ASSERT_EQ(asset.model.animations.size(), 1u);
  const tinygltf::Animation& animation = asset.model.animations[0];
  std::vector<double> keys;
  for (const tinygltf::AnimationChannel& channel : animation.channels)
    if (channel.target_node == 1 && channel.target_path == "rotation")
      keys = accessor_values(asset.model, animation.samplers[static_cast<std::size_t>(channel.sampler)].output);
  ASSERT_EQ(keys.size(), 12u);
  for (std::size_t k = 1; k < 3; ++k) {
    double dot = 0;
    for (std::size_t i = 0; i < 4; ++i) dot += keys[4 * (k - 1) + i] * keys[4 * k + i];
    EXPECT_GE(dot, 0) << "keys " << k - 1 << " and " << k;
  }
  const double expected[12] = {0, 0, 0, 1, 0, 0, 0.0871557, 0.9961947, 0, 0, 0.1736482, 0.9848078};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(keys[i], expected[i], 1e-4) << "key " << i / 4 << ", part " << i % 4;
}

// ---- the skeleton at rest ----

// Three bones in a chain: "root" at the origin, "arm" turned a quarter about
// the engine's z axis at (1, 2, 3) from it (its rows i = (0, 1, 0),
// j = (-1, 0, 0), k = (0, 0, 1), as in the two-bone model), and "hand" not
// turned, at (1, 0, 0) in the arm's frame. The hand's origin in the model:
// 1 i + (1, 2, 3) = (1, 3, 3); its axes are the arm's. A vertex on the hand
// at (1, 0, 0) of its frame lies at 1 i + (1, 3, 3) = (1, 4, 3); one on the
// arm at (1, 2, 3) of its frame at (-1, 3, 6). glTF mirrors x.
TEST_F(GltfExportTest, RestPosesComposeEachBoneInItsParentsFrame) {
  ChunkBuilder b;
  b.header_v4(1);
  b.vertices(3, 1, 3,
             concat_records({make_vertex_record(ogf::VERTEX60, {0.5f, 0, 0}, {0, 1, 0}, {0, 0}, {0}),
                             make_vertex_record(ogf::VERTEX60, {-1, 3, 6}, {0, 1, 0}, {1, 0}, {1}),
                             make_vertex_record(ogf::VERTEX60, {1, 4, 3}, {0, 1, 0}, {0, 1}, {2})}));
  b.indices(4, {0, 1, 2});
  bone_names(b, {{"root", ""}, {"arm", "root"}, {"hand", "arm"}});
  b.begin_chunk(0x10);
  ik_record(b, {0, 0, 0}, {0, 0, 0});
  ik_record(b, {0, 0, QUARTER_TURN}, {1, 2, 3});
  ik_record(b, {0, 0, 0}, {1, 0, 0});
  b.end_chunk();
  const ToolRun run = run_vortig({write_model(b), path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  const tinygltf::Model& model = asset.model;
  ASSERT_EQ(model.skins.size(), 1u);
  const tinygltf::Skin& skin = model.skins[0];
  ASSERT_EQ(skin.joints.size(), 3u);
  EXPECT_EQ(model.nodes[1].children, std::vector<int>{2});
  const std::vector<Mat4> rest = rest_matrices(model);
  // The joints' origins, and the hand's own x axis, in the scene.
  const Vec3 origins[3] = {{0, 0, 0}, {-1, 2, 3}, {-1, 3, 3}};
  for (std::size_t j = 0; j < 3; ++j) {
    const Vec3 origin = transform(rest[static_cast<std::size_t>(skin.joints[j])], {0, 0, 0});
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(origin[c], origins[j][c], 1e-6) << "joint " << j;
  }
  const Vec3 hand_x = transform(rest[static_cast<std::size_t>(skin.joints[2])], {-1, 0, 0});
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(hand_x[c], (Vec3{-1, 4, 3})[c], 1e-6);
  // Each joint's rest matrix undone by its inverse bind matrix.
  const std::vector<double> inverse_binds = accessor_values(model, skin.inverseBindMatrices);
  ASSERT_EQ(inverse_binds.size(), 48u);
  for (std::size_t j = 0; j < 3; ++j) {
    Mat4 inverse_bind;
    std::copy_n(inverse_binds.begin() + static_cast<long>(16 * j), 16, inverse_bind.begin());
    const Mat4 product = multiply(rest[static_cast<std::size_t>(skin.joints[j])], inverse_bind);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(product[i], identity()[i], 1e-6) << "joint " << j << ", term " << i;
  }
  expect_near(posed_positions(model, first_mesh_node(model), -1, 0), {{-0.5, 0, 0}, {1, 3, 6}, {-1, 4, 3}}, "rest");
}

// ---- skin weights of every layout ----

// One vertex record of each skinned layout, bones and weights at their
// literal offsets, and the joints and weights glTF must get: the weights
// the engine gives (2 links: w to the second bone, 1 - w to the first; 3
// and 4 links: the stored ones, the last bone the rest), a bone named twice
// counted once.
struct LinkCase {
  const char* layout;
  std::uint32_t type_id;
  std::vector<std::uint8_t> record;
  std::vector<double> joints;
  std::vector<double> weights;
};

std::vector<std::uint8_t> record_of(std::size_t size, std::initializer_list<std::pair<std::size_t, float>> floats,
                                    std::initializer_list<std::pair<std::size_t, std::uint16_t>> bones) {
  std::vector<std::uint8_t> record(size, 0);
  for (const auto& [offset, value] : floats) common::store_f32(record.data() + offset, value);
  for (const auto& [offset, value] : bones) common::store_u16(record.data() + offset, value);
  return record;
}

std::vector<LinkCase> link_cases() {
  return {
      {"Vertex64", 2, record_of(64, {{52, 0.25f}}, {{0, 0}, {2, 1}}), {0, 1, 0, 0}, {0.75, 0.25, 0, 0}},
      {"Vertex70", 3, record_of(70, {{54, 0.5f}, {58, 0.25f}}, {{0, 0}, {2, 1}, {4, 2}}), {0, 1, 2, 0},
       {0.5, 0.25, 0.25, 0}},
      {"Vertex72", 3, record_of(72, {{56, 0.5f}, {60, 0.25f}}, {{0, 2}, {2, 2}, {4, 3}}), {2, 3, 0, 0},
       {0.75, 0.25, 0, 0}},
      {"Vertex76", 4, record_of(76, {{56, 0.5f}, {60, 0.125f}, {64, 0.25f}}, {{0, 3}, {2, 2}, {4, 1}, {6, 0}}),
       {3, 2, 1, 0}, {0.5, 0.125, 0.25, 0.125}},
      {"Vertex60", 1, record_of(60, {}, {{56, 2}}), {2, 0, 0, 0}, {1, 0, 0, 0}},
      // Weights 0.5, -0.25 (none), 0.25 and 1 - 0.5 + 0.25 - 0.25 = 0.5 add
      // up to 1.25: each over 1.25 gives 0.4, 0, 0.2, 0.4 (as floats); the
      // slot without weight names bone 0.
      {"Vertex76 with a negative weight", 4,
       record_of(76, {{56, 0.5f}, {60, -0.25f}, {64, 0.25f}}, {{0, 3}, {2, 2}, {4, 1}, {6, 0}}), {3, 0, 1, 0},
       {0.4f, 0, 0.2f, 0.4f}},
  };
}

ChunkBuilder& four_bones(ChunkBuilder& b) {
  bone_names(b, {{"b0", ""}, {"b1", "b0"}, {"b2", "b1"}, {"b3", "b2"}});
  b.begin_chunk(0x10);
  for (int i = 0; i < 4; ++i) ik_record(b, {0, 0, 0}, {0, 1, 0});
  return b.end_chunk();
}

TEST_F(GltfExportTest, LinksOfEveryLayoutBecomeJointsAndWeights) {
  for (const LinkCase& c : link_cases()) {
    SCOPED_TRACE(c.layout);
    ChunkBuilder b;
    b.header_v4(1);
    // Three copies of the record make one triangle.
    b.vertices(3, c.type_id, 3, concat_records({c.record, c.record, c.record}));
    b.indices(4, {0, 1, 2});
    four_bones(b);
    ASSERT_EQ(run_vortig({write_model(b), path("out.glb")}).status, 0);
    const LoadedAsset asset = load_asset(path("out.glb"));
    ASSERT_TRUE(asset.ok) << asset.message;
    const auto& attributes = asset.model.meshes.at(0).primitives.at(0).attributes;
    const std::vector<double> joints = accessor_values(asset.model, attributes.at("JOINTS_0"));
    const std::vector<double> weights = accessor_values(asset.model, attributes.at("WEIGHTS_0"));
    ASSERT_EQ(joints.size(), 12u);
    EXPECT_EQ(std::vector<double>(joints.begin(), joints.begin() + 4), c.joints);
    EXPECT_EQ(std::vector<double>(weights.begin(), weights.begin() + 4), c.weights);
  }
}

// Four bones (0 to 3). Vertex 0 names bone 4 alone (twice): it follows
// bone 0 with all its weight; vertex 1 names bones 1 (weight 0.75) and 4
// (0.25): it follows bone 1 alone; vertex 2 names bones 2 and 3 only.
TEST_F(GltfExportTest, LinksToBonesTheModelLacksAreLeftOutAndSaid) {
  const auto vertex = [](std::uint16_t first, std::uint16_t second) {
    return record_of(64, {{52, 0.25f}}, {{0, first}, {2, second}});
  };
  ChunkBuilder b;
  b.header_v4(1);
  b.vertices(3, 2, 3, concat_records({vertex(4, 4), vertex(1, 4), vertex(2, 3)}));
  b.indices(4, {0, 1, 2});
  four_bones(b);
  const ToolRun run = run_vortig({write_model(b), path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: mesh 0: 2 vertices name bones the model does not have; they follow the bones "
                             "they name that it has, or bone 0\n"),
            std::string::npos)
      << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  const auto& attributes = asset.model.meshes.at(0).primitives.at(0).attributes;
  EXPECT_EQ(accessor_values(asset.model, attributes.at("JOINTS_0")),
            (std::vector<double>{0, 0, 0, 0, 1, 0, 0, 0, 2, 3, 0, 0}));
  EXPECT_EQ(accessor_values(asset.model, attributes.at("WEIGHTS_0")),
            (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 0.75, 0.25, 0, 0}));
}

TEST_F(GltfExportTest, StaticMeshesAndModelsWithoutIkDataHaveNoSkin) {
  {
    ChunkBuilder b;
    b.header_v4(0);
    b.vertices(3, 0x112, 3,
               concat_records({make_vertex_record(ogf::VERTEX32, {0, 0, 0}), make_vertex_record(ogf::VERTEX32, {1, 0, 0}),
                               make_vertex_record(ogf::VERTEX32, {0, 1, 0})}));
    b.indices(4, {0, 1, 2});
    const ToolRun run = run_vortig({write_model(b), path("static.glb")});
    ASSERT_EQ(run.status, 0);
    const LoadedAsset asset = load_asset(path("static.glb"));
    ASSERT_TRUE(asset.ok) << asset.message;
    EXPECT_TRUE(asset.model.skins.empty());
    EXPECT_EQ(asset.model.nodes.size(), 1u);
    EXPECT_EQ(asset.model.meshes[0].primitives[0].attributes.count("JOINTS_0"), 0u);
  }
  {
    ChunkBuilder b = two_bone_model();
    ChunkBuilder without_ik;
    // The same model up to its IK chunk.
    const std::vector<std::uint8_t> bytes = b.data();
    ChunkBuilder cut;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
      const std::uint32_t id = common::load_u32(bytes.data() + at), size = common::load_u32(bytes.data() + at + 4);
      if (id != 0x10) cut.bytes(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                                          bytes.begin() + static_cast<long>(at + 8 + size)));
      at += 8 + size;
    }
    const ToolRun run = run_vortig({write_model(cut), path("no_ik.glb")});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.console.find("glTF: the model has bones but no IK data for them; written without its skeleton\n"),
              std::string::npos)
        << run.console;
    const LoadedAsset asset = load_asset(path("no_ik.glb"));
    ASSERT_TRUE(asset.ok) << asset.message;
    EXPECT_TRUE(asset.model.skins.empty());
    EXPECT_TRUE(asset.model.animations.empty());
  }
}

// A progressive mesh gives the triangles of its first, most detailed level:
// 3 x tris indices from its offset.
TEST_F(GltfExportTest, ProgressiveMeshGivesItsMostDetailedLevel) {
  ChunkBuilder b;
  b.header_v4(0);
  b.vertices(3, 0x112, 4,
             concat_records({make_vertex_record(ogf::VERTEX32, {0, 0, 0}), make_vertex_record(ogf::VERTEX32, {1, 0, 0}),
                             make_vertex_record(ogf::VERTEX32, {0, 1, 0}), make_vertex_record(ogf::VERTEX32, {1, 1, 0})}));
  // Two levels: from index 3, two triangles; from index 0, one.
  b.indices(4, {0, 1, 2, 1, 3, 2, 0, 3, 1});
  b.begin_chunk(6).fill(16).u32(2).i32(3).u16(2).u16(4).i32(0).u16(1).u16(3).end_chunk();
  ASSERT_EQ(run_vortig({write_model(b), path("out.glb")}).status, 0);
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  EXPECT_EQ(accessor_values(asset.model, asset.model.meshes[0].primitives[0].indices),
            (std::vector<double>{1, 2, 3, 0, 1, 3}));
}

// A motion whose tracks all hold one value costs the file a few bytes
// whatever its frame count: 4294967295 frames give two keys, at 0 and at
// 4294967294 / 30 s, not a time per frame. (It is the second motion: the
// dump shows the first one's keys.)
TEST_F(GltfExportTest, HeldTracksOfAnyFrameCountGiveTwoKeys) {
  const ChunkBuilder b = two_bone_model([](ChunkBuilder& m) {
    m.begin_chunk(0x0E).u32(0).u32(4).u32(2);
    for (const auto& [id, name, frames] : {std::tuple{1u, "short", 1u}, std::tuple{2u, "still", 0xFFFFFFFFu}}) {
      m.begin_chunk(id).stringz(name).u32(frames);
      for (int bone = 0; bone < 2; ++bone) {
        m.u8(2);
        quat(m, 0, 0, 0, 32767).f32s({0, 0, 0});
      }
      m.end_chunk();
    }
    m.end_chunk();
  });
  const ToolRun run = run_vortig({write_model(b), path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: animation 'still', 4294967295 frames, from the model\n"), std::string::npos)
      << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  ASSERT_EQ(asset.model.animations.size(), 2u);
  EXPECT_EQ(asset.model.animations[1].name, "still");
  for (const tinygltf::AnimationSampler& sampler : asset.model.animations[1].samplers)
    EXPECT_EQ(accessor_values(asset.model, sampler.input),
              (std::vector<double>{0, static_cast<float>(4294967294.0 / 30)}));
}

// ---- motion files ----

// A motion file whose parameters name the two bones of the two-bone model
// in the other order and in other case: its track 0 drives "arm" (a quarter
// turn about x at (1, 2, 3)), its track 1 "root".
ChunkBuilder lift_motion_file() {
  ChunkBuilder b;
  b.begin_chunk(0x0E).u32(0).u32(4).u32(1);
  b.begin_chunk(1).stringz("lift").u32(1);
  b.u8(2);
  quat(b, HALF_SQRT2, 0, 0, HALF_SQRT2).f32s({1, 2, 3});
  b.u8(2);
  quat(b, 0, 0, 0, 32767).f32s({0, 0, 0});
  b.end_chunk().end_chunk();
  b.begin_chunk(0x0F).u16(4).u16(1).stringz("default").u16(2).stringz("ARM").u32(0).stringz("Root").u32(1);
  b.u16(1).stringz("lift").u32(0).u16(65535).u16(0).f32s({1, 1, 2, 2}).u32(0);
  return b.end_chunk();
}

TEST_F(GltfExportTest, MotionFileTracksGoToBonesByName) {
  const std::string motions = write_model(lift_motion_file(), "lift.omf");
  const ToolRun run = run_vortig({write_model(two_bone_model()), path("out.glb"), motions});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: animation 'lift', 1 frame, from " + motions + "\n"), std::string::npos)
      << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  ASSERT_EQ(asset.model.animations.size(), 2u);
  EXPECT_EQ(asset.model.animations[1].name, "lift");
  expect_near(posed_positions(asset.model, first_mesh_node(asset.model), 1, 0), {{-0.5, 0, 0}, {-2, 5, 1}, {0, 0, 1}},
              "lift");
}

TEST_F(GltfExportTest, MotionFilesThatCannotBeUsedAreReportedAndSkipped) {
  ChunkBuilder strangers;
  strangers.begin_chunk(0x0E).u32(0).u32(4).u32(1).begin_chunk(1).stringz("x").u32(1).u8(2);
  quat(strangers, 0, 0, 0, 32767).f32s({0, 0, 0}).end_chunk().end_chunk();
  strangers.begin_chunk(0x0F).u16(4).u16(1).stringz("p").u16(1).stringz("tail").u32(0).u16(0).end_chunk();
  const std::string unmatched = write_model(strangers, "strangers.omf");
  const std::string absent = path("absent.omf");
  const ToolRun run = run_vortig({write_model(two_bone_model()), path("out.glb"), unmatched, absent});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("glTF: motion file " + unmatched + " moves no bone of the model; skipped\n"),
            std::string::npos)
      << run.console;
  EXPECT_NE(run.console.find("glTF: motion file " + absent + " not found\n"), std::string::npos) << run.console;
}

// References are looked up as NAME.omf, backslashes as folders and without
// regard to case, under the model's folder and then each folder above it;
// the list (0x13) wins over the counted names (0x18); "\\*" takes every
// motion file of a folder.
TEST_F(GltfExportTest, ReferencedMotionFilesAreFoundAboveTheModel) {
  ChunkBuilder model = two_bone_model();
  model.begin_chunk(0x13).stringz(" anims\\Lift_Moves , anims\\missing,More\\*").end_chunk();
  model.begin_chunk(0x18).u32(1).stringz("anims\\other").end_chunk();
  const std::string source = write_model(model, "gamedata/meshes/act/model.ogf");
  write_model(lift_motion_file(), "gamedata/meshes/ANIMS/lift_moves.OMF");
  write_model(lift_motion_file(), "gamedata/meshes/anims/other.omf");
  write_model(lift_motion_file(), "gamedata/meshes/act/more/a.omf");
  write_model(lift_motion_file(), "gamedata/meshes/act/more/b.omf");
  const ToolRun run = run_vortig({source, path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: animation 'lift', 1 frame, from lift_moves.OMF\n"
                             "glTF: motion file anims\\missing not found\n"
                             "glTF: animation 'lift', 1 frame, from a.omf\n"
                             "glTF: animation 'lift', 1 frame, from b.omf\n"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(run.console.find("other.omf"), std::string::npos) << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  ASSERT_EQ(asset.model.animations.size(), 4u);
  // Each animation of a motion file keeps the name by which the model found
  // the file: the reference, or the folder of a reference to a whole folder
  // with the file's name (the first is the model's own).
  EXPECT_FALSE(asset.model.animations[0].extras.Has("motion_file"));
  const char* named_as[] = {"anims\\Lift_Moves", "More\\a", "More\\b"};
  for (std::size_t i = 1; i < 4; ++i) {
    const tinygltf::Value& file = asset.model.animations[i].extras.Get("motion_file");
    ASSERT_TRUE(file.IsString()) << i;
    EXPECT_EQ(file.Get<std::string>(), named_as[i - 1]);
  }
}

// ---- textures ----

// A scratch gamedata folder: the model names fx\Glow_Yellow, found as
// textures/FX/glow_yellow.dds two folders above it.
TEST_F(GltfExportTest, TexturesFoundAboveTheModelAreEmbeddedOrWrittenBeside) {
  const std::filesystem::path texture = reference_file("real-textures/rain_drop.dds");
  if (!std::filesystem::exists(texture)) GTEST_SKIP() << texture << " is absent";
  ChunkBuilder b = two_bone_model();
  std::vector<std::uint8_t> bytes = b.data();
  ChunkBuilder model;
  model.header_v4(1).texture("fx\\Glow_Yellow");
  // The rest of the two-bone model after its header and texture chunks.
  const std::size_t rest = 8 + 44 + 8 + std::string("act\\arm").size() + 1;
  model.bytes(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(rest), bytes.end()));
  const std::string source = write_model(model, "gamedata/meshes/fx/model.ogf");
  std::filesystem::create_directories(path("gamedata/textures/FX"));
  std::filesystem::copy_file(texture, path("gamedata/textures/FX/glow_yellow.dds"));

  ToolRun run = run_vortig({source, path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: texture fx\\Glow_Yellow embedded\n"), std::string::npos) << run.console;
  LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  ASSERT_EQ(asset.model.images.size(), 1u);
  EXPECT_EQ(asset.model.images[0].mimeType, "image/png");
  // rain_drop.dds is 32 x 32.
  EXPECT_EQ(asset.model.images[0].width, 32);
  EXPECT_EQ(asset.model.images[0].height, 32);
  EXPECT_EQ(asset.model.materials[0].pbrMetallicRoughness.baseColorTexture.index, 0);

  run = run_vortig({source, path("out.gltf")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: texture fx\\Glow_Yellow written as out_0.png\n"), std::string::npos)
      << run.console;
  EXPECT_TRUE(std::filesystem::exists(path("out_0.png")));
  asset = load_asset(path("out.gltf"));
  ASSERT_TRUE(asset.ok) << asset.message;
  EXPECT_EQ(asset.model.images[0].uri, "out_0.png");
}

TEST_F(GltfExportTest, TextureNotFoundLeavesTheMaterialWithoutAnImage) {
  const ToolRun run = run_vortig({write_model(two_bone_model()), path("out.glb")});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("glTF: texture act\\arm not found\n"), std::string::npos) << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  EXPECT_EQ(asset.model.materials[0].name, "act\\arm");
  EXPECT_EQ(asset.model.materials[0].pbrMetallicRoughness.baseColorTexture.index, -1);
  EXPECT_TRUE(asset.model.images.empty());
}

// A model whose names differ from the files and bones they name in case at
// both ends of the alphabet: its texture Act\Zap is textures/act/zap.dds,
// its bone "arm" names its parent "ZONE" and "hand" names "ARM", it
// refers to the motion file zoo\Anim, which is ZOO/anim.omf, and that
// file's parameters name the bones "ZONE", "ARM" and "HAND".
TEST_F(GltfExportTest, NamesMatchWithoutRegardToCaseFromAToZ) {
  ChunkBuilder model;
  model.header_v4(1).texture("Act\\Zap");
  model.vertices(3, 1, 3,
                 concat_records({make_vertex_record(ogf::VERTEX60, {0, 0, 0}, {0, 1, 0}, {0, 0}, {0}),
                                 make_vertex_record(ogf::VERTEX60, {1, 0, 0}, {0, 1, 0}, {1, 0}, {1}),
                                 make_vertex_record(ogf::VERTEX60, {2, 0, 0}, {0, 1, 0}, {0, 1}, {2})}));
  model.indices(4, {0, 1, 2});
  bone_names(model, {{"zone", ""}, {"arm", "ZONE"}, {"hand", "ARM"}});
  model.begin_chunk(0x10);
  for (int i = 0; i < 3; ++i) ik_record(model, {0, 0, 0}, {1, 0, 0});
  model.end_chunk();
  model.begin_chunk(0x13).stringz("zoo\\Anim").end_chunk();
  const std::string source = write_model(model, "gamedata/meshes/act/model.ogf");

  ChunkBuilder motions;
  motions.begin_chunk(0x0E).u32(0).u32(4).u32(1).begin_chunk(1).stringz("wave").u32(1);
  // Track t holds the bone at (10 (t + 1), 0, 0); glTF mirrors x.
  for (const float x : {10.0f, 20.0f, 30.0f}) {
    motions.u8(2);
    quat(motions, 0, 0, 0, 32767).f32s({x, 0, 0});
  }
  motions.end_chunk().end_chunk();
  motions.begin_chunk(0x0F).u16(4).u16(1).stringz("default").u16(3);
  motions.stringz("HAND").u32(1).stringz("ARM").u32(0).stringz("ZONE").u32(2);
  motions.u16(1).stringz("wave").u32(0).u16(65535).u16(0).f32s({1, 1, 2, 2}).u32(0).end_chunk();
  write_model(motions, "gamedata/meshes/ZOO/anim.omf");
  std::filesystem::create_directories(path("gamedata/textures/act"));
  ASSERT_TRUE(write_file(path("gamedata/textures/act/zap.dds"), small_dds()));

  const ToolRun run = run_vortig({source, path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: animation 'wave', 1 frame, from anim.omf\n"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("glTF: texture Act\\Zap embedded\n"), std::string::npos) << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  const tinygltf::Model& m = asset.model;
  ASSERT_GE(m.nodes.size(), 3u);
  EXPECT_EQ(m.nodes[0].children, std::vector<int>{1});
  EXPECT_EQ(m.nodes[1].children, std::vector<int>{2});
  ASSERT_EQ(m.animations.size(), 1u);
  std::map<int, double> held_x;
  for (const tinygltf::AnimationChannel& channel : m.animations[0].channels)
    if (channel.target_path == "translation")
      held_x[channel.target_node] =
          accessor_values(m, m.animations[0].samplers[static_cast<std::size_t>(channel.sampler)].output).at(0);
  EXPECT_EQ(held_x, (std::map<int, double>{{0, -30}, {1, -10}, {2, -20}}));
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.materials.at(0).pbrMetallicRoughness.baseColorTexture.index, 0);
}

// Two child meshes name the same texture (fx\glow): it is decoded, written
// and said once, and both materials take it.
TEST_F(GltfExportTest, TextureSharedByTwoMeshesIsWrittenOnce) {
  ChunkBuilder b;
  b.header_v4(1);
  b.begin_chunk(9);
  for (std::uint32_t child = 0; child < 2; ++child) {
    b.begin_chunk(child).header_v4(0).texture("fx\\glow");
    const auto x = static_cast<float>(child);
    b.vertices(3, 0x112, 3,
               concat_records({make_vertex_record(ogf::VERTEX32, {x, 0, 0}), make_vertex_record(ogf::VERTEX32, {x + 1, 0, 0}),
                               make_vertex_record(ogf::VERTEX32, {x, 1, 0})}));
    b.indices(4, {0, 1, 2});
    b.end_chunk();
  }
  b.end_chunk();
  const std::string source = write_model(b);
  std::filesystem::create_directories(path("textures/fx"));
  ASSERT_TRUE(write_file(path("textures/fx/glow.dds"), small_dds()));
  struct Case {
    const char* destination;
    const char* line;
  };
  for (const Case& c : {Case{"out.glb", "glTF: texture fx\\glow embedded\n"},
                        Case{"out.gltf", "glTF: texture fx\\glow written as out_0.png\n"}}) {
    SCOPED_TRACE(c.destination);
    const ToolRun run = run_vortig({source, path(c.destination)});
    ASSERT_EQ(run.status, 0) << run.console;
    const std::size_t first = run.console.find(c.line);
    EXPECT_NE(first, std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("glTF: texture", first + 1), std::string::npos) << run.console;
    const LoadedAsset asset = load_asset(path(c.destination));
    ASSERT_TRUE(asset.ok) << asset.message;
    const tinygltf::Model& model = asset.model;
    ASSERT_EQ(model.images.size(), 1u);
    // The DDS's first pixel, red, read back from the PNG (RGBA).
    ASSERT_EQ(model.images[0].width, 2);
    ASSERT_EQ(model.images[0].height, 2);
    EXPECT_EQ(std::vector<unsigned char>(model.images[0].image.begin(), model.images[0].image.begin() + 4),
              (std::vector<unsigned char>{255, 0, 0, 255}));
    ASSERT_EQ(model.materials.size(), 2u);
    for (const tinygltf::Material& material : model.materials) {
      const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
      ASSERT_GE(texture, 0);
      EXPECT_EQ(model.textures.at(static_cast<std::size_t>(texture)).source, 0);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path("out_1.png")));
}

// ---- destinations, exit status, files left ----

TEST_F(GltfExportTest, DestinationsEndingInGlbOrGltfInAnyCaseAreExported) {
  const std::string source = write_model(two_bone_model());
  ASSERT_EQ(run_vortig({source, path("OUT.GLB")}).status, 0);
  EXPECT_EQ(read_file(path("OUT.GLB")).value_or("").substr(0, 4), "glTF");
  ASSERT_EQ(run_vortig({source, path("Out.GlTf")}).status, 0);
  EXPECT_EQ(read_file(path("Out.GlTf")).value_or("").substr(0, 1), "{");
  EXPECT_TRUE(std::filesystem::exists(path("Out.bin")));
  // Any other name goes to the tool's own writer.
  ASSERT_EQ(run_vortig({source, path("out.glb.x")}).status, 0);
  EXPECT_EQ(read_file(path("out.glb.x")).value_or("?").substr(0, 4), "xof ");
}

// Names with blanks are written as such, and named in the JSON
// percent-encoded.
TEST_F(GltfExportTest, SideFilesAreNamedAfterTheDestinationWithEncodedUris) {
  ASSERT_EQ(run_vortig({write_model(two_bone_model()), path("my model.gltf")}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(path("my model.bin")));
  const std::string json = read_file(path("my model.gltf")).value_or("");
  EXPECT_NE(json.find("\"uri\":\"my%20model.bin\""), std::string::npos) << json;
}

TEST_F(GltfExportTest, FailedRunsLeaveNoFileTheyCreatedAndTouchNoOther) {
  ChunkBuilder unknown_version;
  unknown_version.begin_chunk(1).u8(2).u8(1).fill(42).end_chunk();
  const std::string v2 = write_model(unknown_version, "v2.ogf");
  const std::string model = write_model(two_bone_model());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string console;
  };
  const Case cases[] = {
      {"unwritable destination", {model, path("no/such/folder/out.glb")}, "OGF: cannot open file for write.\n"},
      {"unknown version", {v2, path("out.glb")}, "X-Ray OGF v2 (type 0x01)\n!!! unknown type\n"},
      {"motion file as the source",
       {write_model(lift_motion_file(), "lift.omf"), path("out.glb")},
       "OGF: the source is a motion file (.omf), not a model: there is nothing to convert.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = run_vortig(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, c.console);
    EXPECT_FALSE(std::filesystem::exists(path("out.glb")));
  }
  // A destination that was there before is left as it was.
  ASSERT_TRUE(write_file(path("kept.gltf"), std::string_view("before")));
  EXPECT_EQ(run_vortig({v2, path("kept.gltf")}).status, 1);
  EXPECT_EQ(read_file(path("kept.gltf")), "before");
  EXPECT_FALSE(std::filesystem::exists(path("kept.bin")));
}

// A model of 2000 vertices: its buffer is far larger than the console.
TEST_F(GltfExportTest, WriteThatFailsHalfWayLeavesNoFile) {
  ChunkBuilder b;
  b.header_v4(0);
  std::vector<std::uint8_t> records;
  for (int k = 0; k < 2000; ++k) {
    const auto record = make_vertex_record(ogf::VERTEX32, {static_cast<float>(k), 0, 0});
    records.insert(records.end(), record.begin(), record.end());
  }
  b.vertices(3, 0x112, 2000, records);
  b.indices(4, {0, 1, 2});
  const std::string model = write_model(b);
  for (const char* name : {"out.glb", "out.gltf"}) {
    SCOPED_TRACE(name);
    ToolRun run;
    {
      FileSizeLimit limit(16 * 1024);
      if (!limit.active()) GTEST_SKIP() << "no file size limit here";
      run = run_vortig({model, path(name)});
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.console.find("OGF: cannot write the destination file.\n"), std::string::npos) << run.console;
    for (const char* file : {"out.glb", "out.gltf", "out.bin"}) EXPECT_FALSE(std::filesystem::exists(path(file))) << file;
  }
}

}  // namespace
}  // namespace gltf_test
