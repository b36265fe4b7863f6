// Motion parameters (chunk 0x0F), motion references (chunks 0x13, 0x18)
// and the description (0x12): which track of a motion drives which bone,
// how the motions are played, which motion files a model uses, and who
// made it. And the chunk dispatch of a motion file.

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "ogf/chunk_readers.h"

namespace ogf {

namespace {

// The smallest each item can be: a name of one zero byte and its numbers.
constexpr std::size_t MIN_PARTITION_SIZE = 1 + 2;
constexpr std::size_t MIN_PARTITION_BONE_SIZE = 1 + 4;
// 25 bytes: the name's zero, the flags, two 16-bit numbers and four floats. The mark count of
// later versions is left out, so the bound holds for all versions.
constexpr std::size_t MIN_MOTION_DEF_SIZE = 1 + 4 + 2 + 2 + 16;
// A mark's name has no zero byte: the 2 is its CR LF, the 4 its interval count.
constexpr std::size_t MIN_MARK_SIZE = 2 + 4;
constexpr std::size_t INTERVAL_SIZE = 8;
// Marks (names ended by CR LF, with intervals) follow each motion from
// this version on.
constexpr std::uint16_t SMPARAMS_MARKS_VERSION = 4;

// On failure the target string keeps what it held.
bool read_string(common::ByteCursor& cur, std::string* out) {
  const char* text = nullptr;
  if (!cur.read_stringz(&text)) return false;
  out->assign(text);
  return true;
}

// A mark's name runs up to CR LF.
bool read_mark_name(common::ByteCursor& cur, std::string* out) {
  std::span<const std::uint8_t> rest;
  // The search runs on a copy, so the caller's cursor stays where it was when no CR LF is found.
  common::ByteCursor probe = cur;
  if (!probe.read_bytes(probe.remaining(), &rest)) return false;
  // Written as i + 1 < size because size - 1 would wrap around on an empty rest. A lone CR or LF
  // does not end the name.
  for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
    if (rest[i] == '\r' && rest[i + 1] == '\n') {
      out->assign(reinterpret_cast<const char*>(rest.data()), i);
      // For "step" CR LF, i is 4: the name takes 4 bytes and the cursor moves 6, past both end
      // bytes.
      return cur.skip(i + 2);
    }
  }
  return false;
}

bool read_partition(common::ByteCursor& cur, Partition* partition) {
  std::uint16_t bone_count = 0;
  if (!read_string(cur, &partition->name) || !cur.read_u16(&bone_count)) return false;
  // Checked before the resize, so a damaged count cannot ask for more bones than the bytes could
  // hold: with 12 bytes left, 12 / 5 allows 2. Longer names can still run out, which the loop
  // catches.
  if (bone_count > cur.remaining() / MIN_PARTITION_BONE_SIZE) return false;
  partition->bones.resize(bone_count);
  for (PartitionBone& bone : partition->bones)
    if (!read_string(cur, &bone.name) || !cur.read_u32(&bone.track)) return false;
  return true;
}

// Fills the definition in file order; on false it may be half filled, and the caller drops it.
bool read_motion_def(common::ByteCursor& cur, std::uint16_t version, MotionDef* def) {
  if (!read_string(cur, &def->name) || !cur.read_u32(&def->flags) || !cur.read_u16(&def->bone_or_part) ||
      !cur.read_u16(&def->motion) || !cur.read_f32(&def->speed) || !cur.read_f32(&def->power) ||
      !cur.read_f32(&def->accrue) || !cur.read_f32(&def->falloff))
    return false;
  if (version < SMPARAMS_MARKS_VERSION) return true;
  std::uint32_t mark_count = 0;
  if (!cur.read_u32(&mark_count) || mark_count > cur.remaining() / MIN_MARK_SIZE) return false;
  def->marks.resize(mark_count);
  for (MotionMark& mark : def->marks) {
    std::uint32_t interval_count = 0;
    if (!read_mark_name(cur, &mark.name) || !cur.read_u32(&interval_count) ||
        interval_count > cur.remaining() / INTERVAL_SIZE)
      return false;
    // Two floats per interval, start to end of the vector in file order: 3 intervals make 6
    // floats.
    mark.intervals.resize(std::size_t{interval_count} * 2);
    // The result needs no check: the count was held to the bytes left, so 3 intervals got here
    // with at least 24 bytes remaining.
    cur.read_f32s(mark.intervals.data(), mark.intervals.size());
  }
  return true;
}

}  // namespace

