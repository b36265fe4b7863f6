// glTF models built in code (tinygltf) through fictor ogf: the stored bind
// pose and keys against values worked out by hand from the engine's facts,
// links beyond what a vertex layout holds, a primitive split into meshes,
// several roots, no skin, the interpolations, and every refusal: each
// with its message, status 1 and no file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "fictor/fictor_texts.h"
#include "gltfreader/gltf_reader.h"
#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "tests/ogfwriter/gltf_builder.h"
#include "tests/ogfwriter/ogf_test_support.h"
#include "tests/support/scratch_directory.h"

namespace {

using ogf_test::GltfBuilder;
using ogf_test::read_back;
using ogf_test::run_fictor;
using ogf_test::text_of;

constexpr double S45 = 0.70710678118654752;  // sin 45 degrees = cos 45 degrees

// ---- a small 4 x 4 algebra of the tests' own (column-major, as glTF) ----
using M4 = std::array<double, 16>;
M4 trs(double tx, double ty, double tz, double qx, double qy, double qz, double qw) {
  return M4{1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy), 0,
            2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx), 0,
            2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy), 0,
            tx, ty, tz, 1};
}
M4 mul(const M4& a, const M4& b) {
  M4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
  return out;
}
// The inverse of a rotation and translation.
M4 rigid_inverse(const M4& m) {
  M4 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[4 * c + r] = m[4 * r + c];
  for (int r = 0; r < 3; ++r) out[12 + r] = -(out[r] * m[12] + out[4 + r] * m[13] + out[8 + r] * m[14]);
  out[15] = 1;
  return out;
}
std::vector<float> as_floats(std::initializer_list<M4> matrices) {
  std::vector<float> out;
  for (const M4& m : matrices)
    for (double v : m) out.push_back(static_cast<float>(v));
  return out;
}

// Two bones: "Root" at (1, 2, 3) turned a quarter about +y, and "Child" a
// unit up from it turned a quarter about +x; a triangle on each; the skin's
// inverse bind matrices undo their places.
struct TwoBones {
  int root, child, skin;
};
// With `armature`, both stand under a node "Armature" placed 10 units
// up z, as Blender exports them, with the mesh beside them: its vertices
// are in the armature's space, and so are the bind matrices.
TwoBones two_bones(GltfBuilder& b, bool armature = false) {
  TwoBones t;
  t.root = b.node("Root", {1, 2, 3}, {0, S45, 0, S45});
  t.child = b.node("Child", {0, 1, 0}, {S45, 0, 0, S45});
  b.child(t.root, t.child);
  int holder = -1;
  if (armature) {
    holder = b.node("Armature", {0, 0, 10});
    b.child(holder, t.root);
    b.root(holder);
  } else {
    b.root(t.root);
  }
  const M4 root = trs(1, 2, 3, 0, S45, 0, S45);
  const M4 child = mul(root, trs(0, 1, 0, S45, 0, 0, S45));
  t.skin = b.skin({t.root, t.child}, b.floats(as_floats({rigid_inverse(root), rigid_inverse(child)}), 16));
  const int positions = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2, 0, 1, 2, 0, 0, 3, 0}, 3);
  const int normals = b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
  const int uvs = b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 2);
  const int joints = b.shorts({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4);
  const int weights = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4);
  const int mesh = b.mesh({{"POSITION", positions}, {"NORMAL", normals}, {"TEXCOORD_0", uvs}, {"JOINTS_0", joints},
                           {"WEIGHTS_0", weights}},
                          b.uints({0, 1, 2, 3, 4, 5}));
  const int body = b.node("body");
  b.model.nodes[static_cast<std::size_t>(body)].mesh = mesh;
  b.model.nodes[static_cast<std::size_t>(body)].skin = t.skin;
  if (armature)
    b.child(holder, body);
  else
    b.root(body);
  return t;
}

// A key's stored integers.
std::array<int, 4> stored(const ogf::KeyRotation& q) {
  return {static_cast<int>(std::lround(q[0] * 32767)), static_cast<int>(std::lround(q[1] * 32767)),
          static_cast<int>(std::lround(q[2] * 32767)), static_cast<int>(std::lround(q[3] * 32767))};
}

