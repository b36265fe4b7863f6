#pragma once
// What the reader makes of each chunk: one typed record per chunk kind,
// decoded once. The console dump prints from these records, the writers and
// converters take them, and nothing else parses a chunk.
//
// A record holds the whole items that its payload really held; where a
// count, a size or a string ran past the payload, it says how far the
// decoding got, so that the damage can be reported where it happened.
// Views (string_view, span) point into the chunk's payload and are valid
// only while the chunk is being handed on; a consumer that keeps something
// copies it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/little_endian.h"
#include "ogf/vertex_records.h"

namespace ogf {

// ---- geometry ----

// Version 4 header (chunk 0x01); fields the payload does not cover read 0.
struct HeaderV4 {
  std::uint8_t version = 0;
  std::uint8_t model_type = 0;
  std::uint16_t shader_id = 0;
  float bbox[6] = {};
  float bsphere[4] = {};
  std::uint64_t bytes_present = 0;  // of the 44 that the header needs
};

// Version 3 header (chunk 0x01, 4 bytes). A chunk of any other size is
// left unread.
struct HeaderV3 {
  std::uint8_t version = 0;
  std::uint8_t model_type = 0;
  std::uint64_t bytes_present = 0;  // of the 4
  bool size_incorrect = false;
};

// Version 3 bounding box (chunk 0x06, 24 bytes).
struct BboxV3 {
  float bbox[6] = {};
  std::uint64_t bytes_present = 0;
};

// The texture chunk: the texture name, and the shader name that follows it
// in the payload (empty where there is none).
struct TextureName {
  std::string_view name;
  std::string_view shader;
  bool runs_past_payload = false;  // no zero byte ended the name
};

// One vertex chunk. layout is null for a type id that selects no layout;
// then records is empty. Otherwise records holds exactly vertex_count *
// layout->record_size bytes: the whole records present, which may be fewer
// than declared_count.
struct VertexBlock {
  std::uint32_t vertex_type_id = 0;
  std::uint32_t vertex_count = 0;
  const VertexLayout* layout = nullptr;
  std::span<const std::uint8_t> records;
  std::uint32_t declared_count = 0;

  VertexView vertex(std::uint32_t k) const {
    return VertexView{layout, records.data() + static_cast<std::size_t>(k) * layout->record_size};
  }
  // The whole records that records holds, never more than vertex_count:
  // the records a writer reads, so that a span shorter than promised cannot
  // carry a read past its end. Needs a layout.
  std::uint32_t records_present() const {
    const std::size_t whole = records.size() / layout->record_size;
    return static_cast<std::uint32_t>(whole < vertex_count ? whole : vertex_count);
  }
};

// One index chunk: the whole indices present, three per triangle.
struct IndexBlock {
  std::uint32_t declared_count = 0;
  std::span<const std::uint16_t> indices;
};

// A chunk whose record follows a fixed head: the head may be cut short, or
// the source may fail after it (read_failed: the record holds what was read
// before the failure, and nothing after the head).
struct VertexChunk {
  std::uint32_t chunk_id = 0;
  unsigned format_version = 0;
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  bool read_failed = false;
  VertexBlock block;
};
struct IndexChunk {
  std::uint32_t chunk_id = 0;
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  bool read_failed = false;
  IndexBlock block;
};

// One level of detail of a progressive mesh: the triangles of this level
// are 3 x tris indices from index offset.
struct SwiLod {
  std::int32_t offset = 0;
  std::uint16_t tris = 0;
  std::uint16_t verts = 0;
};

// The level-of-detail table (version 4 chunk 0x06); the first is the most
// detailed.
struct LodTable {
  std::uint32_t lod_count = 0;
  std::vector<SwiLod> lods;  // the whole records present
};
struct LodChunk {
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  LodTable table;
};

// ---- skeleton ----

// rot33 (9 floats, stored triple by triple), trans (3), half (3).
inline constexpr std::uint32_t ORIENTED_BOX_FLOATS = 15;

struct Bone {
  std::string_view name;
  // Kept as designed: bone 0's parent name is one byte that is stepped over
  // unread, so it is empty here; a converter takes bone 0 as a root.
  std::string_view parent_name;
  float box[ORIENTED_BOX_FLOATS] = {};
};

// Bone names (chunk 0x0D of both versions).
struct BoneNames {
  std::uint32_t bone_count = 0;
  std::vector<Bone> bones;  // the whole bones present
};
struct BoneNamesChunk {
  std::uint32_t chunk_id = 0;
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  bool read_failed = false;
  BoneNames names;
};

// A rotation key: a quaternion x, y, z, w in 16-bit parts; each part's value
// is the integer / 32767 (ogf::Model decodes it; the dump prints it as the
// single-precision scale that it always printed, model_printer.cpp).
struct QuatKey {
  std::int16_t q[4] = {};
};

// The byte in front of each bone's track is a set of flags.
inline constexpr std::uint8_t TRACK_T_PRESENT = 1;  // translation keys present
inline constexpr std::uint8_t TRACK_R_ABSENT = 2;   // one rotation key in place of a key per frame
inline constexpr std::uint8_t TRACK_T_16BIT = 4;    // translation keys of 3 x s16 (with TRACK_T_PRESENT)
// Flag values above this have no layout: the byte stands alone.
inline constexpr std::uint8_t TRACK_FLAGS_MAX = 7;

// One bone's track of one motion. A track whose body did not fit is
// recorded with complete false and no keys.
struct BoneTrack {
  std::uint8_t flags = 0;
  bool complete = false;
  // 8 bytes per key: one key, or one per frame.
  std::span<const std::uint8_t> rotation_keys;
  // 3 or 6 bytes per key (translation_key_size), one per frame; empty
  // without TRACK_T_PRESENT.
  std::span<const std::uint8_t> translation_keys;
  std::uint32_t translation_key_size = 0;
  float p2[3] = {};  // translation key scale
  float p[3] = {};   // translation offset, or the constant translation

