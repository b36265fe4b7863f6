// The engine's bump pairs in the glTF export: a texture whose description
// names a pair gets a normal map, a gloss in the specular extension and
// tangents; the normal a renderer builds from the written file is the one
// the engine builds from the pair, mirrored.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/little_endian.h"
#include "tests/gltfwriter/gltf_test_support.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace gltf_test {
namespace {

// The tangent-space normal that the pair holds, in the engine's terms
// (x along u, y along v, z out of the surface): tilted toward +u and +v.
const Vec3 WANTED = {0.4, 0.3, std::sqrt(1 - 0.4 * 0.4 - 0.3 * 0.3)};

// A 16 x 16 normal map in the engine's convention ("+Y down") of one
// normal, B, G, R, A in memory.
imagecodec::Image flat_normal_map(const Vec3& n) {
  imagecodec::ImageLevel level;
  level.width = level.height = 16;
  const auto byte_of = [](double v) { return static_cast<std::uint8_t>(std::lround(255 * (0.5 + v / 2))); };
  for (int i = 0; i < 16 * 16; ++i) level.pixels.insert(level.pixels.end(), {byte_of(n[2]), byte_of(n[1]), byte_of(n[0]), 255});
  imagecodec::Image image;
  image.format = D3DFMT_A8R8G8B8;
  image.levels.push_back(std::move(level));
  return image;
}

class GltfNormalMapTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }

  // gamedata/textures/fx/plate.dds, and a textures.ltx line naming
  // fx\plate_bump as its bump.
  void make_textures(bool with_pair) {
    std::filesystem::create_directories(path("gamedata/textures/fx"));
    ASSERT_TRUE(write_file(path("gamedata/textures/fx/plate.dds"), small_dds()));
    ASSERT_TRUE(write_file(path("gamedata/textures/textures.ltx"),
                           std::string("[specification]\nfx\\plate = bump_mode[use:fx\\plate_bump], material[0.00]\n")));
    if (!with_pair) return;
    bumpmap::EncodedBump pair;
    ASSERT_EQ(bumpmap::encode_bump_pair(flat_normal_map(WANTED), nullptr, nullptr, bumpmap::YAxis::DOWN, pair),
              bumpmap::EncodeError::NONE);
    ASSERT_EQ(bumpmap::write_bump_pair(pair, path("gamedata/textures/fx/plate_bump")).error, bumpmap::WriteError::NONE);
  }

  // A quad in the engine's plane y = 0, u along +x, v along +z, facing +y
  // (a 1-link record: normal at 12, tangent at 24, binormal at 36, as the
  // engine's files hold them); the stored tangent frame given, or zero.
  std::string write_quad(bool stored_frame) {
    const std::array<float, 3> corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const std::array<float, 2> uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::vector<std::uint8_t> records;
    for (int k = 0; k < 4; ++k) {
      std::vector<std::uint8_t> r = make_vertex_record(ogf::VERTEX60, corners[k], {0, 1, 0}, uvs[k]);
      if (stored_frame) {
        common::store_f32(r.data() + 24, 1);  // tangent (1, 0, 0)
        common::store_f32(r.data() + 36 + 8, 1);  // binormal (0, 0, 1)
      }
      records.insert(records.end(), r.begin(), r.end());
    }
    ChunkBuilder b;
    b.header_v4(1).texture("fx\\plate").vertices(3, 1, 4, records).indices(4, {0, 2, 1, 1, 2, 3});
    const std::string p = path("gamedata/meshes/plate.ogf");
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    EXPECT_TRUE(write_file(p, b.data()));
    return p;
  }

  ScratchDirectory dir_;
};

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 normalized(const Vec3& v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}
double degrees_between(const Vec3& a, const Vec3& b) {
  const Vec3 x = normalized(a), y = normalized(b);
  const double c = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  return std::acos(std::min(1.0, std::max(-1.0, c))) * 180 / 3.14159265358979323846;
}

