// Skeleton chunks of both versions: bone names with their boxes, motions
// with their keys, and the IK data of each bone.
// Kept as designed: they print in both modes (only their heading is limited
// to dump mode).
//
// Motions and IK data take their number of bones from the latest bone names
// chunk (in a motion file, from its partitions). Every walk stops at the
// payload's end; a record that does not fit whole is reported and not
// printed.

#include <algorithm>
#include <bit>

#include "common/byte_cursor.h"
#include "ogf/chunk_decoders.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

constexpr std::uint32_t BONE_NAMES_HEAD_SIZE = 4;
constexpr std::uint32_t MOTIONS_HEAD_SIZE = 12;
constexpr std::uint32_t QUAT_KEY_SIZE = 8;
constexpr std::uint32_t CHECKSUM_SIZE = 4;

// 1/32767 in single precision: the scale of the 16-bit quaternion parts.
const float QUAT_SCALE = std::bit_cast<float>(std::uint32_t{0x38000100});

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

// A key's four parts scaled, exactly in double.
void scale_key(const QuatKey& key, double q[4]) {
  for (int i = 0; i < 4; ++i) q[i] = static_cast<double>(key.q[i]) * static_cast<double>(QUAT_SCALE);
}

// The key and position lines of one track of the first motion.
void print_track(common::BufferedWriter& out, const BoneTrack& track, std::uint32_t bone, std::uint32_t frames) {
  double q[4];
  const bool translation_keys = (track.flags & TRACK_T_PRESENT) != 0;
  if (track.flags & TRACK_R_ABSENT) {
    scale_key(track.rotation_key(0), q);
    // Kept as designed: this one key is stored in single precision before
    // it is printed.
    for (double& v : q) v = static_cast<float>(v);
    // Kept as designed: a held rotation repeats its key for every frame
    // however few bytes it has, so a forged count prints for as long as the
    // console takes it; a console that has stopped taking output ends the
    // repetition.
    for (std::uint32_t f = 0; f < frames && !out.failed(); ++f) model_text::quat_key_line(out, bone, f, q, true);
  } else {
    // Kept as designed: ", t(1,1,1)" follows the keys of a track without
    // translation keys.
    for (std::uint32_t f = 0; f < frames; ++f) {
      scale_key(track.rotation_key(f), q);
      model_text::quat_key_line(out, bone, f, q, !translation_keys);
    }
  }
  if (!translation_keys) {
    model_text::position_line(out, bone, track.p);
    return;
  }
  std::int32_t t[3];
  for (std::uint32_t f = 0; f < track.translation_key_count(); ++f) {
    track.translation_key(f, t);
    if (track.flags & TRACK_R_ABSENT)
      model_text::trans_key_line_no_frame(out, bone, t);
    else
      model_text::trans_key_line(out, bone, f, t);
  }
  model_text::p2_p_line(out, bone, track.p2, track.p);
}

}  // namespace

// ---- reading ----

