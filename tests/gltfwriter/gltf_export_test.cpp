// The glTF export through vortig: skeleton, skin and animation posed from
// the written file and compared with positions worked out by hand from the
// engine's conventions; skin weights of every vertex layout; motion files
// by name, by reference and on the command line; textures; the files a run
// leaves.

#include <filesystem>
#include <fstream>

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
ChunkBuilder two_bone_model() {
  ChunkBuilder b;
  b.header_v4(1);
  b.texture("act\\arm");
  b.vertices(3, 1, 3,
             concat_records({make_vertex_record(ogf::VERTEX60, {0.5f, 0, 0}, {0, 1, 0}, {0, 0}, {0}),
                             make_vertex_record(ogf::VERTEX60, {-1, 3, 6}, {0, 1, 0}, {1, 0}, {1}),
                             make_vertex_record(ogf::VERTEX60, {0, 0, 1}, {0, 1, 0}, {0, 1}, {0})}));
  b.indices(4, {0, 1, 2});
  bone_names(b, {{"root", ""}, {"arm", "root"}});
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

}  // namespace
}  // namespace gltf_test