TEST_F(GltfNormalMapTest, RendererNormalIsTheEnginesMirrored) {
  // The engine: T x + B y + N z = (1,0,0) 0.4 + (0,0,1) 0.3 + (0,1,0) z;
  // glTF mirrors x.
  const Vec3 engine = {WANTED[0], WANTED[2], WANTED[1]};
  const Vec3 expected = {-engine[0], engine[1], engine[2]};
  make_textures(true);
  for (bool stored_frame : {true, false}) {
    SCOPED_TRACE(stored_frame ? "stored tangent frame" : "tangents from the texture coordinates");
    const ToolRun run = run_vortig({write_quad(stored_frame), path("out.glb")});
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_NE(run.console.find("glTF: texture fx\\plate_bump (normal map) embedded\n"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("tangents are zero") != std::string::npos, !stored_frame) << run.console;
    const LoadedAsset asset = load_asset(path("out.glb"));
    ASSERT_TRUE(asset.ok) << asset.message;
    const tinygltf::Material& material = asset.model.materials.at(0);
    ASSERT_GE(material.normalTexture.index, 0);
    ASSERT_EQ(material.extensions.count("KHR_materials_specular"), 1u);
    const tinygltf::Primitive& primitive = asset.model.meshes.at(0).primitives.at(0);
    ASSERT_EQ(primitive.attributes.count("TANGENT"), 1u);
    const std::vector<double> normals = accessor_values(asset.model, primitive.attributes.at("NORMAL"));
    const std::vector<double> tangents = accessor_values(asset.model, primitive.attributes.at("TANGENT"));
    const tinygltf::Texture& texture = asset.model.textures.at(static_cast<std::size_t>(material.normalTexture.index));
    const tinygltf::Image& image = asset.model.images.at(static_cast<std::size_t>(texture.source));
    ASSERT_EQ(image.component, 4);
    ASSERT_FALSE(image.image.empty());
    // The centre texel, as a renderer reads it: 2 c - 1.
    const std::size_t at = 4 * (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2);
    const Vec3 map = {image.image[at] / 255.0 * 2 - 1, image.image[at + 1] / 255.0 * 2 - 1,
                      image.image[at + 2] / 255.0 * 2 - 1};
    for (std::size_t k = 0; k < 4; ++k) {
      const Vec3 n = {normals[3 * k], normals[3 * k + 1], normals[3 * k + 2]};
      const Vec3 t = {tangents[4 * k], tangents[4 * k + 1], tangents[4 * k + 2]};
      const double w = tangents[4 * k + 3];
      EXPECT_NEAR(std::hypot(t[0], t[1], t[2]), 1.0, 1e-6);
      EXPECT_TRUE(w == 1 || w == -1) << w;
      // glTF's bitangent: cross(normal, tangent) * w.
      const Vec3 b = cross(n, t);
      const Vec3 renderer = {t[0] * map[0] + b[0] * w * map[1] + n[0] * map[2],
                             t[1] * map[0] + b[1] * w * map[1] + n[1] * map[2],
                             t[2] * map[0] + b[2] * w * map[1] + n[2] * map[2]};
      EXPECT_LT(degrees_between(renderer, expected), 1.0) << "vertex " << k;
    }
  }
}

TEST_F(GltfNormalMapTest, PairNamedButMissingIsReportedAndTheMaterialKeepsItsColour) {
  make_textures(false);
  const ToolRun run = run_vortig({write_quad(true), path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("glTF: bump fx\\plate_bump of texture fx\\plate not found; the material keeps its base "
                             "colour only\n"),
            std::string::npos)
      << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  EXPECT_EQ(asset.model.materials.at(0).normalTexture.index, -1);
  EXPECT_GE(asset.model.materials.at(0).pbrMetallicRoughness.baseColorTexture.index, 0);
  EXPECT_EQ(asset.model.meshes.at(0).primitives.at(0).attributes.count("TANGENT"), 0u);
}

TEST_F(GltfNormalMapTest, DamagedDescriptionIsReportedAndTheExportGoesOn) {
  make_textures(true);
  // A .thm whose first chunk header says it holds more than the file.
  ASSERT_TRUE(write_file(path("gamedata/textures/fx/plate.thm"),
                         std::vector<std::uint8_t>{0x13, 0x08, 0, 0, 0xFF, 0, 0, 0, 1}));
  const ToolRun run = run_vortig({write_quad(true), path("out.glb")});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("plate.thm: "), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("; the texture it describes has no normal map\n"), std::string::npos) << run.console;
  const LoadedAsset asset = load_asset(path("out.glb"));
  ASSERT_TRUE(asset.ok) << asset.message;
  EXPECT_EQ(asset.model.materials.at(0).normalTexture.index, -1);
}

}  // namespace
}  // namespace gltf_test