TEST(GltfModels, TwoBonesBindPoseAndQuarterTurns) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  // A quarter turn of the child about each axis in a second, linear.
  const char* names[] = {"Turn_X", "turn_y", "turn_z"};
  for (int axis = 0; axis < 3; ++axis) {
    tinygltf::Animation animation;
    animation.name = names[axis];
    std::vector<float> end = {0, 0, 0, static_cast<float>(S45)};
    end[static_cast<std::size_t>(axis)] = static_cast<float>(S45);
    b.channel(animation, t.child, "rotation", {0, 1}, {0, 0, 0, 1, end[0], end[1], end[2], end[3]});
    b.model.animations.push_back(animation);
  }
  b.write(scratch.file("in.glb"));
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, text_of([&](auto& out) { fictor::text::wrote_model(out, scratch.file("out.ogf"), 1, 2, 3); }));
  const ogf::Model m = read_back(scratch.file("out.ogf"));
  ASSERT_EQ(m.bones.size(), 2u);
  EXPECT_EQ(m.bones[0].name, "root");
  EXPECT_EQ(m.bones[1].name, "child");
  EXPECT_EQ(m.bones[1].parent_name, "root");
  // The root: a quarter turn about +y mirrors into the engine's rows
  // ((0,0,1), (0,1,0), (-1,0,0)), which setHPB makes with h = 90 degrees:
  // bind_rot = (-p, -h, -b) = (0, -90, 0) degrees; its place (1, 2, 3)
  // mirrors to (-1, 2, 3).
  const double quarter = std::numbers::pi / 2;
  const std::array<double, 3> root_rot = {0, -quarter, 0}, child_rot = {quarter, 0, 0};
  const std::array<double, 3> root_pos = {-1, 2, 3}, child_pos = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m.ik[0].bind_rot[i], root_rot[i], 1e-6);
    EXPECT_NEAR(m.ik[0].bind_pos[i], root_pos[i], 1e-6);
    // The child: a quarter turn about +x is the rows ((1,0,0), (0,0,1),
    // (0,-1,0)): p = -90 degrees, so bind_rot = (90, 0, 0) degrees.
    EXPECT_NEAR(m.ik[1].bind_rot[i], child_rot[i], 1e-6);
    EXPECT_NEAR(m.ik[1].bind_pos[i], child_pos[i], 1e-6);
  }
  // The vertices in model space, mirrored: (1, 0, 0) is (-1, 0, 0); the
  // triangle's order reversed.
  ASSERT_EQ(m.meshes.size(), 1u);
  EXPECT_EQ(m.meshes[0].positions[3], -1.0f);
  EXPECT_EQ(m.meshes[0].indices, (std::vector<std::uint16_t>{0, 2, 1, 3, 5, 4}));
  EXPECT_EQ(m.meshes[0].vertex_type_id, ogf::VERTEX_TYPE_1_LINK);
  EXPECT_EQ(m.meshes[0].shader, "models\\model");
  // Keys: the stored quaternion is the conjugate of the engine's textbook
  // one: a turn about +x by a, mirrored, stays a turn about +x, stored as
  // (-sin a/2, 0, 0, cos a/2); about +y or +z the mirror turns it the other
  // way, stored as (0, sin a/2, 0, cos a/2) and (0, 0, sin a/2, cos a/2).
  // 32767 sin 45 = 23170, 32767 sin 22.5 = 12539, 32767 cos 22.5 = 30273.
  ASSERT_EQ(m.motions.size(), 3u);
  const std::array<std::array<int, 4>, 3> quarter_keys = {
      {{-23170, 0, 0, 23170}, {0, 23170, 0, 23170}, {0, 0, 23170, 23170}}};
  const std::array<std::array<int, 4>, 3> eighth_keys = {
      {{-12539, 0, 0, 30273}, {0, 12539, 0, 30273}, {0, 0, 12539, 30273}}};
  for (int axis = 0; axis < 3; ++axis) {
    const ogf::MotionKeys& motion = m.motions[static_cast<std::size_t>(axis)];
    EXPECT_EQ(motion.name, std::string(axis == 0 ? "turn_x" : names[axis]));
    ASSERT_EQ(motion.frames, 31u);  // 30 frames a second, both ends
    const ogf::TrackKeys& child = motion.tracks[1];
    EXPECT_FALSE(child.rotation_held);
    EXPECT_EQ(stored(child.rotations[0]), (std::array<int, 4>{0, 0, 0, 32767}));
    EXPECT_EQ(stored(child.rotations[15]), eighth_keys[static_cast<std::size_t>(axis)]);
    EXPECT_EQ(stored(child.rotations[30]), quarter_keys[static_cast<std::size_t>(axis)]);
    // Its place holds: one value and the flag.
    EXPECT_TRUE(child.translation_held);
    EXPECT_NEAR(child.translations[0][1], 1.0, 1e-7);
    // The root, not animated, holds its rest pose: the key of its bind
    // rotation (a quarter about +y) and its place.
    const ogf::TrackKeys& root = motion.tracks[0];
    EXPECT_TRUE(root.rotation_held);
    EXPECT_TRUE(root.translation_held);
    EXPECT_EQ(stored(root.rotations[0]), (std::array<int, 4>{0, 23170, 0, 23170}));
    EXPECT_NEAR(root.translations[0][0], -1.0, 1e-7);
  }
  // One partition with every bone, and the default parameters.
  ASSERT_TRUE(m.motion_params.has_value());
  ASSERT_EQ(m.motion_params->partitions.size(), 1u);
  EXPECT_EQ(m.motion_params->partitions[0].bones.size(), 2u);
  const ogf::MotionDef& def = m.motion_params->motions[0];
  EXPECT_EQ(def.flags, 0u);
  EXPECT_EQ(def.speed, 1.0f);
  EXPECT_EQ(def.power, 1.0f);
  EXPECT_EQ(def.accrue, 2.0f);
  EXPECT_EQ(def.falloff, 2.0f);
  EXPECT_TRUE(def.marks.empty());
  EXPECT_EQ(m.ik[0].game_mtl_name, "default_object");
  EXPECT_EQ(m.ik[0].mass, 10.0f);
  ogf_test::expect_engine_loads(scratch.file("out.ogf"), {});
}

// A node above the joints (Blender's armature) moves the model in the
// scene, not its bones in the model: the bind pose and the keys are as
// without it.
TEST(GltfModels, ArmatureNodeAboveTheJoints) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b, true);
  tinygltf::Animation animation;
  animation.name = "hold";
  b.channel(animation, t.root, "translation", {0, 1}, {1, 2, 3, 1, 2, 4});
  b.model.animations.push_back(animation);
  b.write(scratch.file("in.glb"));
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf")});
  ASSERT_EQ(run.status, 0) << run.err;
  const ogf::Model m = read_back(scratch.file("out.ogf"));
  ASSERT_EQ(m.bones.size(), 2u);
  EXPECT_NEAR(m.ik[0].bind_pos[0], -1.0, 1e-6);
  EXPECT_NEAR(m.ik[0].bind_pos[2], 3.0, 1e-6);
  EXPECT_NEAR(m.ik[0].bind_rot[1], -std::numbers::pi / 2, 1e-6);
  ASSERT_EQ(m.motions.size(), 1u);
  EXPECT_NEAR(m.motions[0].tracks[0].translations[0][2], 3.0, 1e-6);
  EXPECT_NEAR(m.motions[0].tracks[0].translations[30][2], 4.0, 1e-6);
  EXPECT_EQ(m.meshes[0].positions[3], -1.0f);
  ogf_test::expect_engine_loads(scratch.file("out.ogf"), {});
}

