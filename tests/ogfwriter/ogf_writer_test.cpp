// The OGF writer on its own, from models and motions built in code and from
// the decoded keys of a shared motion file: the vertex type ids of the
// games' own files, which translation tracks keep 8-bit keys (and on which
// grid), and the key arrays' checksums against zlib's CRC-32. The stored
// bytes are read here as engine-facts.md (section 18) lays them out.

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/byte_cursor.h"
#include "ogfwriter/ogf_writer.h"
#include "tests/ogfwriter/ogf_test_support.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

using ogf_test::read_back;

// A motion whose keys are given whole: the decoded keys of a file, or keys
// worked out by hand.
class GivenKeys final : public ogfwriter::MotionSource {
 public:
  GivenKeys(std::string name, std::uint32_t frames, std::vector<ogf::TrackKeys> tracks)
      : name_(std::move(name)), frames_(frames), tracks_(std::move(tracks)) {}
  const std::string& motion_name() const override { return name_; }
  std::uint32_t frame_count() const override { return frames_; }
  std::size_t track_count() const override { return tracks_.size(); }
  ogfwriter::TrackChanges changes_of_track(std::size_t track) const override {
    return {!tracks_[track].rotation_held, !tracks_[track].translation_held};
  }
  void keys_of_track(std::size_t track, ogf::TrackKeys* keys) const override { *keys = tracks_[track]; }

 private:
  std::string name_;
  std::uint32_t frames_;
  std::vector<ogf::TrackKeys> tracks_;
};

// Parameters of one partition of `bones` bones and one definition per
// motion name.
ogf::MotionParams params_for(std::size_t bones, const std::vector<std::string>& motions) {
  ogf::MotionParams params;
  params.version = ogfwriter::SMPARAMS_VERSION;
  ogf::Partition& all = params.partitions.emplace_back();
  all.name = "default";
  for (std::size_t b = 0; b < bones; ++b) all.bones.push_back({"bone" + std::to_string(b), static_cast<std::uint32_t>(b)});
  for (const std::string& name : motions) {
    ogf::MotionDef& def = params.motions.emplace_back();
    def.name = name;
    def.bone_or_part = 0xFFFF;
    def.speed = def.power = 1;
    def.accrue = def.falloff = 2;
  }
  return params;
}

// The bytes of the motion file of these motions.
std::vector<std::uint8_t> motion_file_of(const ogfwriter::MotionSet& set, const std::filesystem::path& path) {
  ogfwriter::KeyLayout layout;
  const std::optional<ogfwriter::Refusal> refusal = ogfwriter::lay_out_keys(set, &layout);
  EXPECT_FALSE(refusal.has_value());
  if (refusal) return {};
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  EXPECT_TRUE(ogfwriter::write_motion_file(set, layout, file));
  std::fclose(file);
  return read_file_bytes(path);
}

// ---- the stored tracks, read from the bytes ----

// A stored track; its keys point into the file's bytes.
struct StoredTrack {
  std::uint8_t flags = 0;
  std::uint32_t rotation_checksum = 0;                 // with a rotation key a frame
  std::span<const std::uint8_t> rotation_keys;         // 4 x s16 a frame
  std::uint32_t translation_checksum = 0;              // with translation keys (flag 1)
  std::span<const std::uint8_t> translation_keys;      // 3 a frame: s8, or s16 with flag 4
  std::array<float, 3> size{}, offset{};

  bool eight_bit() const { return (flags & 1) != 0 && (flags & 4) == 0; }
  // Translation key k of an axis.
  int key(std::size_t frame, int axis) const {
    const std::size_t at = 3 * frame + static_cast<std::size_t>(axis);
    if (eight_bit()) return static_cast<std::int8_t>(translation_keys[at]);
    return static_cast<std::int16_t>(translation_keys[2 * at] | translation_keys[2 * at + 1] << 8);
  }
};

struct StoredMotion {
  std::string name;
  std::uint32_t frames = 0;
  std::vector<StoredTrack> tracks;
};

// The chunks of a container: id and payload, the first of each id.
std::map<std::uint32_t, std::span<const std::uint8_t>> chunks_of(std::span<const std::uint8_t> bytes) {
  std::map<std::uint32_t, std::span<const std::uint8_t>> out;
  common::ByteCursor cursor(bytes);
  std::uint32_t id = 0, size = 0;
  std::span<const std::uint8_t> payload;
  while (cursor.read_u32(&id) && cursor.read_u32(&size) && cursor.read_bytes(size, &payload)) out.emplace(id, payload);
  EXPECT_EQ(cursor.remaining(), 0u);
  return out;
}

