// Skeleton chunks of both versions: bone names with their boxes, motions
// with their keys, and the IK data of each bone.
// Kept as designed: they print in both modes (only their heading is limited
// to dump mode) and never reach a writer.
//
// Motions and IK data take their number of bones from the latest bone names
// chunk. Every walk stops at the payload's end; a record that does not fit
// whole is reported and not printed.

#include <algorithm>
#include <bit>

#include "common/byte_cursor.h"
#include "ogf/chunk_decoders.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

constexpr std::uint32_t BONE_NAMES_HEAD_SIZE = 4;
constexpr std::uint32_t MOTIONS_HEAD_SIZE = 12;
constexpr std::uint32_t ORIENTED_BOX_FLOATS = 15;  // rot33, trans, half
constexpr std::uint32_t QUAT_KEY_SIZE = 8;
constexpr std::uint32_t TRANS_KEY_SIZE = 3;

constexpr std::uint8_t ST_NONE = 0;
constexpr std::uint8_t ST_BOX = 1;
constexpr std::uint8_t ST_SPHERE = 2;
constexpr std::uint8_t ST_CYLINDER = 3;

// 1/32767 in single precision: the scale of the 16-bit quaternion parts.
const float QUAT_SCALE = std::bit_cast<float>(std::uint32_t{0x38000100});

// Bytes after a track's type byte, for F frames.
std::uint64_t track_body_size(std::uint8_t type, std::uint64_t frames) {
  switch (type) {
    case ST_NONE: return 16 + QUAT_KEY_SIZE * frames;
    case ST_BOX: return 32 + (QUAT_KEY_SIZE + TRANS_KEY_SIZE) * frames;
    case ST_SPHERE: return 20;
    case ST_CYLINDER: return 28 + (QUAT_KEY_SIZE + TRANS_KEY_SIZE) * frames;
    default: return 0;
  }
}

// A quaternion key scaled as double; the products are exact.
void read_quat(common::ByteCursor& cur, double q[4]) {
  for (int i = 0; i < 4; ++i) {
    std::int16_t v = 0;
    cur.read_i16(&v);
    q[i] = static_cast<double>(v) * static_cast<double>(QUAT_SCALE);
  }
}

void read_trans(common::ByteCursor& cur, std::int8_t t[3]) {
  for (int i = 0; i < 3; ++i) {
    t[i] = 0;
    cur.read_i8(&t[i]);
  }
}

// The key and position lines of one track of the first motion. The body is
// known to fit.
void print_track(common::BufferedWriter& out, common::ByteCursor& cur, std::uint8_t type, std::uint32_t bone,
                 std::uint32_t frames) {
  double q[4];
  std::int8_t t[3];
  float p[3], p2[3];
  switch (type) {
    case ST_NONE:
      cur.skip(4);
      for (std::uint32_t f = 0; f < frames; ++f) {
        read_quat(cur, q);
        model_text::quat_key_line(out, bone, f, q, true);
      }
      cur.read_f32s(p, 3);
      model_text::position_line(out, bone, p);
      break;
    case ST_BOX:
      cur.skip(4);
      for (std::uint32_t f = 0; f < frames; ++f) {
        read_quat(cur, q);
        model_text::quat_key_line(out, bone, f, q, false);
      }
      cur.skip(4);
      for (std::uint32_t f = 0; f < frames; ++f) {
        read_trans(cur, t);
        model_text::trans_key_line(out, bone, f, t);
      }
      cur.read_f32s(p2, 3);
      cur.read_f32s(p, 3);
      model_text::p2_p_line(out, bone, p2, p);
      break;
    case ST_SPHERE: {
      read_quat(cur, q);
      // Kept as designed: this one key is stored in single precision before
      // it is printed.
      for (double& v : q) v = static_cast<float>(v);
      // Kept as designed: a held pose repeats its key for every frame
      // however few bytes it has, so a forged count prints for as long as the console takes it;
      // a console that has stopped taking output ends the repetition.
      for (std::uint32_t f = 0; f < frames && !out.failed(); ++f) model_text::quat_key_line(out, bone, f, q, true);
      cur.read_f32s(p, 3);
      model_text::position_line(out, bone, p);
      break;
    }
    case ST_CYLINDER:
      for (std::uint32_t f = 0; f < frames; ++f) {
        read_quat(cur, q);
        model_text::quat_key_line(out, bone, f, q, true);
      }
      cur.skip(4);
      for (std::uint32_t f = 0; f < frames; ++f) {
        read_trans(cur, t);
        model_text::trans_key_line_no_frame(out, bone, t);
      }
      cur.read_f32s(p2, 3);
      cur.read_f32s(p, 3);
      model_text::p2_p_line(out, bone, p2, p);
      break;
  }
}

enum class MotionResult { DONE, SHORT };

}  // namespace