// STEP holds a key until the next; CUBICSPLINE follows the Hermite curve
// with the tangents scaled by the keys' interval; a rotation whose keys
// change sign turns the short way.
TEST(GltfModels, StepCubicsplineAndSignFlips) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  tinygltf::Animation animation;
  animation.name = "curves";
  b.channel(animation, t.child, "translation", {0, 0.5f}, {0, 1, 0, 0, 2, 0}, "STEP");
  // From (1, 2, 3) to (1, 3, 3) in a second, out tangent (0, 3, 0) at the
  // first key, in tangent 0 at the last.
  b.channel(animation, t.root, "translation", {0, 1},
            {0, 0, 0, 1, 2, 3, 0, 3, 0, 0, 0, 0, 1, 3, 3, 0, 0, 0}, "CUBICSPLINE");
  // A scale of 1 is nothing to say; one of 2 is.
  b.channel(animation, t.child, "scale", {0, 1}, {1, 1, 1, 1, 1, 1});
  b.channel(animation, t.root, "scale", {0, 1}, {1, 1, 1, 2, 2, 2});
  // The identity, then a quarter about +y given as its negative.
  b.channel(animation, t.child, "rotation", {0, 1},
            {0, 0, 0, 1, 0, -static_cast<float>(S45), 0, -static_cast<float>(S45)});
  b.model.animations.push_back(animation);
  b.write(scratch.file("in.glb"));
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, text_of([](auto& out) { fictor::text::note_scale_ignored(out, "curves"); }));
  const ogf::Model m = read_back(scratch.file("out.ogf"));
  ASSERT_EQ(m.motions.size(), 1u);
  const ogf::TrackKeys& child = m.motions[0].tracks[1];
  const ogf::TrackKeys& root = m.motions[0].tracks[0];
  // STEP: frame 14 (0.467 s) still the first key, frame 15 (0.5 s) the
  // second. 8- or 16-bit keys over 1 to 2: within 1/254 either way.
  EXPECT_NEAR(child.translations[14][1], 1.0, 1.0 / 254);
  EXPECT_NEAR(child.translations[15][1], 2.0, 1.0 / 254);
  // CUBICSPLINE: y = 2 + (3s^2 - 2s^3) + 3(s^3 - 2s^2 + s), at s = 0.5
  // 2 + 0.5 + 3 x 0.125 = 2.875; 16-bit keys over 2 to 3 (the curve stays
  // within 2 to 3.2), half a step of error at most.
  EXPECT_NEAR(root.translations[15][1], 2 + 0.875, 3.0 / 65534 + 1e-6);
  EXPECT_NEAR(root.translations[0][1], 2.0, 3.0 / 65534 + 1e-6);
  EXPECT_NEAR(root.translations[30][1], 3.0, 3.0 / 65534 + 1e-6);
  // The short way: half-way is an eighth about +y, stored as
  // (0, sin 22.5, 0, cos 22.5) up to sign.
  std::array<int, 4> half = stored(child.rotations[15]);
  if (half[3] < 0)
    for (int& v : half) v = -v;
  EXPECT_EQ(half, (std::array<int, 4>{0, 12539, 0, 30273}));
  ogf_test::expect_engine_loads(scratch.file("out.ogf"), {});
}

// The builder's model through fictor ogf, read back (an empty model where
// the run failed).
ogf::Model written_back(GltfBuilder& b, const ScratchDirectory& scratch) {
  b.write(scratch.file("in.glb"));
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf")});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? read_back(scratch.file("out.ogf")) : ogf::Model{};
}

// CUBICSPLINE tangents are per second: the Hermite basis takes them times
// the keys' interval. Keys at 0 and 2 s, y from 2 to 3; at frame 30 (1 s,
// s = 0.5) h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125, and the interval
// is 2:
//   out-tangent 3, in-tangent 0: y = 0.5 x 2 + 0.125 x 2 x 3 + 0.5 x 3 = 3.25
//   out-tangent 0, in-tangent 3: y = 0.5 x 2 + 0.5 x 3 - 0.125 x 2 x 3 = 1.75
// (unscaled tangents would give 2.875 and 2.125). The curves span 2 to
// 3.25 and 1.75 to 3, stored in 16-bit keys: within half a step of 1.25 /
// 65534.
TEST(GltfModels, CubicsplineTangentsAreScaledByTheKeysInterval) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  struct Row {
    float out_tangent, in_tangent;
    double y_at_frame_30;
  };
  const Row rows[] = {{3, 0, 3.25}, {0, 3, 1.75}};
  for (const Row& row : rows) {
    tinygltf::Animation animation;
    animation.name = "curve" + std::to_string(b.model.animations.size());
    // Per key: in-tangent, value, out-tangent.
    b.channel(animation, t.root, "translation", {0, 2},
              {0, 0, 0, 1, 2, 3, 0, row.out_tangent, 0, 0, row.in_tangent, 0, 1, 3, 3, 0, 0, 0}, "CUBICSPLINE");
    b.model.animations.push_back(animation);
  }
  const ogf::Model m = written_back(b, scratch);
  ASSERT_EQ(m.motions.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_EQ(m.motions[i].frames, 61u);
    const ogf::TrackKeys& root = m.motions[i].tracks[0];
    ASSERT_FALSE(root.translation_held);
    EXPECT_NEAR(root.translations[30][1], rows[i].y_at_frame_30, 1.25 / 65534 + 1e-6) << m.motions[i].name;
    EXPECT_NEAR(root.translations[60][1], 3.0, 1.25 / 65534 + 1e-6) << m.motions[i].name;
  }
}

// Each rotation key lies on the side of the one before (q and -q are one
// rotation, and the engine blends keys as they are stored): a full turn
// about y in LINEAR keys a quarter apart (0, 90, 180, 270 and 360 degrees
// at 0, 0.25, 0.5, 0.75 and 1 s, glTF's (0, sin a/2, 0, cos a/2)) gives
// keys whose neighbours have positive dot products, ending at half of 360
// degrees: w = cos 180 = -1, stored -32767.
TEST(GltfModels, RotationKeysStayOnTheSideOfTheKeyBefore) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  tinygltf::Animation animation;
  animation.name = "full_turn";
  const float s = static_cast<float>(S45);
  b.channel(animation, t.child, "rotation", {0, 0.25f, 0.5f, 0.75f, 1},
            {0, 0, 0, 1, 0, s, 0, s, 0, 1, 0, 0, 0, s, 0, -s, 0, 0, 0, -1});
  b.model.animations.push_back(animation);
  const ogf::Model m = written_back(b, scratch);
  ASSERT_EQ(m.motions.size(), 1u);
  const ogf::TrackKeys& child = m.motions[0].tracks[1];
  ASSERT_EQ(child.rotations.size(), 31u);
  for (std::size_t f = 1; f < child.rotations.size(); ++f) {
    const std::array<int, 4> a = stored(child.rotations[f - 1]), c = stored(child.rotations[f]);
    EXPECT_GT(std::int64_t{a[0]} * c[0] + std::int64_t{a[1]} * c[1] + std::int64_t{a[2]} * c[2] + std::int64_t{a[3]} * c[3], 0)
        << "frames " << f - 1 << " and " << f;
  }
  EXPECT_EQ(stored(child.rotations[0]), (std::array<int, 4>{0, 0, 0, 32767}));
  EXPECT_EQ(stored(child.rotations[30]), (std::array<int, 4>{0, 0, 0, -32767}));
}