// The motions of a motion file, each with a track per bone that its
// parameters' partitions name.
std::vector<StoredMotion> stored_motions(const std::vector<std::uint8_t>& file) {
  const auto top = chunks_of(file);
  if (!top.count(0x0F) || !top.count(0x0E)) {
    ADD_FAILURE() << "no parameters or no motions";
    return {};
  }
  common::ByteCursor params(top.at(0x0F));
  std::uint16_t version = 0, partitions = 0, bones_of_partition = 0;
  std::uint32_t track = 0;
  std::size_t bones = 0;
  const char* name = nullptr;
  EXPECT_TRUE(params.read_u16(&version) && params.read_u16(&partitions));
  for (std::uint16_t p = 0; p < partitions; ++p) {
    EXPECT_TRUE(params.read_stringz(&name) && params.read_u16(&bones_of_partition));
    for (std::uint16_t b = 0; b < bones_of_partition; ++b) EXPECT_TRUE(params.read_stringz(&name) && params.read_u32(&track));
    bones += bones_of_partition;
  }
  const auto subs = chunks_of(top.at(0x0E));
  std::uint32_t count = 0;
  EXPECT_TRUE(subs.count(0) && common::ByteCursor(subs.at(0)).read_u32(&count));
  std::vector<StoredMotion> out(count);
  for (std::uint32_t m = 0; m < count; ++m) {
    EXPECT_TRUE(subs.count(m + 1)) << m;
    if (!subs.count(m + 1)) break;
    common::ByteCursor r(subs.at(m + 1));
    StoredMotion& motion = out[m];
    bool whole = r.read_stringz(&name) && r.read_u32(&motion.frames);
    motion.name = whole ? name : "";
    for (std::size_t t = 0; t < bones && whole; ++t) {
      StoredTrack& s = motion.tracks.emplace_back();
      whole = r.read_u8(&s.flags);
      if ((s.flags & 2) != 0)
        whole = whole && r.skip(8);
      else
        whole = whole && r.read_u32(&s.rotation_checksum) && r.read_bytes(8 * std::size_t{motion.frames}, &s.rotation_keys);
      if ((s.flags & 1) != 0) {
        const std::size_t bytes = ((s.flags & 4) != 0 ? 6 : 3) * std::size_t{motion.frames};
        whole = whole && r.read_u32(&s.translation_checksum) && r.read_bytes(bytes, &s.translation_keys) &&
                r.read_f32s(s.size.data(), 3);
      }
      whole = whole && r.read_f32s(s.offset.data(), 3);
    }
    EXPECT_TRUE(whole && r.remaining() == 0) << "motion " << m;
  }
  return out;
}

// ---- vertex type ids ----

// A mesh of one triangle whose vertices have `links` links to bone 0.
ogf::Mesh triangle(std::uint32_t links, std::uint32_t type_id) {
  static constexpr const ogf::VertexLayout* LAYOUTS[] = {&ogf::VERTEX60, &ogf::VERTEX64, &ogf::VERTEX70, &ogf::VERTEX76};
  ogf::Mesh mesh;
  mesh.texture = "fx\\plate";
  mesh.shader = "models\\model";
  mesh.vertex_type_id = type_id;
  mesh.layout = LAYOUTS[links - 1];
  mesh.vertex_count = 3;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.uvs = {0, 0, 1, 0, 0, 1};
  for (int k = 0; k < 3; ++k)
    for (std::uint32_t i = 0; i < links; ++i) {
      mesh.link_bones.push_back(0);
      mesh.link_weights.push_back(i + 1 == links ? 1.0f : 0.0f);
    }
  mesh.indices = {0, 1, 2};
  return mesh;
}

TEST(OgfWriterMeshes, TypeIdsAreThoseTheGamesFilesHold) {
  // engine-facts.md, section 8: the games' files hold 1, 2 and 4 and the
  // constants 0x12071980 x links for 1 and 2 links, never 0x481C6600 or
  // 0x5A237F80.
  struct Row {
    std::uint32_t links, model_id, written;
  };
  const Row rows[] = {
      {1, 1, 1},          {1, 0x12071980, 0x12071980}, {1, 0, 0x12071980}, {1, 0x240E3300, 0x12071980},
      {2, 2, 2},          {2, 0x240E3300, 0x240E3300}, {2, 0, 0x240E3300}, {2, 1, 0x240E3300},
      {3, 3, 3},          {3, 0x481C6600, 3},          {3, 0, 3},          {3, 0x12071980, 3},
      {4, 4, 4},          {4, 0x5A237F80, 4},          {4, 0, 4},          {4, 0x240E3300, 4},
  };
  ogf::Model model;
  model.bones.push_back({"root", "", {}});
  model.ik.emplace_back().has_joint = true;
  for (const Row& row : rows) model.meshes.push_back(triangle(row.links, row.model_id));
  ASSERT_FALSE(ogfwriter::check_model(model, ogfwriter::Game::COP, {}).has_value());
  ScratchDirectory scratch;
  const std::string path = scratch.file("ids.ogf");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(ogfwriter::write_model_file(model, {}, {}, file));
  std::fclose(file);
  const ogf::Model back = read_back(path);
  ASSERT_EQ(back.meshes.size(), std::size(rows));
  for (std::size_t m = 0; m < std::size(rows); ++m) {
    EXPECT_EQ(back.meshes[m].vertex_type_id, rows[m].written)
        << rows[m].links << " links, the model's id 0x" << std::hex << rows[m].model_id;
    EXPECT_EQ(back.meshes[m].link_count(), rows[m].links);
  }
  ogf_test::expect_engine_loads(path, {});
}

