// Version 3 chunk dispatch: a 4-byte header, its own bounding box chunk,
// the vertex container with the two version 3 layouts, and the indices
// under id 8. The skeleton chunks share the decoders of version 4.

#include <cstring>

#include "common/byte_cursor.h"
#include "ogf/chunk_decoders.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

constexpr std::uint32_t OGF_HEADER = 0x01;
constexpr std::uint32_t OGF_TEXTURE = 0x02;
constexpr std::uint32_t OGF3_TEXTURE_L = 0x03;
constexpr std::uint32_t OGF3_CHILD_REFS = 0x05;
constexpr std::uint32_t OGF3_BBOX = 0x06;
constexpr std::uint32_t OGF_VCONTAINER = 0x07;
constexpr std::uint32_t OGF3_INDICES = 0x08;
constexpr std::uint32_t OGF3_LODDATA = 0x09;
constexpr std::uint32_t OGF3_S_BONE_NAMES = 0x0D;
constexpr std::uint32_t OGF3_S_MOTIONS = 0x0E;
constexpr std::uint32_t OGF3_LODS = 0x10;
constexpr std::uint32_t OGF3_S_IKDATA_0 = 0x17;
constexpr std::uint32_t OGF3_S_IKDATA = 0x19;
constexpr std::uint32_t OGF3_S_IKDATA_2 = 0x1C;

constexpr std::uint32_t HEADER_V3_SIZE = 4;
constexpr std::uint32_t BBOX_V3_SIZE = 24;

bool decode_header_v3(ReaderContext& ctx, ChunkSource& payload) {
  // Kept as designed: a header of any other size is reported in both modes
  // and left unread, with no short form.
  if (payload.declared_size() != HEADER_V3_SIZE) {
    ctx.console.put(model_text::INCORRECT_HEADER_BLOCK);
    return false;
  }
  std::uint8_t bytes[HEADER_V3_SIZE] = {};
  auto loaded = payload.load(HEADER_V3_SIZE);
  if (payload.read_failed()) return true;
  if (!loaded.empty()) std::memcpy(bytes, loaded.data(), loaded.size());
  if (ctx.state.conversion_mode)
    model_text::header_short(ctx.console, bytes[0], bytes[1]);
  else
    model_text::header_v3_dump(ctx.console, bytes[0], bytes[1]);
  if (loaded.size() < HEADER_V3_SIZE)
    model_text::short_payload(ctx.console, OGF_HEADER, loaded.size(), HEADER_V3_SIZE, model_text::ITEM_HEADER_BYTES);
  return true;
}

bool decode_bbox_v3(ReaderContext& ctx, ChunkSource& payload) {
  std::uint8_t bytes[BBOX_V3_SIZE] = {};
  auto loaded = payload.load(BBOX_V3_SIZE);
  if (payload.read_failed()) return true;
  if (!loaded.empty()) std::memcpy(bytes, loaded.data(), loaded.size());
  if (!ctx.state.conversion_mode) {
    float bbox[6];
    common::ByteCursor({bytes, sizeof bytes}).read_f32s(bbox, 6);
    ctx.console.put(model_text::BBOX_V3_HEADING);
    model_text::bbox_v3_dump(ctx.console, bbox);
  }
  if (loaded.size() < BBOX_V3_SIZE)
    model_text::short_payload(ctx.console, OGF3_BBOX, loaded.size(), BBOX_V3_SIZE, model_text::ITEM_BBOX_BYTES);
  return true;
}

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
    case OGF_VCONTAINER: return decode_vertices(ctx, chunk_id, payload, 3, model_text::VERTICES_V3);
    case OGF3_INDICES: return decode_indices(ctx, chunk_id, payload);
    case OGF3_LODDATA: return name_only(ctx, model_text::LODDATA_V3);
    case OGF3_S_BONE_NAMES: return decode_bone_names(ctx, chunk_id, payload, model_text::BONE_NAMES_V3);
    case OGF3_S_MOTIONS: return name_only(ctx, model_text::MOTIONS_V3);
    case OGF3_LODS: return name_only(ctx, model_text::LODS_V3);
    case OGF3_S_IKDATA_0: return decode_ik_data(ctx, chunk_id, payload, {model_text::IKDATA_0_V3, 0, 60});
    case OGF3_S_IKDATA: return decode_ik_data(ctx, chunk_id, payload, {model_text::IKDATA_V3, 0, 72});
    case OGF3_S_IKDATA_2: return decode_ik_data(ctx, chunk_id, payload, {model_text::IKDATA_2_V3, 4, 76});
    default:
      if (!ctx.state.conversion_mode) model_text::unknown_chunk(ctx.console, chunk_id);
      return false;
  }
}

}  // namespace ogf
