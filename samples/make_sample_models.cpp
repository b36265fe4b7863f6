// Builds the bundled samples: the models samples/models/sample_v4.ogf and
// sample_v3.ogf, and the motion file samples/motions/sample_v4_extra.omf
// that sample_v4.ogf names.
//
//   make_sample_models OUTDIR          writes the files into OUTDIR (the
//                                      samples folder)
//   make_sample_models --check DIR     exits 1 unless DIR holds exactly
//                                      the files this program writes

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ogf/chunk_ids.h"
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

const std::initializer_list<const char*> SAMPLE_V4_BONES = {"root", "spine", "head", "arm"};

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

// A track as the files hold it: the flag byte (bit 0 translation keys
// present, bit 1 one rotation key only, bit 2 translation keys of 16
// bits), the rotation keys, then the translation.
ChunkBuilder& track(ChunkBuilder& b, std::uint8_t flags, std::uint32_t frames, float offset) {
  b.u8(flags);
  if (flags & 2) {
    quat(b, 16384, 0, 0, 28377);
  } else {
    b.fill(4);  // checksum
    for (std::uint32_t f = 0; f < frames; ++f) quat(b, 0, static_cast<std::int16_t>(4096 * f), 0, 32767);
  }
  if (!(flags & 1)) return b.f32s({offset, 0, 0});
  b.fill(4);  // checksum
  for (std::uint32_t f = 0; f < frames; ++f) {
    if (flags & 4)
      b.i16(static_cast<std::int16_t>(1000 * f)).i16(-1).i16(0);
    else
      b.i8(static_cast<std::int8_t>(f)).i8(-1).i8(0);
  }
  return b.f32s({0.01f, 0.01f, 0.01f}).f32s({0, offset, 0});
}

ChunkBuilder& motion(ChunkBuilder& b, std::uint32_t id, const char* name, std::uint32_t frames,
                     std::initializer_list<std::uint8_t> track_types) {
  b.begin_chunk(id).stringz(name).u32(frames);
  float offset = 0;
  for (std::uint8_t type : track_types) track(b, type, frames, offset += 0.5f);
  return b.end_chunk();
}

// Motion parameters of version 4: one partition of (bone, track) pairs,
// then one definition per motion, without marks.
ChunkBuilder& motion_params(ChunkBuilder& b, std::initializer_list<std::pair<const char*, std::uint32_t>> bones,
                            std::initializer_list<const char*> motions) {
  b.begin_chunk(ogf::OGF_S_SMPARAMS).u16(4).u16(1).stringz("default").u16(static_cast<std::uint16_t>(bones.size()));
  for (const auto& [name, track] : bones) b.stringz(name).u32(track);
  b.u16(static_cast<std::uint16_t>(motions.size()));
  std::uint16_t index = 0;
  for (const char* name : motions) b.stringz(name).u32(0).u16(65535).u16(index++).f32s({1, 1, 2, 2}).u32(0);
  return b.end_chunk();
}

// An IK record; lead_in bytes (the joint data's version 1 where there are
// four) and joint_bytes as the chunk wants them.
ChunkBuilder& ik_record(ChunkBuilder& b, std::uint32_t lead_in, std::uint32_t joint_bytes, const char* material,
                        std::uint16_t shape_type, float mass) {
  if (lead_in == 4) b.u32(1);
  b.stringz(material).u16(shape_type).u16(0).f32s(IDENTITY_BOX);
  b.f32s({0, 0.5f, 0, 0.3f});                    // sphere centre, radius
  b.f32s({0, 0.5f, 0, 0, 1, 0, 1.0f, 0.2f});     // cylinder centre, direction, height, radius
  b.fill(joint_bytes);
  return b.f32s({0, 0, 0, 0, 0.5f, 0, mass, 0, 0.5f, 0});  // bind_rot, bind_pos, mass, mass_center
}