// ---- translation keys ----

// One track of `frames` frames: its rotation held, its translation the
// values given for x (y and z held at 1 and 2).
ogf::TrackKeys moving_along_x(const std::vector<double>& x) {
  ogf::TrackKeys track;
  track.usable = true;
  track.rotation_held = true;
  track.rotations = {{0, 0, 0, 1}};
  for (double v : x) track.translations.push_back({v, 1, 2});
  return track;
}

TEST(OgfWriterKeys, TracksOnAnEightBitGridKeepTheirKeys) {
  // A STEP track between two floats: the 8-bit grid of both ends, keys
  // -127 and 127, offset (lo + hi) / 2 = -0.3044795615, size
  // (hi - lo) / 254 = 0.957323983 / 254 = 0.0037689921; float rounding
  // alone makes its error a few ulps larger than that of 16-bit keys.
  const float lo = -0.783141553f, hi = 0.174182430f;
  std::vector<double> step(20, lo);
  step.resize(40, hi);
  std::vector<int> step_keys(20, -127);
  step_keys.resize(40, 127);
  // Keys -127 to 126, the one end not used, as 15 of the 8-bit tracks of
  // the engine's own dev_detector_1_hud_animation.omf have them: values
  // k x 0.001 + 0.5 (as the reader decodes them, in double); and the same
  // with one value a quarter of a step off its key, which no 8-bit grid
  // holds within a thousandth of a step.
  const float size = 0.001f, offset = 0.5f;
  std::vector<double> one_end, off_grid;
  std::vector<int> one_end_keys;
  for (int k = -127; k <= 126; ++k) {
    one_end_keys.push_back(k);
    one_end.push_back(k * double{size} + double{offset});
  }
  off_grid = one_end;
  off_grid[100] += 0.25 * size;
  struct Row {
    const char* what;
    std::vector<double> x;
    bool eight_bit;
    std::vector<int> keys;  // 8-bit keys of x
    float size, offset;
  };
  const Row rows[] = {
      {"step", step, true, step_keys, static_cast<float>((double{hi} - lo) / 254), static_cast<float>((double{lo} + hi) / 2)},
      {"one end unused", one_end, true, one_end_keys, size, offset},
      {"off the grid", off_grid, false, {}, 0, 0},
  };
  ScratchDirectory scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::uint32_t frames = static_cast<std::uint32_t>(row.x.size());
    const GivenKeys motion("m", frames, {moving_along_x(row.x)});
    const ogf::MotionParams params = params_for(1, {"m"});
    const std::vector<std::uint8_t> bytes = motion_file_of({&params, {&motion}}, scratch.path() / "keys.omf");
    const std::vector<StoredMotion> stored = stored_motions(bytes);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].tracks.size(), 1u);
    const StoredTrack& track = stored[0].tracks[0];
    EXPECT_EQ(track.flags & 1, 1);
    EXPECT_EQ(track.eight_bit(), row.eight_bit);
    if (!row.eight_bit || !track.eight_bit()) continue;
    EXPECT_EQ(track.size[0], row.size);
    EXPECT_EQ(track.offset[0], row.offset);
    for (std::uint32_t f = 0; f < frames; ++f) EXPECT_EQ(track.key(f, 0), row.keys[f]) << "frame " << f;
    // y and z hold one value: no step, that value as the offset, key 0.
    EXPECT_EQ(track.size[1], 0.0f);
    EXPECT_EQ(track.offset[2], 2.0f);
    EXPECT_EQ(track.key(frames - 1, 2), 0);
  }
}

