#pragma once
// What the glTF export tests share: the tool run in-process with the
// export, fixtures built in code (skinned models, motions, IK records), and
// a reader of the written file through tinygltf that poses its skin the way
// a glTF viewer does, independent of the exporter's own math.

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "xwriter/x_writer.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/console_capture.h"

namespace gltf_test {

// vortig, run in-process on the arguments after its name.
inline ToolRun run_vortig(std::vector<std::string> arguments) {
  CommandLine command_line("vortig", std::move(arguments));
  static const ogf::ConversionKind kinds[] = {
      {".glb", [](const ogf::ConversionRequest& r) { return gltfwriter::make_gltf_conversion(r, "vortig"); }},
      {".gltf", [](const ogf::ConversionRequest& r) { return gltfwriter::make_gltf_conversion(r, "vortig"); }},
      {"", xwriter::make_x_file_conversion}};
  const ogf::ModelTool tool{ogf::VORTIG_TEXTS, kinds};
  return run_with_console([&](common::BufferedWriter& console) {
    return ogf::run_model_tool(command_line.argc(), command_line.argv(), tool, console);
  });
}

// Leaves a copy of a written file (and of the files beside it that share
// its name's stem: a .gltf's buffer and images) in its own folder of
// GLTF_WRITTEN_DIR, where the validator and assimp check it after the tests.
inline void keep_for_checks(const std::string& written) {
  const std::filesystem::path file(written);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  static int copies = 0;
  const std::filesystem::path folder = std::filesystem::path(GLTF_WRITTEN_DIR) /
                                       (std::string(test->test_suite_name()) + "." + test->name()) /
                                       std::to_string(copies++);
  std::filesystem::create_directories(folder);
  const std::string stem = file.stem().string();
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind(stem, 0) == 0 && name.find(".ogf") == std::string::npos &&
        name.find(".omf") == std::string::npos)
      std::filesystem::copy_file(entry.path(), folder / name, std::filesystem::copy_options::overwrite_existing);
  }
}

// ---- fixtures ----

using Vec3 = std::array<double, 3>;

inline const std::initializer_list<float> UNIT_BOX = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1};

// Bone names: (name, parent) pairs; the first bone's parent is stepped over.
inline ChunkBuilder& bone_names(ChunkBuilder& b, std::initializer_list<std::pair<const char*, const char*>> bones) {
  b.begin_chunk(0x0D).u32(static_cast<std::uint32_t>(bones.size()));
  bool first = true;
  for (const auto& [name, parent] : bones) {
    b.stringz(name);
    if (first)
      b.u8(0);
    else
      b.stringz(parent);
    b.f32s(UNIT_BOX);
    first = false;
  }
  return b.end_chunk();
}

// An IK record of joint data version 1 with its rest rotation (three
// angles) and position.
inline ChunkBuilder& ik_record(ChunkBuilder& b, std::array<float, 3> bind_rot, std::array<float, 3> bind_pos) {
  b.u32(1).stringz("").u16(0).u16(0).f32s(UNIT_BOX).fill(4 * 4).fill(8 * 4).fill(76);
  for (float v : bind_rot) b.f32(v);
  for (float v : bind_pos) b.f32(v);
  return b.f32(1).f32s({0, 0, 0});
}

inline ChunkBuilder& quat(ChunkBuilder& b, std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w) {
  return b.i16(x).i16(y).i16(z).i16(w);
}

// A texture of 2 x 2 pixels as a DDS file of 32-bit ARGB (a header of 128
// bytes: the magic, 124 bytes of header with the pixel format at 76), each
// pixel's bytes B, G, R, A: red, green, blue, white, all opaque.
inline std::vector<std::uint8_t> small_dds() {
  ByteBuilder b;
  b.text("DDS ").u32(124).u32(0x1007).u32(2).u32(2).u32(0).u32(0).u32(0).fill(44);
  b.u32(32).u32(0x41).u32(0).u32(32).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000);
  b.u32(0x1000).u32(0).u32(0).u32(0).u32(0);
  b.bytes({0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255});
  return b.data();
}

// sqrt(1/2) as a stored quaternion part.
constexpr std::int16_t HALF_SQRT2 = 23170;

// ---- reading the file back ----

using Mat4 = std::array<double, 16>;  // column by column, as glTF

inline Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

inline Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
  return out;
}

// The matrix of a node's translation and rotation (the quaternion as glTF
// defines it, x y z w).
inline Mat4 trs(const std::vector<double>& t, const std::vector<double>& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  Mat4 m = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
  if (t.size() == 3) m[12] = t[0], m[13] = t[1], m[14] = t[2];
  return m;
}

inline Vec3 transform(const Mat4& m, const Vec3& p) {
  Vec3 out;
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

// One accessor's values as doubles, component after component.
inline std::vector<double> accessor_values(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& accessor = model.accessors.at(static_cast<std::size_t>(index));
  const tinygltf::BufferView& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
  const std::uint8_t* data =
      model.buffers.at(static_cast<std::size_t>(view.buffer)).data.data() + view.byteOffset + accessor.byteOffset;
  const int width = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
  std::vector<double> values;
  for (std::size_t i = 0; i < accessor.count * static_cast<std::size_t>(width); ++i) {
    if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      float v;
      std::memcpy(&v, data + 4 * i, 4);
      values.push_back(v);
    } else if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      values.push_back(data[2 * i] | (data[2 * i + 1] << 8));
    } else {
      ADD_FAILURE() << "component type " << accessor.componentType;
    }
  }
  return values;
}

// A written glTF file, loaded by tinygltf.
struct LoadedAsset {
  tinygltf::Model model;
  bool ok = false;
  std::string message;
};