// The binormal from glTF's TANGENT: glTF's bitangent, cross(normal,
// tangent) x w, points along decreasing v, the engine's binormal along
// increasing v. A quad in glTF's xy plane facing +z, u along +x and v
// growing along -y, with TANGENT (1, 0, 0, w): the bitangent
// cross((0, 0, 1), (1, 0, 0)) x w = (0, w, 0), so the binormal is
// (0, -w, 0), which the mirror of x keeps: (0, -1, 0), the way v grows,
// for w = +1, (0, 1, 0) for w = -1; the tangent mirrors to (-1, 0, 0).
TEST(GltfModels, BinormalFromTheTangentsSign) {
  struct Row {
    float w;
    std::array<float, 3> binormal;
  };
  const Row rows[] = {{1, {0, -1, 0}}, {-1, {0, 1, 0}}};
  ScratchDirectory scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.w);
    GltfBuilder b;
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0, 0, -1, 0, 1, -1, 0}, 3)},
                             {"NORMAL", b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3)},
                             {"TEXCOORD_0", b.floats({0, 0, 1, 0, 0, 1, 1, 1}, 2)},
                             {"TANGENT", b.floats({1, 0, 0, row.w, 1, 0, 0, row.w, 1, 0, 0, row.w, 1, 0, 0, row.w}, 4)}},
                            b.uints({0, 2, 1, 1, 2, 3}));
    const int node = b.node("quad");
    b.model.nodes[static_cast<std::size_t>(node)].mesh = mesh;
    b.root(node);
    const ogf::Model m = written_back(b, scratch);
    ASSERT_EQ(m.meshes.size(), 1u);
    ASSERT_EQ(m.meshes[0].binormals.size(), 12u);
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.meshes[0].tangents[3 * k + i], i == 0 ? -1.0f : 0.0f, 1e-6) << "vertex " << k;
        EXPECT_NEAR(m.meshes[0].binormals[3 * k + i], row.binormal[i], 1e-6) << "vertex " << k;
      }
  }
}

// Five bones on one vertex: the four largest are kept (two with --game
// soc), renormalised, and it is said.
TEST(GltfModels, FiveInfluences) {
  ScratchDirectory scratch;
  GltfBuilder b;
  std::vector<int> bones;
  bones.push_back(b.node("b0"));
  b.root(bones[0]);
  for (int i = 1; i < 5; ++i) {
    bones.push_back(b.node("b" + std::to_string(i)));
    b.child(bones[0], bones.back());
  }
  M4 identity = trs(0, 0, 0, 0, 0, 0, 1);
  const int skin = b.skin(bones, b.floats(as_floats({identity, identity, identity, identity, identity}), 16));
  const int positions = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
  // Vertex 0: 0.05, 0.4, 0.1, 0.3 on bones 0..3 and 0.15 on bone 4.
  const int joints0 = b.shorts({0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 4);
  const int weights0 = b.floats({0.05f, 0.4f, 0.1f, 0.3f, 1, 0, 0, 0, 1, 0, 0, 0}, 4);
  const int joints1 = b.shorts({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4);
  const int weights1 = b.floats({0.15f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4);
  const int mesh = b.mesh({{"POSITION", positions}, {"JOINTS_0", joints0}, {"WEIGHTS_0", weights0},
                           {"JOINTS_1", joints1}, {"WEIGHTS_1", weights1}},
                          -1);
  const int body = b.node("body");
  b.model.nodes[static_cast<std::size_t>(body)].mesh = mesh;
  b.model.nodes[static_cast<std::size_t>(body)].skin = skin;
  b.root(body);
  b.write(scratch.file("in.glb"));

  const FictorRun cop = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("cop.ogf")});
  ASSERT_EQ(cop.status, 0) << cop.err;
  EXPECT_NE(cop.err.find(text_of([](auto& out) { fictor::text::note_links_dropped(out, 1, 4); })), std::string::npos)
      << cop.err;
  const ogf::Model m = read_back(scratch.file("cop.ogf"));
  ASSERT_EQ(m.meshes.size(), 1u);
  EXPECT_EQ(m.meshes[0].vertex_type_id, 4u);  // the id the games' own 4-link meshes hold
  // 0.4, 0.3, 0.15, 0.1 of 0.95, largest first.
  const std::vector<std::int32_t> bones4(m.meshes[0].link_bones.begin(), m.meshes[0].link_bones.begin() + 4);
  EXPECT_EQ(bones4, (std::vector<std::int32_t>{1, 3, 4, 2}));
  const double kept[] = {0.4 / 0.95, 0.3 / 0.95, 0.15 / 0.95, 0.1 / 0.95};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.meshes[0].link_weights[static_cast<std::size_t>(i)], kept[i], 1e-6);
  ogf_test::expect_engine_loads(scratch.file("cop.ogf"), {});

  const FictorRun soc =
      run_fictor({"ogf", scratch.file("in.glb"), scratch.file("soc.ogf"), "--game", "soc"});
  ASSERT_EQ(soc.status, 0) << soc.err;
  EXPECT_NE(soc.err.find(text_of([](auto& out) { fictor::text::note_links_dropped(out, 1, 2); })), std::string::npos)
      << soc.err;
  const ogf::Model s = read_back(scratch.file("soc.ogf"));
  EXPECT_EQ(s.meshes[0].vertex_type_id, ogf::VERTEX_TYPE_2_LINKS);
  EXPECT_NEAR(s.meshes[0].link_weights[0], 0.4 / 0.7, 1e-6);
  EXPECT_NEAR(s.meshes[0].link_weights[1], 0.3 / 0.7, 1e-6);
  ogf_test::expect_engine_loads(scratch.file("soc.ogf"), {}, engine_check::Game::SOC);
}

// 70,000 vertices in one primitive: meshes of at most 65,536 vertices,
// every triangle kept.
TEST(GltfModels, LargePrimitiveIsSplit) {
  ScratchDirectory scratch;
  GltfBuilder b;
  constexpr std::uint32_t VERTICES = 70000;
  std::vector<float> positions;
  for (std::uint32_t k = 0; k < VERTICES; ++k)
    positions.insert(positions.end(), {static_cast<float>(k % 100) * 0.01f, static_cast<float>(k / 100) * 0.01f, 0});
  std::vector<std::uint32_t> indices;
  for (std::uint32_t k = 0; k + 2 < VERTICES; k += 2) indices.insert(indices.end(), {k, k + 1, k + 2});
  const int mesh = b.mesh({{"POSITION", b.floats(positions, 3)}}, b.uints(indices));
  const int node = b.node("big");
  b.model.nodes[static_cast<std::size_t>(node)].mesh = mesh;
  b.root(node);
  b.write(scratch.file("in.glb"));
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(text_of([](auto& out) { fictor::text::note_mesh_split(out, "mesh0", 2); })), std::string::npos)
      << run.err;
  const ogf::Model m = read_back(scratch.file("out.ogf"));
  ASSERT_EQ(m.meshes.size(), 2u);
  std::size_t triangles = 0;
  for (const ogf::Mesh& mesh_read : m.meshes) {
    EXPECT_LE(mesh_read.vertex_count, 65536u);
    triangles += mesh_read.indices.size() / 3;
  }
  EXPECT_EQ(triangles, indices.size() / 3);
  ogf_test::expect_engine_loads(scratch.file("out.ogf"), {});
}