// Reads the head, the partitions, then the motions. Items vary in length, so nothing after a
// broken one can be found: reading stops there, short_at names the section, and the items
// completed before it stay in the result.
MotionParams read_motion_params(ChunkSource& payload) {
  MotionParams params;
  common::ByteCursor cur(payload.load());
  params.read_failed = payload.read_failed();
  params.bytes_present = cur.size();
  if (!cur.read_u16(&params.version) || !cur.read_u16(&params.partition_count)) {
    params.short_at = MotionParams::Short::HEAD;
    return params;
  }
  // The declared count stays in the result even when it is refused, so it can be set against what
  // was really read.
  if (params.partition_count > cur.remaining() / MIN_PARTITION_SIZE) {
    params.short_at = MotionParams::Short::PARTITIONS;
    return params;
  }
  for (std::uint16_t i = 0; i < params.partition_count; ++i) {
    Partition partition;
    // The item is built in a local and appended once complete, so the list never holds a half-read
    // partition.
    if (!read_partition(cur, &partition)) {
      params.short_at = MotionParams::Short::PARTITIONS;
      return params;
    }
    params.partitions.push_back(std::move(partition));
  }
  // The motion count lies directly behind the last partition, so it can be read only after all of
  // them were.
  if (!cur.read_u16(&params.motion_count) || params.motion_count > cur.remaining() / MIN_MOTION_DEF_SIZE) {
    params.short_at = MotionParams::Short::MOTIONS;
    return params;
  }
  for (std::uint16_t i = 0; i < params.motion_count; ++i) {
    MotionDef def;
    if (!read_motion_def(cur, params.version, &def)) {
      params.short_at = MotionParams::Short::MOTIONS;
      return params;
    }
    params.motions.push_back(std::move(def));
  }
  return params;
}

// The chunk id picks the layout: one comma-separated string for OGF_S_MOTION_REFS, otherwise a
// 32-bit count followed by zero-ended names.
MotionRefs read_motion_refs(ChunkSource& payload, std::uint32_t chunk_id) {
  MotionRefs refs;
  refs.chunk_id = chunk_id;
  common::ByteCursor cur(payload.load());
  refs.read_failed = payload.read_failed();
  if (chunk_id == OGF_S_MOTION_REFS) {
    // One string: names separated by commas, blanks around a name not part
    // of it.
    std::span<const std::uint8_t> bytes;
    cur.read_bytes(cur.remaining(), &bytes);
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    // A missing zero marks the payload as short, but the names in the bytes present are still
    // taken.
    refs.payload_short = zero == nullptr;
    std::string_view list(reinterpret_cast<const char*>(bytes.data()),
                          zero != nullptr ? static_cast<std::size_t>(zero - bytes.data()) : bytes.size());
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      std::string_view name = list.substr(0, comma);
      // The rest is cut off before the blank test below, so its continue still moves the loop
      // forward. A trailing comma leaves an empty list and adds no name.
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      const std::size_t first = name.find_first_not_of(" \t");
      // Blank pieces are dropped: "a, ,b" gives two names.
      if (first == std::string_view::npos) continue;
      // For " run " first is 1 and the last non-blank is 3, so 3 characters are kept.
      name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
      refs.names.emplace_back(name);
    }
    return refs;
  }
  std::uint32_t count = 0;
  // A name takes at least its zero byte, so a count above the bytes left cannot be true.
  if (!cur.read_u32(&count) || count > cur.remaining()) {
    refs.payload_short = true;
    return refs;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (!read_string(cur, &name)) {
      refs.payload_short = true;
      break;
    }
    refs.names.push_back(std::move(name));
  }
  return refs;
}

Description read_description(ChunkSource& payload) {
  Description desc;
  common::ByteCursor cur(payload.load());
  desc.read_failed = payload.read_failed();
  // The && chain reads the fields in file order and stops at the first that fails; the fields
  // before it keep their values, and complete is false.
  desc.complete = read_string(cur, &desc.source_file) && read_string(cur, &desc.build_name) &&
                  cur.read_u32(&desc.build_time) && read_string(cur, &desc.creator) &&
                  cur.read_u32(&desc.create_time) && read_string(cur, &desc.modifier) &&
                  cur.read_u32(&desc.modify_time);
  return desc;
}

UserData read_user_data(ChunkSource& payload) {
  UserData user_data;
  const auto bytes = payload.load();
  user_data.read_failed = payload.read_failed();
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
  // The text ends at the first zero, or with the payload when there is none.
  user_data.text.assign(reinterpret_cast<const char*>(bytes.data()),
                        zero != nullptr ? static_cast<std::size_t>(zero - bytes.data()) : bytes.size());
  return user_data;
}

LodReference read_lod_reference(ChunkSource& payload) {
  LodReference lod;
  const auto bytes = payload.load();
  lod.read_failed = payload.read_failed();
  std::size_t length = 0;
  while (length < bytes.size() && bytes[length] != 0 && bytes[length] != '\r' && bytes[length] != '\n') ++length;
  // The name ends at the first zero, CR or LF, or with the payload: "lod" CR LF gives 3
  // characters.
  lod.name.assign(reinterpret_cast<const char*>(bytes.data()), length);
  return lod;
}

void read_chunk_motion_file(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload,
                            RecordListener& listener) {
  switch (chunk_id) {
    case OGF_S_MOTIONS: return listener.on_motions(read_motions(payload, state.bone_count));
    case OGF_S_SMPARAMS: {
      // The parameters that were read before the walk are this chunk's.
      const MotionFileParams* read_before = state.motion_file;
      // The offset tells whether it is the same chunk; a further parameter chunk at another offset
      // is decoded on its own below.
      if (read_before != nullptr && read_before->payload_offset == payload.payload_offset())
        return listener.on_motion_params(read_before->params);
      return listener.on_motion_params(read_motion_params(payload));
    }
    default: return listener.on_unread_chunk(chunk_id);
  }
}

}  // namespace ogf
