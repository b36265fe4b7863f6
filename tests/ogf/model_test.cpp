// ogf::Model, the whole model in memory: built from each bundled sample and
// each shared real file, it holds what the tool's dump of the same file
// shows (meshes and their nesting, vertices, indices, levels of detail,
// bones, IK records, motions, frames, tracks, keys, partitions); some
// values are worked out by hand from the files' bytes; and a model built
// in code shows the nesting, the texture kept for the meshes that follow
// it, the tangent frame, the links of a 2-link vertex and held and
// per-frame tracks.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "ogf/model.h"
#include "tests/ogf/model_tool_harness.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"

namespace ogf {
namespace {

// ---- what a dump shows ----

struct DumpedMesh {
  std::uint32_t type_id = 0;
  std::uint32_t verts = 0;
  std::optional<std::uint32_t> nested_model;
  std::string texture;
  std::vector<std::array<double, 3>> positions, normals;
  std::vector<std::array<double, 2>> uvs;           // where the line has "vt"
  std::vector<std::vector<std::int64_t>> bones;     // where the line has "b"
  std::optional<std::uint32_t> indices;
  std::vector<SwiLod> lods;
};

struct DumpedKey {
  std::uint32_t frame = 0;
  std::array<double, 4> q = {};
};

struct DumpedTrack {
  std::uint32_t bone = 0;
  std::uint32_t flags = 0;
  std::vector<DumpedKey> keys;  // the first motion's only
};

struct DumpedMotion {
  std::string name;
  std::uint32_t frames = 0;
  std::vector<DumpedTrack> tracks;
};

struct Dump {
  std::vector<DumpedMesh> meshes;
  std::optional<std::uint32_t> bone_count;
  std::vector<std::pair<std::string, std::string>> bones;  // name, parent
  std::optional<std::uint32_t> ik_count;
  std::optional<std::uint32_t> motion_count;
  std::vector<DumpedMotion> motions;
  std::vector<Partition> partitions;
};

bool starts_with(const std::string& line, std::string_view prefix) { return line.rfind(prefix, 0) == 0; }

// The text between `open` and the next `close` after it.
std::string between(const std::string& line, std::string_view open, std::string_view close) {
  const std::size_t from = line.find(open);
  if (from == std::string::npos) return {};
  const std::size_t start = from + open.size();
  const std::size_t end = line.find(close, start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "00003 v x y z [vn] nx ny nz [vt u v] [b n ...]"
void parse_vertex_line(const std::string& line, DumpedMesh& mesh) {
  std::istringstream in(line);
  std::string word;
  in >> word >> word;  // the number, "v"
  std::array<double, 3> p{}, n{};
  in >> p[0] >> p[1] >> p[2];
  in >> word;
  if (word == "vn") {
    in >> n[0] >> n[1] >> n[2];
  } else {
    n[0] = std::stod(word);
    in >> n[1] >> n[2];
  }
  mesh.positions.push_back(p);
  mesh.normals.push_back(n);
  while (in >> word) {
    if (word == "vt") {
      std::array<double, 2> uv{};
      in >> uv[0] >> uv[1];
      mesh.uvs.push_back(uv);
    } else if (word == "b") {
      std::vector<std::int64_t> bones;
      std::int64_t bone;
      while (in >> bone) bones.push_back(bone);
      mesh.bones.push_back(bones);
    }
  }
}

Dump parse_dump(const std::string& console) {
  Dump dump;
  std::optional<std::uint32_t> nested;
  std::uint32_t nested_seen = 0;
  std::string texture;
  std::istringstream lines(console);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned a = 0, b = 0, c = 0;
    int d = 0;
    char name[512];
    if (starts_with(line, "Chunk #:")) {
      // A top-level chunk after the children: the model's own again.
      if (nested) texture.clear();
      nested.reset();
    } else if (starts_with(line, "--> SubChunk #:")) {
      nested = nested_seen++;
      texture.clear();
    } else if (starts_with(line, " * 0x02 OGF_TEXTURE: ")) {
      texture = line.substr(std::strlen(" * 0x02 OGF_TEXTURE: "));
      texture.resize(texture.size() - std::strlen(".dds"));
    } else if (std::sscanf(line.c_str(), " * 0x03 OGF_VERTICES: id=0x%X, verts=%u", &a, &b) == 2 ||
               std::sscanf(line.c_str(), " * 0x07 OGF_VCONTAINER: id=0x%X, verts=%u", &a, &b) == 2) {
      DumpedMesh& mesh = dump.meshes.emplace_back();
      mesh.type_id = a;
      mesh.verts = b;
      mesh.nested_model = nested;
      mesh.texture = texture;
    } else if (line.size() > 8 && std::isdigit(static_cast<unsigned char>(line[0])) &&
               line.find(" v ") == 5) {
      parse_vertex_line(line, dump.meshes.back());
    } else if (std::sscanf(line.c_str(), " * 0x04 OGF_INDICES: indices=%u", &a) == 1) {
      dump.meshes.back().indices = a;
    } else if (std::sscanf(line.c_str(), "lod[%u]: verts=%u, tris=%u, offset=%d", &a, &b, &c, &d) == 4) {
      dump.meshes.back().lods.push_back(
          SwiLod{.offset = d, .tris = static_cast<std::uint16_t>(c), .verts = static_cast<std::uint16_t>(b)});
    } else if (std::sscanf(line.c_str(), " +++ bone count=%u", &a) == 1) {
      dump.bone_count = a;
      dump.bones.clear();
    } else if (std::sscanf(line.c_str(), " +++ ikdata = %u +++", &a) == 1) {
      dump.ik_count = a;
    } else if (std::sscanf(line.c_str(), " +++ motions = %u +++", &a) == 1) {
      dump.motion_count = a;
    } else if (starts_with(line, "[") && line.find("] - name: '") != std::string::npos) {
      if (line.find("', size = ") != std::string::npos) {
        DumpedMotion& motion = dump.motions.emplace_back();
        motion.name = between(line, "] - name: '", "', size = ");
        motion.frames = static_cast<std::uint32_t>(std::stoul(between(line, ", frames = ", "\n")));
      } else if (line.find("', parent_name: '") != std::string::npos) {
        dump.bones.emplace_back(between(line, "] - name: '", "', parent_name: '"), between(line, "parent_name: '", "'"));
      } else {
        dump.bones.emplace_back(between(line, "] - name: '", "'"), "");
      }
    } else if (std::sscanf(line.c_str(), "  bone %u, type = %511[A-Z_0-9](%u)", &a, name, &b) == 3) {
      dump.motions.back().tracks.push_back(DumpedTrack{.bone = a, .flags = b, .keys = {}});
    } else if (DumpedKey key; std::sscanf(line.c_str(), "  b[%u]f[%u] q(%lf,%lf,%lf,%lf)", &a, &key.frame, &key.q[0],
                                          &key.q[1], &key.q[2], &key.q[3]) == 6) {
      for (DumpedTrack& track : dump.motions.back().tracks)
        if (track.bone == a) track.keys.push_back(key);
    } else if (starts_with(line, "[") && line.find("] - partition: '") != std::string::npos) {
      dump.partitions.push_back(Partition{.name = between(line, "] - partition: '", "', bones = "), .bones = {}});
    } else if (starts_with(line, "  bone '")) {
      dump.partitions.back().bones.push_back(
          PartitionBone{.name = between(line, "  bone '", "', track "),
                        .track = static_cast<std::uint32_t>(std::stoul(between(line, "', track ", "\n")))});
    }
  }
  return dump;
}

// %f shows six decimals, rounded.
constexpr double SHOWN = 5.0000001e-7;
// The dump scales a rotation key's parts by 1/32767 in single precision,
// within a relative 2^-24 of the quotient: for a part of at most 1, 6e-8
// more.
constexpr double SHOWN_KEY = SHOWN + 6e-8;

// ---- the model of a file ----

// The model of a model file or a motion file, read from its bytes in
// memory (the dumps it is held against are read from the file).
Model model_of(const std::filesystem::path& path) {
  Model model;
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  EXPECT_FALSE(bytes.empty()) << path;
  const ByteSource source(bytes);
  bool read_failed = false;
  if (starts_like_motion_file(source, &read_failed)) {
    bool has_motions = false;
    EXPECT_EQ(read_motion_file(source, &model, &has_motions), MotionFileRead::OK) << path;
    EXPECT_TRUE(has_motions) << path;
  } else {
    EXPECT_FALSE(read_failed) << path;
    EXPECT_TRUE(read_model(source, &model)) << path;
  }
  return model;
}

void expect_meshes_as_dumped(const Model& model, const Dump& dump, const std::string& what) {
  ASSERT_EQ(model.meshes.size(), dump.meshes.size()) << what;
  for (std::size_t m = 0; m < dump.meshes.size(); ++m) {
    const Mesh& mesh = model.meshes[m];
    const DumpedMesh& shown = dump.meshes[m];
    const std::string at = what + ", mesh " + std::to_string(m);
    EXPECT_EQ(mesh.vertex_type_id, shown.type_id) << at;
    EXPECT_EQ(mesh.vertex_count, shown.verts) << at;
    EXPECT_EQ(mesh.nested_model, shown.nested_model) << at;
    EXPECT_EQ(mesh.texture, shown.texture) << at;
    ASSERT_NE(mesh.layout, nullptr) << at;
    ASSERT_EQ(shown.positions.size(), shown.verts) << at;
    ASSERT_EQ(mesh.positions.size(), 3 * std::size_t{mesh.vertex_count}) << at;
    for (std::size_t k = 0; k < shown.positions.size(); ++k)
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(mesh.positions[3 * k + i], shown.positions[k][i], SHOWN) << at << ", vertex " << k;
        EXPECT_NEAR(mesh.normals[3 * k + i], shown.normals[k][i], SHOWN) << at << ", vertex " << k;
      }
    for (std::size_t k = 0; k < shown.uvs.size(); ++k)
      for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(mesh.uvs[2 * k + i], shown.uvs[k][i], SHOWN) << at;
    // The bone indices the dump shows are the vertex's links, in order.
    const std::uint32_t links = mesh.link_count();
    for (std::size_t k = 0; k < shown.bones.size(); ++k) {
      ASSERT_EQ(shown.bones[k].size(), links) << at << ", vertex " << k;
      for (std::size_t i = 0; i < links; ++i) EXPECT_EQ(mesh.link_bones[k * links + i], shown.bones[k][i]) << at;
    }
    EXPECT_EQ(mesh.indices.size(), shown.indices.value_or(0)) << at;
    ASSERT_EQ(mesh.lods.size(), shown.lods.size()) << at;
    for (std::size_t l = 0; l < shown.lods.size(); ++l) {
      EXPECT_EQ(mesh.lods[l].offset, shown.lods[l].offset) << at << ", lod " << l;
      EXPECT_EQ(mesh.lods[l].tris, shown.lods[l].tris) << at << ", lod " << l;
      EXPECT_EQ(mesh.lods[l].verts, shown.lods[l].verts) << at << ", lod " << l;
    }
  }
}

void expect_motions_as_dumped(const Model& model, const Dump& dump, const std::string& what) {
  EXPECT_EQ(model.motions.size(), dump.motion_count.value_or(0)) << what;
  ASSERT_EQ(model.motions.size(), dump.motions.size()) << what;
  for (std::size_t m = 0; m < dump.motions.size(); ++m) {
    const MotionKeys& motion = model.motions[m];
    const DumpedMotion& shown = dump.motions[m];
    const std::string at = what + ", motion " + shown.name;
    EXPECT_EQ(motion.name, shown.name) << at;
    EXPECT_EQ(motion.frames, shown.frames) << at;
    ASSERT_EQ(motion.tracks.size(), shown.tracks.size()) << at;
    for (std::size_t t = 0; t < shown.tracks.size(); ++t) {
      const TrackKeys& track = motion.tracks[t];
      const DumpedTrack& shown_track = shown.tracks[t];
      ASSERT_EQ(shown_track.bone, t) << at;
      // The track's flags: 2, one rotation key; 1, a translation per frame.
      const bool rotation_held = (shown_track.flags & 2) != 0;
      const bool translation_held = (shown_track.flags & 1) == 0;
      EXPECT_TRUE(track.usable) << at << ", track " << t;
      EXPECT_EQ(track.rotation_held, rotation_held) << at << ", track " << t;
      EXPECT_EQ(track.translation_held, translation_held) << at << ", track " << t;
      EXPECT_EQ(track.rotations.size(), rotation_held ? 1 : motion.frames) << at << ", track " << t;
      EXPECT_EQ(track.translations.size(), translation_held ? 1 : motion.frames) << at << ", track " << t;
      if (m == 0) {
        EXPECT_EQ(shown_track.keys.size(), motion.frames) << at << ", track " << t;
      }
      for (const DumpedKey& key : shown_track.keys) {
        const std::size_t k = rotation_held ? 0 : key.frame;
        ASSERT_LT(k, track.rotations.size()) << at;
        for (std::size_t i = 0; i < 4; ++i)
          EXPECT_NEAR(track.rotations[k][i], key.q[i], SHOWN_KEY) << at << ", track " << t << ", frame " << key.frame;
      }
    }
  }
}

// The model of the file against its dump.
class ModelTest : public ModelToolTest {
 protected:
  void expect_as_dumped(const std::filesystem::path& path) {
    const std::string what = path.string();
    const ToolRun r = run({what});
    ASSERT_EQ(r.status, 0) << what;
    ASSERT_EQ(r.console.find("!!!"), std::string::npos) << what;
    const Dump dump = parse_dump(r.console);
    const Model model = model_of(path);
    const bool motion_file = r.console.find("X-Ray OMF motion file\n") != std::string::npos;

    expect_meshes_as_dumped(model, dump, what);
    ASSERT_EQ(model.bones.size(), dump.bone_count.value_or(0)) << what;
    ASSERT_EQ(model.bones.size(), dump.bones.size()) << what;
    for (std::size_t b = 0; b < dump.bones.size(); ++b) {
      EXPECT_EQ(model.bones[b].name, dump.bones[b].first) << what << ", bone " << b;
      EXPECT_EQ(model.bones[b].parent_name, dump.bones[b].second) << what << ", bone " << b;
    }
    EXPECT_EQ(model.has_ik, dump.ik_count.has_value()) << what;
    EXPECT_EQ(model.ik.size(), dump.ik_count.value_or(0)) << what;
    expect_motions_as_dumped(model, dump, what);

    if (motion_file) {
      // A motion file's tracks are as many as its partitions name bones.
      ASSERT_TRUE(model.motion_params.has_value()) << what;
      const MotionParams& params = *model.motion_params;
      ASSERT_EQ(params.partitions.size(), dump.partitions.size()) << what;
      std::uint32_t named = 0;
      for (std::size_t p = 0; p < dump.partitions.size(); ++p) {
        EXPECT_EQ(params.partitions[p].name, dump.partitions[p].name) << what;
        ASSERT_EQ(params.partitions[p].bones.size(), dump.partitions[p].bones.size()) << what;
        for (std::size_t b = 0; b < dump.partitions[p].bones.size(); ++b) {
          EXPECT_EQ(params.partitions[p].bones[b].name, dump.partitions[p].bones[b].name) << what;
          EXPECT_EQ(params.partitions[p].bones[b].track, dump.partitions[p].bones[b].track) << what;
        }
        named += static_cast<std::uint32_t>(dump.partitions[p].bones.size());
      }
      for (const MotionKeys& motion : model.motions) EXPECT_EQ(motion.tracks.size(), named) << what;
    }
  }
};

TEST_F(ModelTest, EverySampleHoldsWhatItsDumpShows) {
  for (const char* sample :
       {"samples/models/sample_v3.ogf", "samples/models/sample_v4.ogf", "samples/motions/sample_v4_extra.omf"})
    expect_as_dumped(source_file(sample));
  // What the dumps show of them, so that the comparison above compared
  // something: the v3 sample's second mesh is in its first nested model.
  const Model v3 = model_of(source_file("samples/models/sample_v3.ogf"));
  ASSERT_EQ(v3.meshes.size(), 2u);
  EXPECT_EQ(v3.meshes[0].nested_model, std::nullopt);
  EXPECT_EQ(v3.meshes[1].nested_model, 0u);
  EXPECT_EQ(v3.meshes[1].texture, "wpn\\wpn_knife_handle");
  EXPECT_EQ(v3.bones.size(), 2u);
  const Model v4 = model_of(source_file("samples/models/sample_v4.ogf"));
  EXPECT_EQ(v4.meshes.size(), 5u);
  EXPECT_EQ(v4.motions.size(), 2u);
}

TEST_F(ModelTest, EveryRealFileHoldsWhatItsDumpShows) {
  std::vector<std::filesystem::path> files = reference_files("real-models", ".ogf");
  for (const char* extension : {".ogf", ".omf"})
    for (const std::filesystem::path& file : reference_files_below("real-gamedata", extension)) files.push_back(file);
  for (const std::filesystem::path& file : reference_files("real-motions", ".omf")) files.push_back(file);
  if (files.empty()) GTEST_SKIP() << "no real files in " << reference_file("");
  for (const std::filesystem::path& file : files) expect_as_dumped(file);
}

// ---- values worked out by hand from the bytes ----

TEST(ModelValues, SampleVertexPositionFromItsBytes) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(source_file("samples/models/sample_v4.ogf"));
  // The header chunk takes 8 + 44 bytes (0 to 52), the description chunk
  // 8 + 29 (52 to 89); the children chunk's payload starts at 97, its
  // nested model 0 takes 8 + 401 (97 to 506), so nested model 1's payload
  // starts at 514: its header chunk ends at 514 + 52 = 566, its texture
  // chunk at 566 + 8 + 18 = 592, where its vertex chunk starts. Its block
  // head (type id, count) is at 600, its records of 64 bytes at 608; vertex
  // 1 is at 672 and its position at 672 + 4.
  ASSERT_GE(bytes.size(), 700u);
  ASSERT_EQ(common::load_u32(bytes.data() + 592), 3u);  // OGF_VERTICES
  ASSERT_EQ(common::load_u32(bytes.data() + 600), 2u);  // 2 links
  ASSERT_EQ(common::load_u32(bytes.data() + 604), 4u);
  const Model model = model_of(source_file("samples/models/sample_v4.ogf"));
  ASSERT_GE(model.meshes.size(), 2u);
  const Mesh& mesh = model.meshes[1];
  ASSERT_EQ(mesh.vertex_count, 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh.positions[3 + i], common::load_f32(bytes.data() + 676 + 4 * i)) << i;
  EXPECT_EQ(mesh.positions[3], 1.25f);
  EXPECT_EQ(mesh.positions[4], 0.0f);
  EXPECT_EQ(mesh.positions[5], -1.0f);
  // Its bones, the two u16 at the record's start: 1 and 2.
  EXPECT_EQ(mesh.link_bones[2], 1);
  EXPECT_EQ(mesh.link_bones[3], 2);
}

TEST(ModelValues, RealTestMotionKeysFromTheirBytes) {
  const std::filesystem::path path = reference_file("real-motions/test_fmt.omf");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  // The motions chunk's head (8 bytes), its sub-chunk 0 with the count
  // (8 + 4, to 20), sub-chunk 1's head (to 28); then the first motion: its
  // name "test_omf_locrot_1" and its zero (18 bytes, to 46), its frame count
  // (6, to 50), and its first bone's track: the flags (1: a rotation and a
  // translation per frame, 8-bit translation keys) at 50, a checksum (51),
  // six rotation keys of 8 bytes (55 to 103), a checksum (103), six
  // translation keys of 3 x s8 (107 to 125), p2 (125) and p (137).
  ASSERT_GE(bytes.size(), 149u);
  ASSERT_EQ(common::load_u32(bytes.data() + 46), 6u);
  ASSERT_EQ(bytes[50], 1u);
  const std::int16_t second_key[4] = {-2214, 1343, -2408, 32575};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(common::load_i16(bytes.data() + 63 + 2 * i), second_key[i]);
  const std::uint8_t* p2 = bytes.data() + 125;
  const std::uint8_t* p = bytes.data() + 137;
  ASSERT_EQ(static_cast<std::int8_t>(bytes[107]), -127);  // key 0: (-127, -127, -127)
  ASSERT_EQ(static_cast<std::int8_t>(bytes[116]), 127);   // key 3: (127, 127, 127)

  const Model model = model_of(path);
  ASSERT_FALSE(model.motions.empty());
  ASSERT_FALSE(model.motions[0].tracks.empty());
  const TrackKeys& track = model.motions[0].tracks[0];
  ASSERT_EQ(track.rotations.size(), 6u);
  ASSERT_EQ(track.translations.size(), 6u);
  // Each part of a rotation key is its integer / 32767.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(track.rotations[1][i], second_key[i] / 32767.0) << i;
  EXPECT_EQ(track.rotations[0][3], 1.0);  // key 0 is (0, 0, 0, 32767)
  // A translation is key x p2 + p per axis: key 0 is -127 x p2 + p, key 3
  // 127 x p2 + p.
  for (int i = 0; i < 3; ++i) {
    const double scale = common::load_f32(p2 + 4 * i), offset = common::load_f32(p + 4 * i);
    EXPECT_EQ(track.translations[0][i], -127 * scale + offset) << i;
    EXPECT_EQ(track.translations[3][i], 127 * scale + offset) << i;
  }
}

// ---- a model built in code ----

// Bone names: (name, parent); bone 0's parent is one byte, stepped over.
ChunkBuilder& bone_names(ChunkBuilder& b, std::initializer_list<std::pair<const char*, const char*>> bones) {
  b.begin_chunk(0x0D).u32(static_cast<std::uint32_t>(bones.size()));
  bool first = true;
  for (const auto& [name, parent] : bones) {
    b.stringz(name);
    if (first)
      b.u8(0);
    else
      b.stringz(parent);
    b.f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
    first = false;
  }
  return b.end_chunk();
}

// A record with a tangent and a binormal at literal offsets from its start.
std::vector<std::uint8_t> with_tangent_frame(std::vector<std::uint8_t> record, std::uint32_t tangent_at,
                                             std::array<float, 3> tangent, std::uint32_t binormal_at,
                                             std::array<float, 3> binormal) {
  for (std::uint32_t i = 0; i < 3; ++i) {
    common::store_f32(record.data() + tangent_at + 4 * i, tangent[i]);
    common::store_f32(record.data() + binormal_at + 4 * i, binormal[i]);
  }
  return record;
}

// A version 4 model: its own two meshes (one texture chunk before both),
// a children chunk with two nested models (the first with its texture and
// two skinned vertices, the second without a texture chunk), three bones
// and one motion of three frames whose tracks are held, per frame with
// 8-bit translation keys, and per frame with 16-bit ones.
std::vector<std::uint8_t> built_model() {
  ChunkBuilder b;
  b.header_v4(3);
  b.begin_chunk(2).stringz("top\\skin").stringz("models\\model").end_chunk();
  b.vertices(3, VERTEX_TYPE_STATIC, 1, make_vertex_record(VERTEX32, {1, 2, 3}, {0, 1, 0}, {0.5f, 0.25f}));
  // 1 link, 60 bytes: position 0, normal 12, tangent 24, binormal 36,
  // u v 48, bone 56.
  b.vertices(3, VERTEX_TYPE_1_LINK, 1,
             with_tangent_frame(make_vertex_record(VERTEX60, {4, 5, 6}, {0, 0, 1}, {}, {2}), 24, {1, 0, 0}, 36,
                                {0, 1, 0}));
  b.indices(4, {0, 0, 0});
  b.begin_chunk(9);
  b.begin_chunk(0).header_v4(5).texture("child\\a");
  // 2 links, 64 bytes: bones 0 and 2, position 4, normal 16, tangent 28,
  // binormal 40, the second bone's weight 52, u v 56.
  std::vector<std::uint8_t> first =
      with_tangent_frame(make_vertex_record(VERTEX64, {7, 8, 9}, {1, 0, 0}, {}, {3, 7}), 28, {0.5f, -0.5f, 0}, 40,
                         {0, 0.25f, 4});
  common::store_f32(first.data() + 52, 0.25f);
  std::vector<std::uint8_t> second = make_vertex_record(VERTEX64, {-1, -2, -3}, {0, -1, 0}, {}, {1, 1});
  common::store_f32(second.data() + 52, 1.5f);
  b.vertices(3, VERTEX_TYPE_2_LINKS, 2, concat_records({first, second}));
  b.indices(4, {0, 1, 0});
  b.end_chunk();
  b.begin_chunk(1).header_v4(5);
  b.vertices(3, VERTEX_TYPE_STATIC, 1, make_vertex_record(VERTEX32, {10, 11, 12}));
  b.end_chunk();
  b.end_chunk();

  bone_names(b, {{"root", ""}, {"arm", "root"}, {"hand", "arm"}});
  b.begin_chunk(0x0E).u32(0).u32(4).u32(1);
  b.begin_chunk(1).stringz("wave").u32(3);
  // Track 0, flags 2: one rotation key, no checksum; no translation keys,
  // so p alone.
  b.u8(2).i16(0).i16(16384).i16(-16384).i16(32767).f32s({0.5f, -1, 2});
  // Track 1, flags 1: a checksum and three rotation keys; a checksum,
  // three translation keys of 3 x s8, p2, p.
  b.u8(1).u32(0x11111111);
  b.i16(0).i16(0).i16(0).i16(32767).i16(100).i16(-200).i16(300).i16(32000).i16(-32767).i16(0).i16(0).i16(1);
  b.u32(0x22222222).i8(2).i8(-4).i8(127).i8(0).i8(0).i8(0).i8(-128).i8(1).i8(-1);
  b.f32s({0.5f, 0.5f, 0.5f}).f32s({1, 2, 3});
  // Track 2, flags 5: the same with translation keys of 3 x s16.
  b.u8(5).u32(0x33333333);
  for (int k = 0; k < 3; ++k) b.i16(0).i16(0).i16(0).i16(32767);
  b.u32(0x44444444).i16(1000).i16(-32768).i16(300).i16(0).i16(0).i16(0).i16(32767).i16(1).i16(-1);
  b.f32s({0.0078125f, 0.0078125f, 0.0078125f}).f32s({0, 0, 0});
  b.end_chunk().end_chunk();
  return b.data();
}

class BuiltModelTest : public ModelToolTest {
 protected:
  Model read() {
    const std::string source = write_fixture(built_model());
    const ToolRun dumped = run({source});
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(dumped.console.find("!!!"), std::string::npos) << dumped.console;
    return model_of(source);
  }
};

TEST_F(BuiltModelTest, MeshesKeepTheirNestingAndTheTextureBeforeThem) {
  const Model model = read();
  ASSERT_EQ(model.meshes.size(), 4u);
  struct Expected {
    std::optional<std::uint32_t> nested_model;
    const char* texture;
    const char* shader;
    const VertexLayout* layout;
    std::size_t indices;
  };
  const Expected expected[] = {
      // The model's own meshes both take the texture chunk before them; the
      // indices go to the mesh before them.
      {.nested_model = std::nullopt, .texture = "top\\skin", .shader = "models\\model", .layout = &VERTEX32, .indices = 0},
      {.nested_model = std::nullopt, .texture = "top\\skin", .shader = "models\\model", .layout = &VERTEX60, .indices = 3},
      // A nested model has its own texture, or none.
      {.nested_model = 0, .texture = "child\\a", .shader = "", .layout = &VERTEX64, .indices = 3},
      {.nested_model = 1, .texture = "", .shader = "", .layout = &VERTEX32, .indices = 0},
  };
  for (std::size_t m = 0; m < 4; ++m) {
    const Mesh& mesh = model.meshes[m];
    EXPECT_EQ(mesh.nested_model, expected[m].nested_model) << m;
    EXPECT_EQ(mesh.texture, expected[m].texture) << m;
    EXPECT_EQ(mesh.shader, expected[m].shader) << m;
    EXPECT_EQ(mesh.layout, expected[m].layout) << m;
    EXPECT_EQ(mesh.indices.size(), expected[m].indices) << m;
  }
  EXPECT_EQ(model.meshes[2].indices, (std::vector<std::uint16_t>{0, 1, 0}));
  EXPECT_EQ(model.meshes[3].positions, (std::vector<float>{10, 11, 12}));
  EXPECT_EQ(model.meshes[0].uvs, (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(BuiltModelTest, SkinnedRecordsGiveTheirTangentFrameAndLinks) {
  const Model model = read();
  ASSERT_EQ(model.meshes.size(), 4u);
  // A static record has no tangent frame.
  EXPECT_TRUE(model.meshes[0].tangents.empty());
  EXPECT_TRUE(model.meshes[0].binormals.empty());
  EXPECT_EQ(model.meshes[0].link_count(), 0u);

  const Mesh& one_link = model.meshes[1];
  EXPECT_EQ(one_link.normals, (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(one_link.tangents, (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(one_link.binormals, (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(one_link.link_bones, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(one_link.link_weights, (std::vector<float>{1}));

  const Mesh& two_links = model.meshes[2];
  ASSERT_EQ(two_links.vertex_count, 2u);
  EXPECT_EQ(two_links.positions, (std::vector<float>{7, 8, 9, -1, -2, -3}));
  EXPECT_EQ(two_links.normals, (std::vector<float>{1, 0, 0, 0, -1, 0}));
  EXPECT_EQ(two_links.tangents, (std::vector<float>{0.5f, -0.5f, 0, 0, 0, 0}));
  EXPECT_EQ(two_links.binormals, (std::vector<float>{0, 0.25f, 4, 0, 0, 0}));
  // The weight at 52 is the second bone's; the first gets 1 - w: 0.75 and
  // 0.25, then -0.5 and 1.5 as stored (nothing is repaired here).
  EXPECT_EQ(two_links.link_bones, (std::vector<std::int32_t>{3, 7, 1, 1}));
  EXPECT_EQ(two_links.link_weights, (std::vector<float>{0.75f, 0.25f, -0.5f, 1.5f}));
}

TEST_F(BuiltModelTest, HeldAndPerFrameTracksDecodeIntoTheEnginesUnits) {
  const Model model = read();
  ASSERT_EQ(model.bones.size(), 3u);
  EXPECT_EQ(model.bones[2].parent_name, "arm");
  ASSERT_EQ(model.motions.size(), 1u);
  const MotionKeys& motion = model.motions[0];
  EXPECT_EQ(motion.name, "wave");
  EXPECT_EQ(motion.frames, 3u);
  ASSERT_EQ(motion.tracks.size(), 3u);

  const TrackKeys& held = motion.tracks[0];
  EXPECT_TRUE(held.usable);
  EXPECT_TRUE(held.rotation_held);
  EXPECT_TRUE(held.translation_held);
  ASSERT_EQ(held.rotations.size(), 1u);
  EXPECT_EQ(held.rotations[0], (KeyRotation{0, 16384 / 32767.0, -16384 / 32767.0, 1}));
  EXPECT_EQ(held.translations, (std::vector<KeyTranslation>{{0.5, -1, 2}}));

  const TrackKeys& bytes = motion.tracks[1];
  EXPECT_TRUE(bytes.usable);
  EXPECT_FALSE(bytes.rotation_held);
  EXPECT_FALSE(bytes.translation_held);
  EXPECT_EQ(bytes.rotations, (std::vector<KeyRotation>{{0, 0, 0, 1},
                                                       {100 / 32767.0, -200 / 32767.0, 300 / 32767.0, 32000 / 32767.0},
                                                       {-1, 0, 0, 1 / 32767.0}}));
  // key x 0.5 + (1, 2, 3): (2, -4, 127) -> (2, 0, 66.5); (0, 0, 0) -> (1,
  // 2, 3); (-128, 1, -1) -> (-63, 2.5, 2.5).
  EXPECT_EQ(bytes.translations, (std::vector<KeyTranslation>{{2, 0, 66.5}, {1, 2, 3}, {-63, 2.5, 2.5}}));

  // key / 128: (1000, -32768, 300) -> (7.8125, -256, 2.34375); (32767, 1,
  // -1) -> (255.9921875, 0.0078125, -0.0078125).
  const TrackKeys& shorts = motion.tracks[2];
  EXPECT_FALSE(shorts.translation_held);
  EXPECT_EQ(shorts.rotations.size(), 3u);
  EXPECT_EQ(shorts.translations, (std::vector<KeyTranslation>{
                                     {7.8125, -256, 2.34375}, {0, 0, 0}, {255.9921875, 0.0078125, -0.0078125}}));
}

}  // namespace
}  // namespace ogf