  bool has_layout() const { return flags <= TRACK_FLAGS_MAX; }
  std::uint32_t rotation_key_count() const { return static_cast<std::uint32_t>(rotation_keys.size() / 8); }
  QuatKey rotation_key(std::uint32_t k) const {
    QuatKey key;
    for (int i = 0; i < 4; ++i) key.q[i] = common::load_i16(rotation_keys.data() + 8 * std::size_t{k} + 2 * i);
    return key;
  }
  std::uint32_t translation_key_count() const {
    return translation_key_size == 0 ? 0 : static_cast<std::uint32_t>(translation_keys.size() / translation_key_size);
  }
  // The stored integers of translation key k; its translation is key * p2 + p.
  void translation_key(std::uint32_t k, std::int32_t t[3]) const {
    const std::uint8_t* at = translation_keys.data() + std::size_t{k} * translation_key_size;
    for (int i = 0; i < 3; ++i)
      t[i] = translation_key_size == 6 ? common::load_i16(at + 2 * i) : static_cast<std::int8_t>(at[i]);
  }
};

struct Motion {
  std::uint32_t id = 0;
  std::uint32_t size = 0;  // bytes from the name to the record's end
  std::string_view name;
  std::uint32_t frames = 0;
  // One per bone from bone 0, up to the first track that did not fit.
  std::vector<BoneTrack> tracks;
  // Bytes from the name to the end of the last track read: size, in a
  // record whose tracks are all there and laid out as read.
  std::uint64_t tracks_size = 0;
  // A track ran past the record's declared end (the next record is still
  // found at that end).
  bool tracks_overrun = false;
};

// Motions (version 4 chunk 0x0E, in a model or a motion file).
struct Motions {
  std::uint32_t chunk_id = 0;
  bool read_failed = false;
  bool head_present = false;  // the 12-byte head; without it nothing else
  std::uint64_t bytes_present = 0;
  std::uint32_t motion_count = 0;
  std::vector<Motion> motions;
  // The payload ran out inside motion number motions_read (a count of the
  // motions read whole before it).
  bool payload_short = false;
  std::uint32_t motions_read = 0;
};

// One bone's IK record (version 4 chunk 0x10, version 3 chunks 0x17, 0x19,
// 0x1C).
struct IkBone {
  std::uint32_t lead_in = 0;  // the joint data's version, where the chunk has one
  std::string_view game_mtl_name;
  std::uint16_t shape_type = 0;
  std::uint16_t shape_flags = 0;
  float box[ORIENTED_BOX_FLOATS] = {};
  float sphere[4] = {};     // centre, radius
  float cylinder[8] = {};   // centre, direction, height, radius
  // The joint (SJointIKData), where the record's joint data has its
  // layout (72 bytes, and the friction in 76); has_joint false otherwise.
  bool has_joint = false;
  std::uint32_t joint_type = 0;  // 0 rigid, 1 cloth, 2 joint, 3 wheel, 4 none, 5 slider
  float limits[12] = {};         // per axis x, y, z: limit low, limit high, spring, damping
  float joint_spring = 0, joint_damping = 0;
  std::uint32_t joint_flags = 0;  // 1 breakable
  float break_force = 0, break_torque = 0;
  float friction = 0;  // in the 76-byte joint data only
  float bind_rot[3] = {};   // the rest rotation relative to the parent, as angles
  float bind_pos[3] = {};   // the rest position relative to the parent
  float mass = 0;
  float mass_center[3] = {};
};

struct IkData {
  std::uint32_t chunk_id = 0;
  bool read_failed = false;
  std::uint32_t bone_count = 0;  // from the latest bone names chunk
  std::vector<IkBone> bones;     // the whole records present
};

// ---- motion parameters and references ----

// Motion parameters (chunk 0x0F, in a model or a motion file). Owned, since
// a motion file's parameters are read before its motions.
struct PartitionBone {
  std::string name;
  std::uint32_t track = 0;  // the index of this bone's track in every motion
};
struct Partition {
  std::string name;
  std::vector<PartitionBone> bones;
};
struct MotionMark {
  std::string name;
  std::vector<float> intervals;  // pairs: start, end
};
struct MotionDef {
  std::string name;
  std::uint32_t flags = 0;
  std::uint16_t bone_or_part = 0;
  std::uint16_t motion = 0;
  float speed = 0, power = 0, accrue = 0, falloff = 0;
  std::vector<MotionMark> marks;
};
struct MotionParams {
  bool read_failed = false;
  std::uint64_t bytes_present = 0;
  std::uint16_t version = 0;
  std::uint16_t partition_count = 0;
  std::vector<Partition> partitions;  // whole partitions
  std::uint16_t motion_count = 0;
  std::vector<MotionDef> motions;  // whole motion definitions
  // Where the payload ran out: nothing, the head, a partition, a
  // motion definition.
  enum class Short : std::uint8_t { NONE, HEAD, PARTITIONS, MOTIONS } short_at = Short::NONE;