// Two roots get a new one; a file without a skin gets one bone that holds
// every mesh, where its node puts it.
TEST(GltfModels, TwoRootsAndNoSkin) {
  ScratchDirectory scratch;
  {
    GltfBuilder b;
    const int a = b.node("a", {1, 0, 0});
    const int c = b.node("c", {0, 1, 0});
    b.root(a);
    b.root(c);
    const M4 ia = rigid_inverse(trs(1, 0, 0, 0, 0, 0, 1)), ic = rigid_inverse(trs(0, 1, 0, 0, 0, 0, 1));
    const int skin = b.skin({a, c}, b.floats(as_floats({ia, ic}), 16));
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3)},
                             {"JOINTS_0", b.shorts({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 4)},
                             {"WEIGHTS_0", b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4)}},
                            -1);
    const int body = b.node("body");
    b.model.nodes[static_cast<std::size_t>(body)].mesh = mesh;
    b.model.nodes[static_cast<std::size_t>(body)].skin = skin;
    b.root(body);
    b.write(scratch.file("roots.glb"));
    const FictorRun run = run_fictor({"ogf", scratch.file("roots.glb"), scratch.file("roots.ogf")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(text_of([](auto& out) { fictor::text::note_new_root(out, 2); })), std::string::npos)
        << run.err;
    const ogf::Model m = read_back(scratch.file("roots.ogf"));
    ASSERT_EQ(m.bones.size(), 3u);
    EXPECT_EQ(m.bones[0].name, "root");
    EXPECT_EQ(m.bones[1].parent_name, "root");
    EXPECT_EQ(m.bones[2].parent_name, "root");
    EXPECT_NEAR(m.ik[1].bind_pos[0], -1.0, 1e-6);
    ogf_test::expect_engine_loads(scratch.file("roots.ogf"), {});
  }
  {
    GltfBuilder b;
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3)}}, -1);
    const int node = b.node("prop", {0, 0, 5});
    b.model.nodes[static_cast<std::size_t>(node)].mesh = mesh;
    b.root(node);
    // A node's animation moves no bone of a rigid model.
    tinygltf::Animation slide;
    b.channel(slide, node, "translation", {0, 1}, {0, 0, 5, 0, 0, 6});
    b.model.animations.push_back(slide);
    b.write(scratch.file("rigid.glb"));
    const FictorRun run = run_fictor({"ogf", scratch.file("rigid.glb"), scratch.file("rigid.ogf")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string in = scratch.file("rigid.glb");
    EXPECT_NE(run.err.find(text_of([&](auto& out) { fictor::text::note_no_skin(out, in); })), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(text_of([&](auto& out) { fictor::text::note_animations_left_out(out, in, 1); })),
              std::string::npos)
        << run.err;
    const ogf::Model m = read_back(scratch.file("rigid.ogf"));
    EXPECT_EQ(m.model_type, std::optional<std::uint8_t>(10));
    ASSERT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.meshes[0].positions[2], 5.0f);   // placed by its node
    EXPECT_EQ(m.meshes[0].positions[3], -1.0f);  // mirrored
    // Normals made from the triangle: it faces +z in glTF, and so in the
    // engine's space too (a mirror in x keeps z).
    EXPECT_NEAR(m.meshes[0].normals[2], 1.0, 1e-6);
    ogf_test::expect_engine_loads(scratch.file("rigid.ogf"), {});
  }
}

// Where the motions go: an animation from a motion file that the glTF
// references stays in that file; one of the model's own beside such
// references needs --omf, which then takes every animation and is
// referenced after the others.
TEST(GltfModels, MotionsOfReferencedFilesAndOfTheModel) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  b.model.scenes[0].extras_json_string = R"({"motion_refs": ["Actors\\Hands"]})";
  b.model.scenes[0].extras = tinygltf::Value(tinygltf::Value::Object{
      {"motion_refs", tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(std::string("Actors\\Hands"))})}});
  tinygltf::Animation from_file;
  from_file.name = "walk";
  from_file.extras = tinygltf::Value(tinygltf::Value::Object{{"motion_file", tinygltf::Value(std::string("actors/hands"))}});
  b.channel(from_file, t.child, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1});
  b.model.animations.push_back(from_file);
  b.write(scratch.file("referenced.glb"));
  const FictorRun referenced =
      run_fictor({"ogf", scratch.file("referenced.glb"), scratch.file("referenced.ogf")});
  ASSERT_EQ(referenced.status, 0) << referenced.err;
  const ogf::Model r = read_back(scratch.file("referenced.ogf"));
  EXPECT_TRUE(r.motions.empty());
  EXPECT_EQ(r.model_type, std::optional<std::uint8_t>(3));
  ASSERT_TRUE(r.motion_refs_counted.has_value());
  EXPECT_EQ(r.motion_refs_counted->names, (std::vector<std::string>{"actors\\hands"}));
  ogf_test::expect_engine_loads(scratch.file("referenced.ogf"), {});

  tinygltf::Animation own;
  own.name = "wave";
  b.channel(own, t.child, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1});
  b.model.animations.push_back(own);
  b.write(scratch.file("both.glb"));
  const FictorRun both = run_fictor({"ogf", scratch.file("both.glb"), scratch.file("both.ogf")});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, text_of([&](auto& out) {
              fictor::text::both_kinds_of_motions(out, scratch.file("both.glb"), "actors\\hands");
            }));
  EXPECT_FALSE(std::filesystem::exists(scratch.file("both.ogf")));
  const FictorRun with_omf = run_fictor({"ogf", scratch.file("both.glb"), scratch.file("both.ogf"), "--omf",
                                                   scratch.file("both_motions.omf"), "--ref", "actors\\both"});
  ASSERT_EQ(with_omf.status, 0) << with_omf.err;
  const ogf::Model m = read_back(scratch.file("both.ogf"));
  EXPECT_EQ(m.motion_refs_counted->names, (std::vector<std::string>{"actors\\hands", "actors\\both"}));
  EXPECT_EQ(read_back(scratch.file("both_motions.omf")).motions.size(), 2u);
  ogf_test::expect_engine_loads(scratch.file("both.ogf"), {scratch.file("both_motions.omf")});
  // The first game's engine reads references in chunk 0x13.
  const FictorRun soc = run_fictor({"ogf", scratch.file("both.glb"), scratch.file("soc.ogf"), "--omf",
                                              scratch.file("soc.omf"), "--game", "soc"});
  ASSERT_EQ(soc.status, 0) << soc.err;
  const ogf::Model s = read_back(scratch.file("soc.ogf"));
  ASSERT_TRUE(s.motion_refs_list.has_value());
  EXPECT_EQ(s.motion_refs_list->names, (std::vector<std::string>{"actors\\hands", "soc"}));
  ogf_test::expect_engine_loads(scratch.file("soc.ogf"), {scratch.file("soc.omf")}, engine_check::Game::SOC);
}