inline LoadedAsset load_asset(const std::string& path) {
  keep_for_checks(path);
  LoadedAsset asset;
  tinygltf::TinyGLTF loader;
  std::string warning;
  const bool binary = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
  asset.ok = binary ? loader.LoadBinaryFromFile(&asset.model, &asset.message, &warning, path)
                    : loader.LoadASCIIFromFile(&asset.model, &asset.message, &warning, path);
  asset.message += warning;
  return asset;
}

// Each node's matrix in the scene, from the nodes' translations and
// rotations as given: a node's parents' matrices times its own.
inline std::vector<Mat4> global_matrices(const tinygltf::Model& model,
                                         const std::vector<std::vector<double>>& translations,
                                         const std::vector<std::vector<double>>& rotations) {
  const std::size_t node_count = model.nodes.size();
  std::vector<int> parent(node_count, -1);
  for (std::size_t n = 0; n < node_count; ++n)
    for (int child : model.nodes[n].children) parent[static_cast<std::size_t>(child)] = static_cast<int>(n);
  std::vector<Mat4> globals(node_count);
  for (std::size_t n = 0; n < node_count; ++n) {
    Mat4 m = identity();
    for (int at = static_cast<int>(n); at >= 0; at = parent[static_cast<std::size_t>(at)])
      m = multiply(trs(translations[static_cast<std::size_t>(at)], rotations[static_cast<std::size_t>(at)]), m);
    globals[n] = m;
  }
  return globals;
}

// Each node's matrix in the scene with every node at its rest transform.
inline std::vector<Mat4> rest_matrices(const tinygltf::Model& model) {
  std::vector<std::vector<double>> translations, rotations;
  for (const tinygltf::Node& node : model.nodes) {
    translations.push_back(node.translation);
    rotations.push_back(node.rotation.empty() ? std::vector<double>{0, 0, 0, 1} : node.rotation);
  }
  return global_matrices(model, translations, rotations);
}

// The skinned positions of one mesh's vertices, with every node at its rest
// transform, or with animation `animation` at key `key` where it moves a
// node (-1: no animation).
inline std::vector<Vec3> posed_positions(const tinygltf::Model& model, int mesh_node, int animation, std::size_t key) {
  const std::size_t node_count = model.nodes.size();
  std::vector<std::vector<double>> translations(node_count), rotations(node_count);
  for (std::size_t n = 0; n < node_count; ++n) {
    translations[n] = model.nodes[n].translation;
    rotations[n] = model.nodes[n].rotation.empty() ? std::vector<double>{0, 0, 0, 1} : model.nodes[n].rotation;
  }
  if (animation >= 0) {
    const tinygltf::Animation& a = model.animations.at(static_cast<std::size_t>(animation));
    for (const tinygltf::AnimationChannel& channel : a.channels) {
      const tinygltf::AnimationSampler& sampler = a.samplers.at(static_cast<std::size_t>(channel.sampler));
      const std::vector<double> output = accessor_values(model, sampler.output);
      const std::size_t width = channel.target_path == "rotation" ? 4 : 3;
      const std::size_t keys = output.size() / width;
      const std::size_t at = std::min(key, keys - 1);
      std::vector<double> value(output.begin() + static_cast<long>(at * width),
                                output.begin() + static_cast<long>((at + 1) * width));
      (width == 4 ? rotations : translations)[static_cast<std::size_t>(channel.target_node)] = value;
    }
  }
  const std::vector<Mat4> globals = global_matrices(model, translations, rotations);
  const tinygltf::Node& node = model.nodes.at(static_cast<std::size_t>(mesh_node));
  const tinygltf::Primitive& primitive = model.meshes.at(static_cast<std::size_t>(node.mesh)).primitives.at(0);
  const std::vector<double> positions = accessor_values(model, primitive.attributes.at("POSITION"));
  std::vector<Vec3> out;
  if (node.skin < 0) {
    for (std::size_t k = 0; k + 2 < positions.size(); k += 3) out.push_back({positions[k], positions[k + 1], positions[k + 2]});
    return out;
  }
  const tinygltf::Skin& skin = model.skins.at(static_cast<std::size_t>(node.skin));
  const std::vector<double> inverse_binds = accessor_values(model, skin.inverseBindMatrices);
  const std::vector<double> joints = accessor_values(model, primitive.attributes.at("JOINTS_0"));
  const std::vector<double> weights = accessor_values(model, primitive.attributes.at("WEIGHTS_0"));
  for (std::size_t k = 0; 3 * k + 2 < positions.size(); ++k) {
    const Vec3 rest = {positions[3 * k], positions[3 * k + 1], positions[3 * k + 2]};
    Vec3 sum = {0, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
      const double w = weights[4 * k + i];
      if (w == 0) continue;
      const auto joint = static_cast<std::size_t>(joints[4 * k + i]);
      Mat4 inverse_bind;
      std::copy_n(inverse_binds.begin() + static_cast<long>(16 * joint), 16, inverse_bind.begin());
      const Vec3 p =
          transform(multiply(globals[static_cast<std::size_t>(skin.joints.at(joint))], inverse_bind), rest);
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += w * p[static_cast<std::size_t>(c)];
    }
    out.push_back(sum);
  }
  return out;
}

// The node that holds the first mesh.
inline int first_mesh_node(const tinygltf::Model& model) {
  for (std::size_t n = 0; n < model.nodes.size(); ++n)
    if (model.nodes[n].mesh >= 0) return static_cast<int>(n);
  return -1;
}

inline void expect_near(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t k = 0; k < expected.size(); ++k)
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(actual[k][c], expected[k][c], 1e-5) << what << ", vertex " << k << ", component " << c;
}

}  // namespace gltf_test