  std::uint32_t bone_count() const {
    std::uint32_t n = 0;
    for (const Partition& p : partitions) n += static_cast<std::uint32_t>(p.bones.size());
    return n;
  }
};

// Motion references (chunk 0x13 or 0x18): names of motion files under the
// game's meshes folder, with backslashes and without the .omf extension;
// a name ending in "\*" means every motion file of that folder.
struct MotionRefs {
  std::uint32_t chunk_id = 0;
  bool read_failed = false;
  std::vector<std::string> names;
  bool payload_short = false;  // a name or the count ran past the payload
};

// The user data (chunk 0x11, an ini text for the game's scripts) and the
// level-of-detail model's name (chunk 0x17, a line ended by CR LF): the
// text up to the first zero byte, CR or LF for the name.
struct UserData {
  bool read_failed = false;
  std::string text;
};
struct LodReference {
  bool read_failed = false;
  std::string name;
};

// The description (chunk 0x12): who made the model from which source, and
// when. Only the game's editors read it. Times are the 32-bit values that
// the files store; fields the payload does not hold whole stay empty.
struct Description {
  bool read_failed = false;
  std::string source_file;
  std::string build_name;
  std::uint32_t build_time = 0;
  std::string creator;
  std::uint32_t create_time = 0;
  std::string modifier;
  std::uint32_t modify_time = 0;
  bool complete = false;  // every field was there
};

}  // namespace ogf