// Every refusal: its message, status 1, no file of the run.
// Which animations came from a referenced motion file: the export keeps,
// per animation, the name by which the model found its file (the reference,
// or FOLDER\NAME under a reference to a whole folder, or a command-line
// path).
TEST(GltfModels, AnimationsOfReferencedFilesAreToldByTheNameTheyWereFoundBy) {
  struct Row {
    const char* motion_file;
    bool referenced;
  };
  const std::vector<std::string> refs = {"actors\\hands", "anims\\crowd\\*"};
  const Row rows[] = {
      {"actors\\hands", true},        {"Actors/HANDS", true},         {"anims\\crowd\\walk", true},
      {"ANIMS/Crowd/run", true},       {"", false},                    {"hands.omf", false},
      {"actors\\hands\\x", false},    {"anims\\crowd", false},       {"anims\\crowd\\sub\\walk", false},
      {"other\\hands", false},        {"/tmp/extra/hands.omf", false},
  };
  for (const Row& row : rows) {
    const gltfreader::Animation animation(ogf::MotionDef{}, row.motion_file, 1, nullptr);
    EXPECT_EQ(gltfreader::from_reference(animation, refs), row.referenced) << row.motion_file;
  }
}

TEST(GltfModels, RefusedInputs) {
  ScratchDirectory scratch;
  const auto refused = [&](const std::string& name, const std::vector<std::uint8_t>& bytes,
                           const std::string& message) {
    SCOPED_TRACE(name);
    const std::string in = scratch.file(name + ".glb"), out = scratch.file(name + ".ogf");
    write_file(in, bytes);
    const FictorRun run = run_fictor({"ogf", in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
  };
  refused("not_gltf", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'g', 'l', 'T', 'F'},
          " is not a glTF file that can be read: ");
  {
    GltfBuilder b;
    std::vector<int> joints;
    joints.push_back(b.node("j0"));
    b.root(joints[0]);
    for (int i = 1; i < 65; ++i) {
      joints.push_back(b.node("j" + std::to_string(i)));
      b.child(joints[0], joints.back());
    }
    const int skin = b.skin(joints, -1);
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3)},
                             {"JOINTS_0", b.shorts({0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0}, 4)},
                             {"WEIGHTS_0", b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4)}},
                            -1);
    const int body = b.node("body");
    b.model.nodes[static_cast<std::size_t>(body)].mesh = mesh;
    b.model.nodes[static_cast<std::size_t>(body)].skin = skin;
    b.root(body);
    refused("65_bones", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_too_many_bones(out, scratch.file("65_bones.glb"), 65);
            }));
  }
  {
    GltfBuilder b;
    const int mesh = b.mesh({{"NORMAL", b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3)}}, -1);
    b.root(b.node("n"));
    b.model.nodes[0].mesh = mesh;
    refused("no_positions", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_no_positions(out, scratch.file("no_positions.glb"), "mesh0");
            }));
  }
  {
    GltfBuilder b;
    TwoBones t = two_bones(b);
    // The child is taken out of the scene: a joint the scene does not hold.
    b.model.nodes[static_cast<std::size_t>(t.root)].children.clear();
    refused("joint_outside", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_joint_not_in_scene(out, scratch.file("joint_outside.glb"), "skin 0",
                                                    static_cast<std::uint64_t>(t.child));
            }));
  }
  {
    GltfBuilder b;
    two_bones(b);
    // Every weight of the mesh set to 0.
    tinygltf::Accessor& weights =
        b.model.accessors[static_cast<std::size_t>(b.model.meshes[0].primitives[0].attributes.at("WEIGHTS_0"))];
    std::vector<unsigned char>& data = b.model.buffers[0].data;
    const tinygltf::BufferView& view = b.model.bufferViews[static_cast<std::size_t>(weights.bufferView)];
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(view.byteOffset),
              data.begin() + static_cast<std::ptrdiff_t>(view.byteOffset + view.byteLength), 0);
    refused("zero_weights", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_weights_zero(out, scratch.file("zero_weights.glb"), "mesh0", 6);
            }));
  }
  {
    GltfBuilder b;
    const float nan = std::nanf("");
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, nan, 0, 0, 0, 1, 0}, 3)}}, -1);
    b.root(b.node("n"));
    b.model.nodes[0].mesh = mesh;
    refused("nan", b.glb(), "holds numbers that are not finite (NaN or infinity)");
  }
  {
    GltfBuilder b;
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3)}}, -1);
    b.root(b.node("n"));
    b.model.nodes[0].mesh = mesh;
    b.model.extensionsUsed.push_back("KHR_draco_mesh_compression");
    b.model.extensionsRequired.push_back("KHR_draco_mesh_compression");
    refused("draco", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_extension_required(out, scratch.file("draco.glb"), "KHR_draco_mesh_compression");
            }));
  }
  {
    GltfBuilder b;
    const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0}, 3)}}, -1, TINYGLTF_MODE_LINE);
    b.root(b.node("n"));
    b.model.nodes[0].mesh = mesh;
    refused("lines", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_not_triangles(out, scratch.file("lines.glb"), "mesh0", 1);
            }));
  }
  {
    GltfBuilder b;
    const TwoBones t = two_bones(b);
    // A LINEAR sampler of 2 key times and 3 values: one value a time is
    // what LINEAR holds.
    tinygltf::Animation animation;
    animation.name = "three_for_two";
    b.channel(animation, t.child, "translation", {0, 1}, {0, 1, 0, 0, 2, 0, 0, 3, 0});
    const int output = animation.samplers[0].output;
    b.model.animations.push_back(animation);
    refused("three_for_two", b.glb(), text_of([&](auto& out) {
              fictor::text::gltf_bad_accessor(out, scratch.file("three_for_two.glb"), static_cast<std::uint64_t>(output),
                                              "it has another number of keys than its times");
            }));
  }
}

