// Builds the bundled sample models samples/models/sample_v4.ogf and
// sample_v3.ogf.
//
//   make_sample_models OUTDIR          writes both files into OUTDIR
//   make_sample_models --check DIR     exits 1 unless DIR holds exactly
//                                      the files this program writes

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A unit quad in the plane z = depth, facing +z, as four records of layout.
Bytes quad(const ogf::VertexLayout& layout, float depth, float size) {
  Bytes out;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    auto record = make_vertex_record(layout, {corners[i][0] * size, corners[i][1] * size, depth}, {0, 0, 1},
                                     {corners[i][0], 1 - corners[i][1]}, {i % 2, (i + 1) % 4, 2});
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}
const std::vector<std::uint16_t> QUAD_INDICES = {0, 1, 2, 0, 2, 3};

const std::initializer_list<float> IDENTITY_BOX = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 0, 0.25f, 0.5f, 0.25f};

ChunkBuilder& bone_names(ChunkBuilder& b, std::uint32_t chunk_id, std::initializer_list<const char*> names) {
  b.begin_chunk(chunk_id).u32(static_cast<std::uint32_t>(names.size()));
  const char* parent = nullptr;
  for (const char* name : names) {
    b.stringz(name);
    if (parent == nullptr)
      b.u8(0);
    else
      b.stringz(parent);
    b.f32s(IDENTITY_BOX);
    parent = name;
  }
  return b.end_chunk();
}

ChunkBuilder& quat(ChunkBuilder& b, std::int16_t q0, std::int16_t q1, std::int16_t q2, std::int16_t q3) {
  return b.i16(q0).i16(q1).i16(q2).i16(q3);
}

// One track of each type, for motions over four bones with `frames` keys.
ChunkBuilder& track(ChunkBuilder& b, std::uint8_t type, std::uint32_t frames, float offset) {
  b.u8(type);
  switch (type) {
    case 0:
      b.fill(4);
      for (std::uint32_t f = 0; f < frames; ++f) quat(b, 0, 0, 0, 32767);
      return b.f32s({offset, 0, 0});
    case 1:
      b.fill(4);
      for (std::uint32_t f = 0; f < frames; ++f) quat(b, 0, static_cast<std::int16_t>(4096 * f), 0, 32767);
      b.fill(4);
      for (std::uint32_t f = 0; f < frames; ++f) b.i8(static_cast<std::int8_t>(f)).i8(-1).i8(0);
      return b.f32s({0.01f, 0.01f, 0.01f}).f32s({0, offset, 0});
    case 2:
      quat(b, 16384, 0, 0, 28377);
      return b.f32s({0, 0, offset});
    default:
      for (std::uint32_t f = 0; f < frames; ++f) quat(b, -32768, 0, static_cast<std::int16_t>(100 * f), 1);
      b.fill(4);
      for (std::uint32_t f = 0; f < frames; ++f) b.i8(0).i8(static_cast<std::int8_t>(f)).i8(1);
      return b.f32s({0.02f, 0, 0}).f32s({offset, offset, 0});
  }
}

ChunkBuilder& motion(ChunkBuilder& b, std::uint32_t id, const char* name, std::uint32_t frames,
                     std::initializer_list<std::uint8_t> track_types) {
  b.begin_chunk(id).stringz(name).u32(frames);
  float offset = 0;
  for (std::uint8_t type : track_types) track(b, type, frames, offset += 0.5f);
  return b.end_chunk();
}

// An IK record; lead_in and joint_bytes as the chunk wants them.
ChunkBuilder& ik_record(ChunkBuilder& b, std::uint32_t lead_in, std::uint32_t joint_bytes, const char* material,
                        std::uint16_t shape_type, float mass) {
  b.fill(lead_in).stringz(material).u16(shape_type).u16(0).f32s(IDENTITY_BOX);
  b.f32s({0, 0.5f, 0, 0.3f});                    // sphere centre, radius
  b.f32s({0, 0.5f, 0, 0, 1, 0, 1.0f, 0.2f});     // cylinder centre, direction, height, radius
  b.fill(joint_bytes);
  return b.f32s({0, 0, 0, 0, 0.5f, 0, mass, 0, 0.5f, 0});  // bind_rot, bind_pos, mass, mass_center
}