bool decode_bone_names(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload,
                       std::string_view dump_heading) {
  common::BufferedWriter& out = ctx.console;
  if (!ctx.state.conversion_mode) out.put(dump_heading);
  common::ByteCursor cur(payload.load());
  if (payload.read_failed()) return true;
  std::uint32_t bone_count = 0;
  if (!cur.read_u32(&bone_count)) {
    model_text::short_payload(out, chunk_id, cur.size(), BONE_NAMES_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return true;
  }
  ctx.state.bone_count = bone_count;
  model_text::bone_count_line(out, bone_count);
  std::uint32_t whole = 0;
  for (; whole < bone_count; ++whole) {
    common::ByteCursor bone = cur;
    const char* name = nullptr;
    const char* parent_name = nullptr;
    float box[ORIENTED_BOX_FLOATS];
    if (!bone.read_stringz(&name)) break;
    // Kept as designed: the root's parent name is one byte that is stepped
    // over unread.
    if (whole == 0 ? !bone.skip(1) : !bone.read_stringz(&parent_name)) break;
    if (!bone.read_f32s(box, ORIENTED_BOX_FLOATS)) break;
    model_text::bone_name(out, whole, name);
    if (whole == 0)
      out.put("\n");
    else
      model_text::bone_parent(out, parent_name);
    model_text::rot33_line(out, box);
    model_text::trans_half_line(out, box + 9, box + 12);
    cur = bone;
  }
  if (whole < bone_count) model_text::short_payload(out, chunk_id, whole, bone_count, model_text::ITEM_BONES);
  return true;
}

bool decode_motions(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload) {
  common::BufferedWriter& out = ctx.console;
  if (!ctx.state.conversion_mode) out.put(model_text::MOTIONS_V4);
  const auto bytes = payload.load();
  if (payload.read_failed()) return true;
  common::ByteCursor head(bytes);
  std::uint32_t motion_count = 0;
  if (!head.skip(8) || !head.read_u32(&motion_count)) {
    model_text::short_payload(out, chunk_id, head.size(), MOTIONS_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return true;
  }
  model_text::motion_count_line(out, motion_count);
  if (motion_count == 0) return true;

  const std::uint32_t bone_count = ctx.state.bone_count;
  std::size_t offset = MOTIONS_HEAD_SIZE;
  std::uint32_t m = 0;
  MotionResult result = MotionResult::DONE;
  for (;; ++m) {
    common::ByteCursor rec(bytes);
    rec.skip(offset);
    std::uint32_t id = 0, size = 0, frames = 0;
    const char* name = nullptr;
    if (!rec.read_u32(&id) || !rec.read_u32(&size)) {
      result = MotionResult::SHORT;
      break;
    }
    const std::size_t name_offset = rec.position();
    if (!rec.read_stringz(&name) || !rec.read_u32(&frames)) {
      result = MotionResult::SHORT;
      break;
    }
    model_text::motion_line(out, id, name, size, frames);
    // The tracks are read within the record's declared extent. Successive
    // records never overlap, so a damaged chunk costs time and output in
    // proportion to its size, however its counts and sizes lie.
    const std::uint64_t end = std::uint64_t{name_offset} + size;
    const std::size_t track_end = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
    common::ByteCursor tracks(bytes.first(std::max(track_end, rec.position())));
    tracks.skip(rec.position());
    bool tracks_overrun = false;
    for (std::uint32_t b = 0; b < bone_count && result == MotionResult::DONE; ++b) {
      std::uint8_t type = 0;
      bool fits = tracks.read_u8(&type);
      std::uint64_t body = fits ? track_body_size(type, frames) : 0;
      if (fits && type <= ST_CYLINDER) {
        model_text::track_type_line(out, b, type);
        fits = body <= tracks.remaining();
      }
      if (!fits) {
        if (end >= bytes.size()) {
          result = MotionResult::SHORT;  // the payload itself ran out
        } else {
          tracks_overrun = true;
        }
        break;
      }
      // Kept as designed: a type above ST_CYLINDER has no body, so the next
      // byte is the next bone's type.
      if (type > ST_CYLINDER) continue;
      // Kept as designed: only the first motion shows its keys.
      if (m != 0)
        tracks.skip(static_cast<std::size_t>(body));
      else
        print_track(out, tracks, type, b, frames);
    }
    if (tracks_overrun) model_text::tracks_past_record(out, chunk_id, id);
    if (result != MotionResult::DONE) break;
    // The next record starts at this one's declared end, whatever its
    // tracks used.
    if (end > bytes.size()) {
      result = MotionResult::SHORT;
      break;
    }
    if (end == bytes.size() || m + 1 >= motion_count) break;
    offset = static_cast<std::size_t>(end);
  }
  if (result == MotionResult::SHORT)
    model_text::short_payload(out, chunk_id, m, motion_count, model_text::ITEM_MOTIONS);
  return true;
}

bool decode_ik_data(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, const IkRecordLayout& layout) {
  common::BufferedWriter& out = ctx.console;
  if (!ctx.state.conversion_mode) out.put(layout.dump_heading);
  common::ByteCursor cur(payload.load());
  if (payload.read_failed()) return true;
  const std::uint32_t bone_count = ctx.state.bone_count;
  model_text::ik_count_line(out, bone_count);
  std::uint32_t whole = 0;
  for (; whole < bone_count; ++whole) {
    common::ByteCursor rec = cur;
    const char* game_mtl_name = nullptr;
    std::uint16_t type = 0, flags = 0;
    float box[ORIENTED_BOX_FLOATS], sphere[4], cylinder[8], tail[10];
    if (!rec.skip(layout.lead_in_bytes) || !rec.read_stringz(&game_mtl_name) || !rec.read_u16(&type) ||
        !rec.read_u16(&flags) || !rec.read_f32s(box, ORIENTED_BOX_FLOATS) || !rec.read_f32s(sphere, 4) ||
        !rec.read_f32s(cylinder, 8) || !rec.skip(layout.joint_bytes) || !rec.read_f32s(tail, 10))
      break;
    model_text::ik_name_line(out, whole, game_mtl_name, type, flags);
    model_text::rot33_line(out, box);
    model_text::trans_half_line(out, box + 9, box + 12);
    if (type == 2) model_text::sphere_line(out, sphere, sphere[3]);
    if (type == 3) model_text::cylinder_line(out, cylinder, cylinder + 3, cylinder[6], cylinder[7]);
    model_text::bind_mass_lines(out, tail, tail + 3, tail[6], tail + 7);
    cur = rec;
  }
  if (whole < bone_count) model_text::short_payload(out, chunk_id, whole, bone_count, model_text::ITEM_IK_RECORDS);
  return true;
}

}  // namespace ogf
