// Skeleton chunks of both versions: bone names with their boxes, motions
// with their keys, and the IK data of each bone.
//
// Motions and IK data take their number of bones from the latest bone names
// chunk (in a motion file, from its partitions). Every walk stops at the
// payload's end; a record that does not fit whole is left out, and the
// record says how far the reading got.

#include <algorithm>

#include "common/byte_cursor.h"
#include "ogf/chunk_readers.h"

namespace ogf {

namespace {

constexpr std::uint32_t QUAT_KEY_SIZE = 8;
constexpr std::uint32_t CHECKSUM_SIZE = 4;

// Bytes after a track's flag byte, for F frames: the rotation (one key, or
// a checksum and F keys), then the translation (a checksum, F keys, the key
// scale and offset; or the offset alone).
std::uint64_t track_body_size(std::uint8_t flags, std::uint64_t frames) {
  std::uint64_t size = (flags & TRACK_R_ABSENT) ? QUAT_KEY_SIZE : CHECKSUM_SIZE + QUAT_KEY_SIZE * frames;
  if (flags & TRACK_T_PRESENT)
    size += CHECKSUM_SIZE + ((flags & TRACK_T_16BIT) ? 6 : 3) * frames + 24;
  else
    size += 12;
  return size;
}

// Reads the body of a track that is known to fit.
void read_track_body(common::ByteCursor& cur, BoneTrack& track, std::uint32_t frames) {
  if (track.flags & TRACK_R_ABSENT) {
    cur.read_bytes(QUAT_KEY_SIZE, &track.rotation_keys);
  } else {
    cur.skip(CHECKSUM_SIZE);
    cur.read_bytes(std::size_t{QUAT_KEY_SIZE} * frames, &track.rotation_keys);
  }
  if (track.flags & TRACK_T_PRESENT) {
    track.translation_key_size = (track.flags & TRACK_T_16BIT) ? 6 : 3;
    cur.skip(CHECKSUM_SIZE);
    cur.read_bytes(std::size_t{track.translation_key_size} * frames, &track.translation_keys);
    cur.read_f32s(track.p2, 3);
  }
  cur.read_f32s(track.p, 3);
}

// The joint data of an IK record, where it has the joint's layout.
void read_joint(std::span<const std::uint8_t> bytes, IkBone& bone) {
  if (bytes.size() < IK_JOINT_BYTES_V0) return;
  common::ByteCursor joint(bytes);
  bone.has_joint = joint.read_u32(&bone.joint_type) && joint.read_f32s(bone.limits, 12) &&
                   joint.read_f32(&bone.joint_spring) && joint.read_f32(&bone.joint_damping) &&
                   joint.read_u32(&bone.joint_flags) && joint.read_f32(&bone.break_force) &&
                   joint.read_f32(&bone.break_torque);
  if (bytes.size() >= IK_JOINT_BYTES_WITH_FRICTION) joint.read_f32(&bone.friction);
}

}  // namespace

// ---- reading ----

BoneNamesChunk read_bone_names(ChunkSource& payload, std::uint32_t chunk_id) {
  BoneNamesChunk chunk;
  chunk.chunk_id = chunk_id;
  common::ByteCursor cur(payload.load());
  chunk.read_failed = payload.read_failed();
  chunk.head_bytes = cur.size();
  BoneNames& names = chunk.names;
  if (!cur.read_u32(&names.bone_count)) return chunk;
  chunk.head_present = true;
  for (std::uint32_t i = 0; i < names.bone_count; ++i) {
    common::ByteCursor at = cur;
    Bone bone;
    const char* name = nullptr;
    const char* parent_name = nullptr;
    if (!at.read_stringz(&name)) break;
    // Kept as designed: the root's parent name is one byte that is stepped
    // over unread.
    if (i == 0 ? !at.skip(1) : !at.read_stringz(&parent_name)) break;
    if (!at.read_f32s(bone.box, ORIENTED_BOX_FLOATS)) break;
    bone.name = name;
    if (parent_name != nullptr) bone.parent_name = parent_name;
    names.bones.push_back(bone);
    cur = at;
  }
  return chunk;
}

Motions read_motions(ChunkSource& payload, std::uint32_t bone_count) {
  Motions motions;
  motions.chunk_id = OGF_S_MOTIONS;
  const auto bytes = payload.load();
  motions.read_failed = payload.read_failed();
  motions.bytes_present = bytes.size();
  common::ByteCursor head(bytes);
  if (!head.skip(8) || !head.read_u32(&motions.motion_count)) return motions;
  motions.head_present = true;
  if (motions.motion_count == 0) return motions;

  std::size_t offset = MOTIONS_HEAD_SIZE;
  for (std::uint32_t m = 0;; ++m) {
    motions.motions_read = m;
    common::ByteCursor rec(bytes);
    rec.skip(offset);
    Motion motion;
    const char* name = nullptr;
    if (!rec.read_u32(&motion.id) || !rec.read_u32(&motion.size)) {
      motions.payload_short = true;
      break;
    }
    const std::size_t name_offset = rec.position();
    if (!rec.read_stringz(&name) || !rec.read_u32(&motion.frames)) {
      motions.payload_short = true;
      break;
    }
    motion.name = name;
    // The tracks are read within the record's declared extent. Successive
    // records never overlap, so a damaged chunk costs time and output in
    // proportion to its size, however its counts and sizes lie.
    const std::uint64_t end = std::uint64_t{name_offset} + motion.size;
    const std::size_t track_end = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
    common::ByteCursor tracks(bytes.first(std::max(track_end, rec.position())));
    tracks.skip(rec.position());
    for (std::uint32_t b = 0; b < bone_count; ++b) {
      BoneTrack track;
      bool fits = tracks.read_u8(&track.flags);
      if (fits && track.has_layout()) {
        fits = track_body_size(track.flags, motion.frames) <= tracks.remaining();
        if (fits) read_track_body(tracks, track, motion.frames);
        track.complete = fits;
        // A track that does not fit is still named by the dump.
        motion.tracks.push_back(track);
      } else if (fits) {
        // Kept as designed: a flag byte above TRACK_FLAGS_MAX has no body,
        // so the next byte is the next bone's flags.
        track.complete = true;
        motion.tracks.push_back(track);
        continue;
      }
      if (!fits) {
        if (end >= bytes.size())
          motions.payload_short = true;  // the payload itself ran out
        else
          motion.tracks_overrun = true;
        break;
      }
    }
    motion.tracks_size = tracks.position() - name_offset;
    motions.motions.push_back(std::move(motion));
    if (motions.payload_short) break;
    // The next record starts at this one's declared end, whatever its
    // tracks used.
    if (end > bytes.size()) {
      motions.payload_short = true;
      break;
    }
    if (end == bytes.size() || m + 1 >= motions.motion_count) break;
    offset = static_cast<std::size_t>(end);
  }
  return motions;
}

IkData read_ik_data(ChunkSource& payload, std::uint32_t chunk_id, const IkRecordLayout& layout,
                    std::uint32_t bone_count) {
  IkData ik;
  ik.chunk_id = chunk_id;
  ik.bone_count = bone_count;
  common::ByteCursor cur(payload.load());
  ik.read_failed = payload.read_failed();
  for (std::uint32_t i = 0; i < bone_count; ++i) {
    common::ByteCursor rec = cur;
    IkBone bone;
    const char* game_mtl_name = nullptr;
    if (layout.lead_in_bytes == 4 ? !rec.read_u32(&bone.lead_in) : !rec.skip(layout.lead_in_bytes)) break;
    // The lead-in of a version 4 record is the version of its joint data;
    // version 0 has no friction value.
    std::uint32_t joint_bytes = layout.joint_bytes;
    // The engine takes the version as 16 bits.
    if (layout.joint_bytes_by_lead_in && static_cast<std::uint16_t>(bone.lead_in) == 0) joint_bytes = IK_JOINT_BYTES_V0;
    std::span<const std::uint8_t> joint;
    if (!rec.read_stringz(&game_mtl_name) || !rec.read_u16(&bone.shape_type) || !rec.read_u16(&bone.shape_flags) ||
        !rec.read_f32s(bone.box, ORIENTED_BOX_FLOATS) || !rec.read_f32s(bone.sphere, 4) ||
        !rec.read_f32s(bone.cylinder, 8) || !rec.read_bytes(joint_bytes, &joint) || !rec.read_f32s(bone.bind_rot, 3) ||
        !rec.read_f32s(bone.bind_pos, 3) || !rec.read_f32(&bone.mass) || !rec.read_f32s(bone.mass_center, 3))
      break;
    bone.game_mtl_name = game_mtl_name;
    read_joint(joint, bone);
    ik.bones.push_back(bone);
    cur = rec;
  }
  return ik;
}

void read_bone_names_chunk(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload,
                           RecordListener& listener) {
  const BoneNamesChunk names = read_bone_names(payload, chunk_id);
  if (!names.read_failed && names.head_present) state.bone_count = names.names.bone_count;
  listener.on_bone_names(names);
}

}  // namespace ogf