Bytes sample_v4() {
  ChunkBuilder b;
  b.header_v4(3, 0, {0, 0, -4, 2, 2, 0}, {1, 1, -2, 3});
  b.begin_chunk(ogf::OGF_S_DESC).stringz("sample_v4").stringz("make_sample_models").end_chunk();
  b.begin_chunk(ogf::OGF_CHILDREN);
  struct Mesh {
    std::uint32_t type_id;
    const ogf::VertexLayout* layout;
    const char* texture;
  };
  const Mesh meshes[] = {{0x12071980, &ogf::VERTEX60, "props\\crate_wood"},
                         {2, &ogf::VERTEX64, "props\\barrel_rust"},
                         {3, &ogf::VERTEX70, "act\\act_soldier_head"},
                         {4, &ogf::VERTEX76, "terrain\\grass_bump"},
                         {0x112, &ogf::VERTEX32, "fx\\glow"}};
  std::uint32_t index = 0;
  for (const Mesh& mesh : meshes) {
    const float depth = 0.0f - static_cast<float>(index);  // +0, not -0, for the first mesh
    b.begin_chunk(index);
    b.header_v4(1, static_cast<std::uint16_t>(index), {0, 0, depth, 1, 1, depth}, {0.5f, 0.5f, depth, 0.71f});
    b.texture(mesh.texture);
    b.vertices(ogf::OGF_VERTICES, mesh.type_id, 4, quad(*mesh.layout, depth, 1 + 0.25f * static_cast<float>(index)));
    b.indices(ogf::OGF_INDICES, QUAD_INDICES);
    if (index == 0) {
      // The LOD table of a progressive mesh: two levels.
      b.begin_chunk(ogf::OGF_SWIDATA).fill(16).u32(2).i32(0).u16(2).u16(4).i32(6).u16(1).u16(3).end_chunk();
    }
    b.end_chunk();
    ++index;
  }
  b.end_chunk();
  bone_names(b, ogf::OGF_S_BONE_NAMES, SAMPLE_V4_BONES);
  b.begin_chunk(ogf::OGF_S_MOTIONS).u32(0).u32(4).u32(2);
  motion(b, 1, "idle", 2, {0, 1, 2, 3});
  motion(b, 2, "walk", 1, {6, 5, 4, 7});
  b.end_chunk();
  motion_params(b, {{"root", 0}, {"spine", 1}, {"head", 2}, {"arm", 3}}, {"idle", "walk"});
  b.begin_chunk(ogf::OGF_S_IKDATA);
  ik_record(b, 4, 76, "materials\\flesh", 0, 10);
  ik_record(b, 4, 76, "materials\\flesh", 1, 20);
  ik_record(b, 4, 76, "materials\\bone", 2, 5);
  ik_record(b, 4, 76, "materials\\cloth", 3, 2.5f);
  b.end_chunk();
  b.begin_chunk(ogf::OGF_S_MOTION_REFS).stringz("motions\\sample_v4_extra").end_chunk();
  return b.data();
}

// A motion file for sample_v4.ogf, its tracks in another order than the
// model's bones.
Bytes sample_v4_extra() {
  ChunkBuilder b;
  b.begin_chunk(ogf::OGF_S_MOTIONS).u32(0).u32(4).u32(1);
  motion(b, 1, "wave", 3, {5, 1, 2, 0});
  b.end_chunk();
  motion_params(b, {{"arm", 0}, {"head", 1}, {"spine", 2}, {"root", 3}}, {"wave"});
  return b.data();
}

Bytes sample_v3() {
  ChunkBuilder b;
  b.header_v3(7);
  b.texture("wpn\\wpn_knife");
  b.begin_chunk(ogf::OGF3_BBOX).f32s({0, 0, 0, 1, 1, 0}).end_chunk();
  b.vertices(ogf::OGF3_VCONTAINER, 1, 4, quad(ogf::VERTEX36, 0, 1));
  b.indices(ogf::OGF3_INDICES, QUAD_INDICES);
  // A nested model with the other version 3 vertex format.
  b.begin_chunk(ogf::OGF3_CHILDREN).begin_chunk(0);
  b.header_v3(7).texture("wpn\\wpn_knife_handle");
  b.vertices(ogf::OGF3_VCONTAINER, 0x240E3300, 4, quad(ogf::VERTEX64, -0.5f, 0.5f));
  b.indices(ogf::OGF3_INDICES, QUAD_INDICES);
  b.end_chunk().end_chunk();
  bone_names(b, ogf::OGF3_S_BONE_NAMES, {"blade", "handle"});
  b.begin_chunk(ogf::OGF3_S_IKDATA_0);
  ik_record(b, 0, 60, "objects\\knife", 1, 1);
  ik_record(b, 0, 60, "objects\\knife", 2, 0.5f);
  b.end_chunk();
  b.begin_chunk(ogf::OGF3_S_IKDATA);
  ik_record(b, 0, 72, "objects\\knife", 3, 1);
  ik_record(b, 0, 72, "objects\\knife", 0, 0.5f);
  b.end_chunk();
  b.begin_chunk(ogf::OGF3_S_IKDATA_2);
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
  } files[] = {{"models/sample_v4.ogf", sample_v4()},
               {"models/sample_v3.ogf", sample_v3()},
               {"motions/sample_v4_extra.omf", sample_v4_extra()}};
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
