// Writes complete OGF models of both versions into DIRECTORY/models, and
// the texture files some of them name (under both tools' fixed templates)
// into DIRECTORY/textures, for the check that real .x and POV-Ray readers
// accept what the tools make of them (check_consumers.sh).
//
//   write_consumer_fixtures DIRECTORY
//
// DIRECTORY is emptied first.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/files.h"

namespace {

// A 2x2 RGB PNG: POV-Ray opens the image map of a textured material.
const std::vector<std::uint8_t> TINY_PNG = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00,
    0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x38, 0xD0, 0xE0, 0x00, 0x44, 0x0C, 0x10,
    0x0A, 0x00, 0x2C, 0x0E, 0x06, 0x01, 0xEC, 0xA8, 0x90, 0xAF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82};

bool create_texture(const std::string& name) {
  return write_file("R:\\STK\\SDK_STK1\\level_editor\\gamedata\\textures\\" + name + ".dds", "DDS ") &&
         write_file("D:\\_\\2013\\vortan\\textures\\" + name + ".png", TINY_PNG);
}

// A square pyramid: five vertices, six triangles.
std::vector<std::uint8_t> pyramid(const ogf::VertexLayout& layout, float scale) {
  std::vector<std::uint8_t> records;
  const float corners[5][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1.5f}};
  for (int k = 0; k < 5; ++k) {
    const float* c = corners[k];
    auto record = make_vertex_record(layout, {c[0] * scale, c[1] * scale, c[2] * scale}, {c[0], c[1], 0.5f},
                                     {0.5f + c[0] / 2, 0.5f - c[1] / 2}, {}, 0x5A);
    records.insert(records.end(), record.begin(), record.end());
  }
  return records;
}
const std::vector<std::uint16_t> PYRAMID_INDICES = {0, 2, 1, 0, 3, 2, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_consumer_fixtures DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory / "models");
  std::filesystem::create_directories(directory / "textures");
  std::filesystem::current_path(directory / "textures");
  bool ok = create_texture("wood") && create_texture("fx\\glass_01") && create_texture("lights_red");
  std::filesystem::current_path(directory / "models");

  // One mesh with a texture that exists.
  ChunkBuilder one_mesh;
  one_mesh.header_v4()
      .texture("wood")
      .vertices(3, 0x240E3300, 5, pyramid(ogf::VERTEX64, 1))
      .indices(4, PYRAMID_INDICES);
  ok = ok && write_file("v4_one_mesh.ogf", one_mesh.data());

  // Nested models with every version 4 layout, the three material kinds
  // and an index count that is not a multiple of 3.
  ChunkBuilder nested;
  nested.header_v4().begin_chunk(9);
  struct Mesh {
    const char* texture;
    const ogf::VertexLayout* layout;
    std::uint32_t vertex_type_id;
  };
  const Mesh meshes[] = {{"fx\\glass_01", &ogf::VERTEX60, 0x12071980},
                         {"missing", &ogf::VERTEX72, 3},
                         {"lights_red", &ogf::VERTEX76, 4},
                         {"wood", &ogf::VERTEX32, 0x112},
                         {"wood", &ogf::VERTEX64, 2}};
  std::uint32_t model_index = 0;
  for (const Mesh& m : meshes) {
    std::vector<std::uint16_t> indices = PYRAMID_INDICES;
    if (model_index == 1) indices.insert(indices.end(), {1, 2});
    nested.begin_chunk(model_index)
        .header_v4()
        .texture(m.texture)
        .vertices(3, m.vertex_type_id, 5, pyramid(*m.layout, 1.0f + static_cast<float>(model_index)))
        .indices(4, indices)
        .end_chunk();
    ++model_index;
  }
  nested.end_chunk();
  ok = ok && write_file("v4_nested_meshes.ogf", nested.data());

  // Version 3: one mesh at the top, two more as nested models.
  ChunkBuilder v3;
  v3.header_v3().texture("wood").vertices(7, 1, 5, pyramid(ogf::VERTEX36, 1)).indices(8, PYRAMID_INDICES);
  v3.begin_chunk(17);
  v3.begin_chunk(0)
      .texture("fx\\glass_01")
      .vertices(7, 0x240E3300, 5, pyramid(ogf::VERTEX64, 2))
      .indices(8, PYRAMID_INDICES)
      .end_chunk();
  v3.begin_chunk(1)
      .texture("missing")
      .vertices(7, 0x12071980, 5, pyramid(ogf::VERTEX36, 3))
      .indices(8, PYRAMID_INDICES)
      .end_chunk();
  v3.end_chunk();
  ok = ok && write_file("v3_meshes.ogf", v3.data());

  if (!ok) {
    std::fprintf(stderr, "write_consumer_fixtures: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
