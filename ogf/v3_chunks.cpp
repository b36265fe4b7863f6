// Version 3 chunk dispatch: a 4-byte header, its own bounding box chunk,
// the vertex container with the two version 3 layouts, and the indices
// under id 8. The skeleton chunks share the decoders of version 4.

#include <cstring>

#include "common/byte_cursor.h"
#include "ogf/chunk_decoders.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

// decode_chunk_v3 picks a decoder by chunk id, and the small fixed records go through a reader
// that copies them into a zeroed buffer before anything is printed. The result is false for a
// header of the wrong size, a chunk that is only named and an unknown id. A failed read returns
// true with no values printed, so callers have to ask the payload about it.
constexpr std::uint32_t HEADER_V3_SIZE = 4;
constexpr std::uint32_t BBOX_V3_SIZE = 24;

HeaderV3 read_header_v3(ChunkSource& payload) {
  HeaderV3 header;
  std::uint8_t bytes[HEADER_V3_SIZE] = {};
  auto loaded = payload.load(HEADER_V3_SIZE);
  // The copy needs load() to return at most the size asked for. An empty result is skipped because
  // its pointer may be null, which memcpy does not allow even for zero bytes.
  if (!loaded.empty()) std::memcpy(bytes, loaded.data(), loaded.size());
  header.bytes_present = loaded.size();
  header.version = bytes[0];
  header.model_type = bytes[1];
  return header;
}

BboxV3 read_bbox_v3(ChunkSource& payload) {
  BboxV3 box;
  std::uint8_t bytes[BBOX_V3_SIZE] = {};
  auto loaded = payload.load(BBOX_V3_SIZE);
  if (!loaded.empty()) std::memcpy(bytes, loaded.data(), loaded.size());
  box.bytes_present = loaded.size();
  // The zeroed buffer always holds six floats, so this read cannot run short. With 10 bytes
  // present, two floats are whole, the third mixes two real bytes with two zeros, and the rest are
  // 0.
  common::ByteCursor({bytes, sizeof bytes}).read_f32s(box.bbox, 6);
  return box;
}

bool decode_header_v3(ReaderContext& ctx, ChunkSource& payload) {
  // Kept as designed: a header of any other size is reported in both modes
  // and left unread, with no short form.
  if (payload.declared_size() != HEADER_V3_SIZE) {
    ctx.console.put(model_text::INCORRECT_HEADER_BLOCK);
    return false;
  }
  const HeaderV3 header = read_header_v3(payload);
  if (payload.read_failed()) return true;
  if (ctx.state.conversion_mode)
    model_text::header_short(ctx.console, header.version, header.model_type);
  else
    model_text::header_v3_dump(ctx.console, header.version, header.model_type);
  // The declared size is already known to be 4, so this catches data that ends before that size.
  if (header.bytes_present < HEADER_V3_SIZE)
    model_text::short_payload(ctx.console, OGF_HEADER, header.bytes_present, HEADER_V3_SIZE,
                              model_text::ITEM_HEADER_BYTES);
  return true;
}

bool decode_bbox_v3(ReaderContext& ctx, ChunkSource& payload) {
  const BboxV3 box = read_bbox_v3(payload);
  if (payload.read_failed()) return true;
  if (!ctx.state.conversion_mode) {
    ctx.console.put(model_text::BBOX_V3_HEADING);
    model_text::bbox_v3_dump(ctx.console, box.bbox);
  }
  // Outside the mode test, so a short box is reported during conversion too.
  if (box.bytes_present < BBOX_V3_SIZE)
    model_text::short_payload(ctx.console, OGF3_BBOX, box.bytes_present, BBOX_V3_SIZE, model_text::ITEM_BBOX_BYTES);
  return true;
}

// Takes no payload, so the chunk's content stays unread.
bool name_only(ReaderContext& ctx, std::string_view dump_line) {
  if (!ctx.state.conversion_mode) ctx.console.put(dump_line);
  return false;
}

}  // namespace

bool decode_chunk_v3(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload) {
  switch (chunk_id) {
    case OGF_HEADER: return decode_header_v3(ctx, payload);
    case OGF_TEXTURE: return decode_texture(ctx, chunk_id, payload);
    case OGF3_TEXTURE_L: return name_only(ctx, model_text::TEXTURE_L_V3);
    case OGF3_CHILD_REFS: return name_only(ctx, model_text::CHILD_REFS_V3);
    case OGF3_BBOX: return decode_bbox_v3(ctx, payload);
    case OGF3_VCONTAINER: return decode_vertices(ctx, chunk_id, payload, 3, model_text::VERTICES_V3);
    case OGF3_INDICES: return decode_indices(ctx, chunk_id, payload);
    case OGF3_LODDATA: return name_only(ctx, model_text::LODDATA_V3);
    // This stores the bone count that the IK cases below use as their number of records, so it has
    // to be decoded before them.
    case OGF3_S_BONE_NAMES: return decode_bone_names(ctx, chunk_id, payload, model_text::BONE_NAMES_V3);
    case OGF3_S_MOTIONS: return name_only(ctx, model_text::MOTIONS_V3);
    case OGF3_LODS: return name_only(ctx, model_text::LODS_V3);
    // After the name's zero byte, joint_bytes decides where the rest pose, the mass and the next
    // bone begin: a record here takes 152 + 60 = 212 bytes plus its name.
    case OGF3_S_IKDATA_0: return decode_ik_data(ctx, chunk_id, payload, {.dump_heading = model_text::IKDATA_0_V3, .lead_in_bytes = 0, .joint_bytes = 60});
    case OGF3_S_IKDATA: return decode_ik_data(ctx, chunk_id, payload, {.dump_heading = model_text::IKDATA_V3, .lead_in_bytes = 0, .joint_bytes = 72});
    case OGF3_S_IKDATA_2: return decode_ik_data(ctx, chunk_id, payload, {.dump_heading = model_text::IKDATA_2_V3, .lead_in_bytes = 4, .joint_bytes = 76});
    default:
      if (!ctx.state.conversion_mode) model_text::unknown_chunk(ctx.console, chunk_id);
      return false;
  }
}

}  // namespace ogf