// 64 bones, j0 the root of the others, each turned and moved by two keys,
// at 0 and at `seconds`: every track changes at every frame.
std::vector<std::uint8_t> every_bone_moving(double seconds) {
  GltfBuilder b;
  std::vector<int> joints;
  joints.push_back(b.node("j0"));
  b.root(joints[0]);
  for (int i = 1; i < 64; ++i) {
    joints.push_back(b.node("j" + std::to_string(i)));
    b.child(joints[0], joints.back());
  }
  const int skin = b.skin(joints, -1);
  const int mesh = b.mesh({{"POSITION", b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3)},
                           {"NORMAL", b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3)},
                           {"JOINTS_0", b.shorts({0, 0, 0, 0, 1, 0, 0, 0, 63, 0, 0, 0}, 4)},
                           {"WEIGHTS_0", b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4)}},
                          -1);
  const int body = b.node("body");
  b.model.nodes[static_cast<std::size_t>(body)].mesh = mesh;
  b.model.nodes[static_cast<std::size_t>(body)].skin = skin;
  b.root(body);
  tinygltf::Animation animation;
  animation.name = "long";
  const float end = static_cast<float>(seconds);
  for (int joint : joints) {
    b.channel(animation, joint, "rotation", {0, end},
              {0, 0, 0, 1, 0, 0, static_cast<float>(S45), static_cast<float>(S45)});
    b.channel(animation, joint, "translation", {0, end}, {0, 0, 0, 1, 0, 0});
  }
  b.model.animations.push_back(animation);
  return b.glb();
}

// Key times that ask for more than the file can hold are refused before a
// key is made (quickly: sampling them would make billions of keys), with
// no file: the engine's frames per motion, and the motions chunk, whose
// size is a u32.
TEST(GltfModels, AnimationsLongerThanTheFilesHold) {
  ScratchDirectory scratch;
  const std::string in = scratch.file("in.glb"), ogf = scratch.file("out.ogf"), omf = scratch.file("out.omf");
  struct Row {
    double seconds;
    std::string message;
  };
  // 10^6 s is 30,000,001 frames. 2 x 10^5 s is 6,000,001 frames F within
  // the engine's limit, but a track that changes at every frame takes, at
  // most, 1 (flags) + 4 + 8F (rotation checksum and keys) + 4 + 6F + 12
  // (translation checksum, 16-bit keys, size) + 12 (offset) = 84,000,047
  // bytes; 64 of them, with the name "long", its 0 and the frame count
  // (9 bytes), are 5,376,003,017, and the chunk adds the count's sub-chunk
  // (12) and the motion's header (8): 5,376,003,037, past 4,294,967,295.
  const Row rows[] = {
      {1e6, text_of([&](auto& out) { fictor::text::gltf_too_many_frames(out, in, "long", 30000001); })},
      {2e5, text_of([&](auto& out) { fictor::text::motions_too_large(out, omf, 5376003037ull, "long", 6000001); })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    write_file(in, every_bone_moving(row.seconds));
    const FictorRun run = run_fictor({"ogf", in, ogf, "--omf", omf});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, row.message);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(ogf));
    EXPECT_FALSE(std::filesystem::exists(omf));
  }
}

// Two keys three hours apart: 324,001 frames, written a track at a time.
// The child turns a quarter about +x, the root slides 3 units along z;
// what no channel moves is held.
TEST(GltfModels, LongAnimationIsWritten) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  tinygltf::Animation animation;
  animation.name = "three_hours";
  constexpr float SECONDS = 3 * 3600;
  b.channel(animation, t.child, "rotation", {0, SECONDS},
            {0, 0, 0, 1, static_cast<float>(S45), 0, 0, static_cast<float>(S45)});
  b.channel(animation, t.root, "translation", {0, SECONDS}, {1, 2, 3, 1, 2, 6});
  b.model.animations.push_back(animation);
  b.write(scratch.file("in.glb"));
  const FictorRun run =
      run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf"), "--omf", scratch.file("out.omf")});
  ASSERT_EQ(run.status, 0) << run.err;
  const ogf::Model m = read_back(scratch.file("out.omf"));
  ASSERT_EQ(m.motions.size(), 1u);
  const ogf::MotionKeys& motion = m.motions[0];
  EXPECT_EQ(motion.frames, 324001u);  // 10,800 s x 30, both ends
  ASSERT_EQ(motion.tracks.size(), 2u);
  // The child's key at frame f is a turn about +x by 90 degrees x
  // f / 324,000, stored as (-sin a/2, 0, 0, cos a/2) x 32767: at a third,
  // 30 degrees: 32767 sin 15 = 8480.72, 32767 cos 15 = 31650.49; half-way,
  // 45 degrees: 12539.39, 30272.76; at the end, 90: 23169.77 twice.
  const ogf::TrackKeys& child = motion.tracks[1];
  EXPECT_FALSE(child.rotation_held);
  ASSERT_EQ(child.rotations.size(), 324001u);
  EXPECT_EQ(stored(child.rotations[0]), (std::array<int, 4>{0, 0, 0, 32767}));
  EXPECT_EQ(stored(child.rotations[108000]), (std::array<int, 4>{-8481, 0, 0, 31650}));
  EXPECT_EQ(stored(child.rotations[162000]), (std::array<int, 4>{-12539, 0, 0, 30273}));
  EXPECT_EQ(stored(child.rotations[324000]), (std::array<int, 4>{-23170, 0, 0, 23170}));
  EXPECT_TRUE(child.translation_held);
  EXPECT_NEAR(child.translations[0][1], 1.0, 1e-7);
  // The root holds its bind rotation; its place, mirrored, goes from
  // (-1, 2, 3) to (-1, 2, 6): 3 + 3 f / 324,000 along z, in 16-bit keys
  // over an extent of 3 (half a step, 3 / 65534, at most).
  const ogf::TrackKeys& root = motion.tracks[0];
  EXPECT_TRUE(root.rotation_held);
  EXPECT_EQ(stored(root.rotations[0]), (std::array<int, 4>{0, 23170, 0, 23170}));
  EXPECT_FALSE(root.translation_held);
  ASSERT_EQ(root.translations.size(), 324001u);
  for (const std::uint32_t f : {0u, 1u, 108000u, 162000u, 324000u}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(root.translations[f][0], -1.0);
    EXPECT_EQ(root.translations[f][1], 2.0);
    EXPECT_NEAR(root.translations[f][2], 3 + 3.0 * f / 324000, 3.0 / 65534 + 1e-6);
  }
  // Too long to dump; the engine's checks read it whole.
  const std::vector<std::string> problems =
      engine_check::model_problems(read_file_bytes(scratch.file("out.ogf")), engine_check::Game::COP,
                                   {read_file_bytes(scratch.file("out.omf"))});
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// Morph targets are left out, and said; the rest is written.
TEST(GltfModels, MorphTargetsLeftOut) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const int positions = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
  const int mesh = b.mesh({{"POSITION", positions}}, -1);
  b.model.meshes[0].primitives[0].targets.push_back({{"POSITION", b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3)}});
  b.root(b.node("n"));
  b.model.nodes[0].mesh = mesh;
  b.write(scratch.file("in.glb"));
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), scratch.file("out.ogf")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(text_of([](auto& out) { fictor::text::note_morph_targets(out, "mesh0"); })),
            std::string::npos);
  EXPECT_EQ(read_back(scratch.file("out.ogf")).meshes[0].positions[2], 0.0f);
}

}  // namespace