Bytes sample_v4() {
  ChunkBuilder b;
  b.header_v4(3, 0, {0, 0, -4, 2, 2, 0}, {1, 1, -2, 3});
  b.begin_chunk(0x12).stringz("sample_v4").stringz("make_sample_models").end_chunk();  // OGF_S_DESC
  b.begin_chunk(9);
  struct Mesh {
    std::uint32_t type_id;
    const ogf::VertexLayout* layout;
    const char* texture;
  };
  const Mesh meshes[] = {{0x12071980, &ogf::VERTEX60, "props\\crate_wood"},
                         {2, &ogf::VERTEX64, "props\\barrel_rust"},
                         {3, &ogf::VERTEX72, "act\\act_soldier_head"},
                         {4, &ogf::VERTEX76, "terrain\\grass_bump"},
                         {0x112, &ogf::VERTEX32, "fx\\glow"}};
  std::uint32_t index = 0;
  for (const Mesh& mesh : meshes) {
    const float depth = 0.0f - static_cast<float>(index);  // +0, not -0, for the first mesh
    b.begin_chunk(index);
    b.header_v4(1, static_cast<std::uint16_t>(index), {0, 0, depth, 1, 1, depth}, {0.5f, 0.5f, depth, 0.71f});
    b.texture(mesh.texture);
    b.vertices(3, mesh.type_id, 4, quad(*mesh.layout, depth, 1 + 0.25f * static_cast<float>(index)));
    b.indices(4, QUAD_INDICES);
    if (index == 0) {
      // The LOD table of a progressive mesh: two levels.
      b.begin_chunk(6).fill(16).u32(2).i32(0).u16(2).u16(4).i32(6).u16(1).u16(3).end_chunk();
    }
    b.end_chunk();
    ++index;
  }
  b.end_chunk();
  bone_names(b, 0x0D, {"root", "spine", "head", "arm"});
  b.begin_chunk(0x0E).fill(8).u32(2);
  motion(b, 0, "idle", 2, {0, 1, 2, 3});
  motion(b, 1, "walk", 1, {2, 2, 0, 3});
  b.end_chunk();
  b.begin_chunk(0x10);
  ik_record(b, 4, 76, "materials\\flesh", 0, 10);
  ik_record(b, 4, 76, "materials\\flesh", 1, 20);
  ik_record(b, 4, 76, "materials\\bone", 2, 5);
  ik_record(b, 4, 76, "materials\\cloth", 3, 2.5f);
  b.end_chunk();
  return b.data();
}

Bytes sample_v3() {
  ChunkBuilder b;
  b.header_v3(7);
  b.texture("wpn\\wpn_knife");
  b.begin_chunk(6).f32s({0, 0, 0, 1, 1, 0}).end_chunk();  // OGF3_BBOX
  b.vertices(7, 1, 4, quad(ogf::VERTEX36, 0, 1));
  b.indices(8, QUAD_INDICES);
  // A nested model with the other version 3 vertex format.
  b.begin_chunk(0x11).begin_chunk(0);
  b.header_v3(7).texture("wpn\\wpn_knife_handle").vertices(7, 0x240E3300, 4, quad(ogf::VERTEX64, -0.5f, 0.5f));
  b.indices(8, QUAD_INDICES);
  b.end_chunk().end_chunk();
  bone_names(b, 0x0D, {"blade", "handle"});
  b.begin_chunk(0x17);
  ik_record(b, 0, 60, "objects\\knife", 1, 1);
  ik_record(b, 0, 60, "objects\\knife", 2, 0.5f);
  b.end_chunk();
  b.begin_chunk(0x19);
  ik_record(b, 0, 72, "objects\\knife", 3, 1);
  ik_record(b, 0, 72, "objects\\knife", 0, 0.5f);
  b.end_chunk();
  b.begin_chunk(0x1C);
  ik_record(b, 4, 76, "objects\\knife", 1, 1);
  ik_record(b, 4, 76, "objects\\knife", 2, 0.5f);
  b.end_chunk();
  return b.data();
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: make_sample_models OUTDIR | --check DIR\n");
    return 2;
  }
  std::string dir = argv[argc - 1];
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {{"sample_v4.ogf", sample_v4()}, {"sample_v3.ogf", sample_v3()}};
  int status = 0;
  for (const auto& f : files) {
    std::string path = dir + "/" + f.name;
    if (check) {
      if (read_file_bytes(path) != f.bytes) {
        std::fprintf(stderr, "%s differs from what make_sample_models writes\n", path.c_str());
        status = 1;
      }
    } else if (!write_file(path, f.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  return status;
}