// Every 8-bit translation track of the engine's own motion file, written
// from its decoded keys, comes back with the same integers, size and
// offset.
TEST(OgfWriterKeys, EngineEightBitTracksComeBackAsTheyWere) {
  const std::filesystem::path path =
      reference_file("real-gamedata/meshes/dynamics/devices/dev_detector_1/dev_detector_1_hud_animation.omf");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  const ogf::Model original = read_back(path);
  ASSERT_TRUE(original.motion_params.has_value());
  std::vector<GivenKeys> sources;
  for (const ogf::MotionKeys& motion : original.motions) sources.emplace_back(motion.name, motion.frames, motion.tracks);
  ogfwriter::MotionSet set{&*original.motion_params, {}};
  for (const GivenKeys& source : sources) set.motions.push_back(&source);
  ScratchDirectory scratch;
  // The tracks point into the bytes.
  const std::vector<std::uint8_t> original_bytes = read_file_bytes(path);
  const std::vector<std::uint8_t> written_bytes = motion_file_of(set, scratch.path() / "again.omf");
  const std::vector<StoredMotion> before = stored_motions(original_bytes), after = stored_motions(written_bytes);
  ASSERT_EQ(before.size(), after.size());
  std::size_t eight_bit = 0;
  for (std::size_t m = 0; m < before.size(); ++m) {
    ASSERT_EQ(before[m].tracks.size(), after[m].tracks.size());
    for (std::size_t t = 0; t < before[m].tracks.size(); ++t) {
      const StoredTrack &b = before[m].tracks[t], &a = after[m].tracks[t];
      if (!b.eight_bit()) continue;
      SCOPED_TRACE(before[m].name + ", track " + std::to_string(t));
      ++eight_bit;
      EXPECT_TRUE(a.eight_bit());
      if (!a.eight_bit()) continue;
      EXPECT_EQ(a.size, b.size);
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_TRUE(std::equal(a.translation_keys.begin(), a.translation_keys.end(), b.translation_keys.begin(),
                             b.translation_keys.end()));
    }
  }
  // The file's 8-bit tracks: 7 use keys from -127 to 127 on every axis
  // that moves, 15 have an axis of keys from -127 to 126 or -126 to 127.
  EXPECT_EQ(eight_bit, 22u);
}

// ---- checksums ----

// CRC-32 as zlib computes it, 1 where it is 0.
std::uint32_t zlib_checksum(std::span<const std::uint8_t> bytes) {
  const std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
  return crc == 0 ? 1 : crc;
}

// Every key array of the motions against zlib's CRC-32 of its bytes.
void expect_zlib_checksums(const std::vector<StoredMotion>& motions, std::size_t* arrays) {
  for (const StoredMotion& motion : motions)
    for (std::size_t t = 0; t < motion.tracks.size(); ++t) {
      const StoredTrack& track = motion.tracks[t];
      if ((track.flags & 2) == 0) {
        ++*arrays;
        EXPECT_EQ(track.rotation_checksum, zlib_checksum(track.rotation_keys)) << motion.name << ", track " << t;
      }
      if ((track.flags & 1) != 0) {
        ++*arrays;
        EXPECT_EQ(track.translation_checksum, zlib_checksum(track.translation_keys)) << motion.name << ", track " << t;
      }
    }
}

TEST(OgfWriterKeys, ChecksumsAreCrc32AsZlibComputesIt) {
  // The check value of CRC-32.
  const char* check = "123456789";
  EXPECT_EQ(ogfwriter::key_checksum(reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(zlib_checksum({reinterpret_cast<const std::uint8_t*>(check), 9}), 0xCBF43926u);
  // Four bytes whose CRC-32 is 0 (solved for, as CRC-32 is linear in its
  // bits): the engine takes 0 for "no array", so they get 1.
  const std::uint8_t zero_crc[] = {0x9D, 0x0A, 0xD9, 0x6D};
  EXPECT_EQ(crc32(crc32(0L, Z_NULL, 0), zero_crc, 4), 0u);
  EXPECT_EQ(ogfwriter::key_checksum(zero_crc, 4), 1u);
  // The shared motion files hold exactly that, and what is written from
  // them too.
  std::vector<std::filesystem::path> files = reference_files_below("real-gamedata", ".omf");
  for (const std::filesystem::path& file : reference_files("real-motions", ".omf")) files.push_back(file);
  if (files.empty()) GTEST_SKIP() << "no shared motion files";
  ScratchDirectory scratch;
  std::size_t arrays = 0, written = 0;
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    expect_zlib_checksums(stored_motions(bytes), &arrays);
    const ogf::Model original = read_back(path);
    std::vector<GivenKeys> sources;
    for (const ogf::MotionKeys& motion : original.motions) sources.emplace_back(motion.name, motion.frames, motion.tracks);
    ogfwriter::MotionSet set{&*original.motion_params, {}};
    for (const GivenKeys& source : sources) set.motions.push_back(&source);
    const std::vector<std::uint8_t> again = motion_file_of(set, scratch.path() / "again.omf");
    expect_zlib_checksums(stored_motions(again), &written);
  }
  // 288 arrays in the three files (one holds none).
  EXPECT_GT(arrays, 0u);
  EXPECT_GT(written, 0u);
}

}  // namespace