namespace {

std::vector<std::uint8_t> png_of(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
  imagecodec::ImageLevel level{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i)
    level.pixels.insert(level.pixels.end(), {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                             static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)});
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(imagecodec::encode_png(level, bytes), imagecodec::WriteError::NONE);
  return bytes;
}

imagecodec::Image read_dds(const std::filesystem::path& path) {
  imagecodec::ImageInfo info;
  imagecodec::Image image;
  EXPECT_EQ(imagecodec::read_image_file(path.string().c_str(), info, &image), imagecodec::ReadError::NONE) << path;
  return image;
}

// The first mesh textured wpn\wpn_box: a base colour image of that name
// and a flat normal map.
void textured_as_wpn_box(GltfBuilder& b, std::uint32_t width, std::uint32_t height) {
  tinygltf::Material material;
  material.pbrMetallicRoughness.baseColorTexture.index =
      b.texture("textures/wpn/wpn_box.png", png_of(width, height, 0xFF336699));
  material.normalTexture.index = b.texture("wpn_box_normal", png_of(width, height, 0xFF8080FF));
  b.model.materials.push_back(material);
  b.model.meshes[0].primitives[0].material = 0;
}

// --gamedata: the model and motions under meshes/, the base colour as a
// DXT1 texture with every level, the normal map as a bump pair named in
// textures.ltx, whose other lines stay.
TEST(GltfModels, GameFolder) {
  ScratchDirectory scratch;
  GltfBuilder b;
  const TwoBones t = two_bones(b);
  tinygltf::Animation animation;
  animation.name = "idle";
  b.channel(animation, t.child, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1});
  b.model.animations.push_back(animation);
  textured_as_wpn_box(b, 8, 4);
  b.write(scratch.file("in.glb"));
  const std::filesystem::path game = scratch.path() / "gamedata";
  std::filesystem::create_directories(game / "textures");
  const std::string old_ltx = "[specification]\r\nold\\tex = bump_mode[use:old\\tex_bump], material[0.00]\r\n\r\n"
                              "[types]\r\nold\\tex = 1\r\n";
  write_file(game / "textures" / "textures.ltx", old_ltx);

  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), "wpn/box.ogf", "--omf",
                                              "wpn/box_anim.omf", "--gamedata", game.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::filesystem::path ogf = game / "meshes" / "wpn" / "box.ogf", omf = game / "meshes" / "wpn" / "box_anim.omf";
  // The paths as given, under DIR/meshes (with the platform's separator
  // before them).
  const std::string omf_shown = (game / "meshes" / "wpn/box_anim.omf").string();
  EXPECT_NE(run.out.find(text_of([&](auto& out) { fictor::text::wrote_motions(out, omf_shown, 1, "wpn\\box_anim"); })),
            std::string::npos)
      << run.out;
  const ogf::Model m = read_back(ogf);
  ASSERT_TRUE(m.motion_refs_counted.has_value());
  EXPECT_EQ(m.motion_refs_counted->names, (std::vector<std::string>{"wpn\\box_anim"}));
  EXPECT_EQ(m.meshes[0].texture, "wpn\\wpn_box");
  ogf_test::expect_engine_loads(ogf, {omf});
  const imagecodec::Image colour = read_dds(game / "textures" / "wpn" / "wpn_box.dds");
  EXPECT_EQ(colour.format, D3DFMT_DXT1);
  EXPECT_EQ(colour.levels.size(), 4u);  // 8x4, 4x2, 2x1, 1x1
  const imagecodec::Image bump = read_dds(game / "textures" / "wpn" / "wpn_box_bump.dds");
  EXPECT_EQ(bump.format, D3DFMT_DXT5);
  EXPECT_TRUE(std::filesystem::exists(game / "textures" / "wpn" / "wpn_box_bump#.dds"));
  EXPECT_EQ(*read_file(game / "textures" / "textures.ltx"),
            "[specification]\r\nold\\tex = bump_mode[use:old\\tex_bump], material[0.00]\r\n"
            "wpn\\wpn_box = bump_mode[use:wpn\\wpn_box_bump], material[0.00]\r\n\r\n"
            "[types]\r\nold\\tex = 1\r\n");

  // An image the codecs cannot read: nothing of the run is written.
  b.model.images[0].mimeType = "image/png";
  const std::size_t at = b.model.bufferViews[static_cast<std::size_t>(b.model.images[0].bufferView)].byteOffset;
  b.model.buffers[0].data[at] = 'X';
  b.write(scratch.file("broken.glb"));
  const std::filesystem::path other = scratch.path() / "other";
  const FictorRun broken =
      run_fictor({"ogf", scratch.file("broken.glb"), "box.ogf", "--gamedata", other.string()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("fictor: the image of texture wpn\\wpn_box cannot be read: "), std::string::npos)
      << broken.err;
  EXPECT_FALSE(std::filesystem::exists(other / "meshes" / "box.ogf"));
}

// A texture that textures.ltx's [specification] names already, in another
// case and with "/": its line is replaced where it stands, with its
// material kept; no second line; every other line byte for byte (the
// texture's line in another section too).
TEST(GltfModels, GameFolderReplacesTheTexturesLineInPlace) {
  ScratchDirectory scratch;
  GltfBuilder b;
  two_bones(b);
  textured_as_wpn_box(b, 4, 4);
  b.write(scratch.file("in.glb"));
  const std::filesystem::path game = scratch.path() / "gamedata";
  std::filesystem::create_directories(game / "textures");
  const std::string before = "; the textures\r\n[types]\r\nwpn\\wpn_box = 1\r\n\r\n[Specification]\r\n"
                             "old\\tex = bump_mode[use:old\\tex_bump], material[0.00]\r\n";
  const std::string after = "\tother\\tex = bump_mode[use:other\\tex_bump], material[0.25]\r\n\r\n"
                            "[other]\r\nwpn\\wpn_box = bump_mode[use:old_bump]\r\n";
  write_file(game / "textures" / "textures.ltx",
             before + "WPN/Wpn_Box = bump_mode[use:old_bump], material[0.50]\r\n" + after);
  const FictorRun run = run_fictor({"ogf", scratch.file("in.glb"), "box.ogf", "--gamedata", game.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(*read_file(game / "textures" / "textures.ltx"),
            before + "wpn\\wpn_box = bump_mode[use:wpn\\wpn_box_bump], material[0.50]\r\n" + after);
}

}  // namespace