BoneNamesChunk read_bone_names(ChunkSource& payload) {
  BoneNamesChunk chunk;
  common::ByteCursor cur(payload.load());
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
  const auto bytes = payload.load();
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

IkData read_ik_data(ChunkSource& payload, const IkRecordLayout& layout, std::uint32_t bone_count) {
  IkData ik;
  ik.bone_count = bone_count;
  common::ByteCursor cur(payload.load());
  for (std::uint32_t i = 0; i < bone_count; ++i) {
    common::ByteCursor rec = cur;
    IkBone bone;
    const char* game_mtl_name = nullptr;
    if (layout.lead_in_bytes == 4 ? !rec.read_u32(&bone.lead_in) : !rec.skip(layout.lead_in_bytes)) break;
    // The lead-in of a version 4 record is the version of its joint data;
    // version 0 has no friction value.
    std::uint32_t joint_bytes = layout.joint_bytes;
    if (layout.joint_bytes_by_lead_in && bone.lead_in == 0) joint_bytes = IK_JOINT_BYTES_V0;
    if (!rec.read_stringz(&game_mtl_name) || !rec.read_u16(&bone.shape_type) || !rec.read_u16(&bone.shape_flags) ||
        !rec.read_f32s(bone.box, ORIENTED_BOX_FLOATS) || !rec.read_f32s(bone.sphere, 4) ||
        !rec.read_f32s(bone.cylinder, 8) || !rec.skip(joint_bytes) || !rec.read_f32s(bone.bind_rot, 3) ||
        !rec.read_f32s(bone.bind_pos, 3) || !rec.read_f32(&bone.mass) || !rec.read_f32s(bone.mass_center, 3))
      break;
    bone.game_mtl_name = game_mtl_name;
    ik.bones.push_back(bone);
    cur = rec;
  }
  return ik;
}

// ---- decoding: read, print, hand on ----

bool decode_bone_names(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload,
                       std::string_view dump_heading) {
  common::BufferedWriter& out = ctx.console;
  if (!ctx.state.conversion_mode) out.put(dump_heading);
  const BoneNamesChunk chunk = read_bone_names(payload);
  if (payload.read_failed()) return true;
  if (!chunk.head_present) {
    model_text::short_payload(out, chunk_id, chunk.head_bytes, BONE_NAMES_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return true;
  }
  const BoneNames& names = chunk.names;
  ctx.state.bone_count = names.bone_count;
  model_text::bone_count_line(out, names.bone_count);
  for (std::size_t i = 0; i < names.bones.size(); ++i) {
    const Bone& bone = names.bones[i];
    model_text::bone_name(out, static_cast<std::uint32_t>(i), bone.name);
    if (i == 0)
      out.put("\n");
    else
      model_text::bone_parent(out, bone.parent_name);
    model_text::rot33_line(out, bone.box);
    model_text::trans_half_line(out, bone.box + 9, bone.box + 12);
  }
  if (names.bones.size() < names.bone_count)
    model_text::short_payload(out, chunk_id, names.bones.size(), names.bone_count, model_text::ITEM_BONES);
  if (ctx.sink != nullptr) ctx.sink->on_bone_names(names);
  return true;
}

void print_motions(common::BufferedWriter& out, std::uint32_t chunk_id, const Motions& motions) {
  if (!motions.head_present) {
    model_text::short_payload(out, chunk_id, motions.bytes_present, MOTIONS_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return;
  }
  model_text::motion_count_line(out, motions.motion_count);
  for (std::size_t m = 0; m < motions.motions.size(); ++m) {
    const Motion& motion = motions.motions[m];
    model_text::motion_line(out, motion.id, motion.name, motion.size, motion.frames);
    for (std::size_t b = 0; b < motion.tracks.size(); ++b) {
      const BoneTrack& track = motion.tracks[b];
      if (!track.has_layout()) continue;
      model_text::track_type_line(out, static_cast<std::uint32_t>(b), track.flags);
      // Kept as designed: only the first motion shows its keys.
      if (m == 0 && track.complete) print_track(out, track, static_cast<std::uint32_t>(b), motion.frames);
    }
    if (motion.tracks_overrun) model_text::tracks_past_record(out, chunk_id, motion.id);
  }
  if (motions.payload_short)
    model_text::short_payload(out, chunk_id, motions.motions_read, motions.motion_count, model_text::ITEM_MOTIONS);
}

bool decode_motions(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload) {
  if (!ctx.state.conversion_mode) ctx.console.put(model_text::MOTIONS_V4);
  const Motions motions = read_motions(payload, ctx.state.bone_count);
  if (payload.read_failed()) return true;
  print_motions(ctx.console, chunk_id, motions);
  if (ctx.sink != nullptr) ctx.sink->on_motions(motions);
  return true;
}

bool decode_ik_data(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, const IkRecordLayout& layout) {
  common::BufferedWriter& out = ctx.console;
  if (!ctx.state.conversion_mode) out.put(layout.dump_heading);
  const IkData ik = read_ik_data(payload, layout, ctx.state.bone_count);
  if (payload.read_failed()) return true;
  model_text::ik_count_line(out, ik.bone_count);
  for (std::size_t i = 0; i < ik.bones.size(); ++i) {
    const IkBone& bone = ik.bones[i];
    model_text::ik_name_line(out, static_cast<std::uint32_t>(i), bone.game_mtl_name, bone.shape_type,
                             bone.shape_flags);
    model_text::rot33_line(out, bone.box);
    model_text::trans_half_line(out, bone.box + 9, bone.box + 12);
    if (bone.shape_type == 2) model_text::sphere_line(out, bone.sphere, bone.sphere[3]);
    if (bone.shape_type == 3)
      model_text::cylinder_line(out, bone.cylinder, bone.cylinder + 3, bone.cylinder[6], bone.cylinder[7]);
    model_text::bind_mass_lines(out, bone.bind_rot, bone.bind_pos, bone.mass, bone.mass_center);
  }
  if (ik.bones.size() < ik.bone_count)
    model_text::short_payload(out, chunk_id, ik.bones.size(), ik.bone_count, model_text::ITEM_IK_RECORDS);
  if (ctx.sink != nullptr) ctx.sink->on_ik_data(ik);
  return true;
}

}  // namespace ogf
