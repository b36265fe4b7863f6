// Version 4 chunk dispatch and the geometry chunks (header, texture,
// vertices, indices, LOD table). Chunks that are only named are left for
// the walker to skip.

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "ogf/chunk_decoders.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

constexpr std::uint32_t OGF_HEADER = 0x01;
constexpr std::uint32_t OGF_TEXTURE = 0x02;
constexpr std::uint32_t OGF_VERTICES = 0x03;
constexpr std::uint32_t OGF_INDICES = 0x04;
constexpr std::uint32_t OGF4_P_MAP = 0x05;
constexpr std::uint32_t OGF_SWIDATA = 0x06;
constexpr std::uint32_t OGF_VCONTAINER = 0x07;
constexpr std::uint32_t OGF_ICONTAINER = 0x08;
constexpr std::uint32_t OGF_S_BONE_NAMES = 0x0D;
constexpr std::uint32_t OGF_S_MOTIONS = 0x0E;
constexpr std::uint32_t OGF_S_IKDATA = 0x10;
constexpr std::uint32_t OGF_S_USERDATA = 0x11;
constexpr std::uint32_t OGF_S_DESC = 0x12;

constexpr std::uint32_t OGF_HEADER_SIZE = 44;
constexpr std::uint32_t SWI_HEADER_SIZE = 20;
constexpr std::uint32_t SWI_LOD_SIZE = 8;
constexpr std::uint32_t INDEX_HEAD_SIZE = 4;

bool decode_header_v4(ReaderContext& ctx, ChunkSource& payload) {
  // A short header shows zero for every field it does not cover.
  std::uint8_t bytes[OGF_HEADER_SIZE] = {};
  auto loaded = payload.load(OGF_HEADER_SIZE);
  if (payload.read_failed()) return true;
  if (!loaded.empty()) std::memcpy(bytes, loaded.data(), loaded.size());
  common::ByteCursor cur({bytes, sizeof bytes});
  std::uint8_t version = 0, model_type = 0;
  std::uint16_t shader_id = 0;
  float bbox[6], bsphere[4];
  cur.read_u8(&version);
  cur.read_u8(&model_type);
  cur.read_u16(&shader_id);
  cur.read_f32s(bbox, 6);
  cur.read_f32s(bsphere, 4);
  if (ctx.state.conversion_mode)
    model_text::header_short(ctx.console, version, model_type);
  else
    model_text::header_v4_dump(ctx.console, version, model_type, shader_id, bbox, bsphere);
  if (loaded.size() < OGF_HEADER_SIZE)
    model_text::short_payload(ctx.console, OGF_HEADER, loaded.size(), OGF_HEADER_SIZE, model_text::ITEM_HEADER_BYTES);
  return true;
}

bool decode_swidata(ReaderContext& ctx, ChunkSource& payload) {
  common::ByteCursor cur(payload.load());
  if (payload.read_failed()) return true;
  std::uint32_t lod_count = 0;
  if (!cur.skip(16) || !cur.read_u32(&lod_count)) {
    model_text::short_payload(ctx.console, OGF_SWIDATA, cur.size(), SWI_HEADER_SIZE, model_text::ITEM_HEAD_BYTES);
    return true;
  }
  std::uint32_t whole = static_cast<std::uint32_t>(std::min<std::uint64_t>(lod_count, cur.remaining() / SWI_LOD_SIZE));
  if (!ctx.state.conversion_mode) {
    model_text::swidata_dump(ctx.console, lod_count);
    for (std::uint32_t k = 0; k < whole; ++k) {
      std::int32_t offset = 0;
      std::uint16_t tris = 0, verts = 0;
      cur.read_i32(&offset);
      cur.read_u16(&tris);
      cur.read_u16(&verts);
      model_text::lod_line(ctx.console, k, verts, tris, offset);
    }
  }
  if (whole < lod_count)
    model_text::short_payload(ctx.console, OGF_SWIDATA, whole, lod_count, model_text::ITEM_LODS);
  return true;
}

// Chunks that are only named: the dump names them, the walker skips them.
bool name_only(ReaderContext& ctx, std::string_view dump_line) {
  if (!ctx.state.conversion_mode) ctx.console.put(dump_line);
  return false;
}

}  // namespace

bool decode_texture(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload) {
  DecoderState& state = ctx.state;
  // One byte more than a name can keep tells a name that was cut from one
  // that simply ends at the payload's end.
  auto loaded = payload.load(MAX_TEXTURE_NAME + 1);
  if (payload.read_failed()) return true;
  std::memset(state.texture_name, 0, sizeof state.texture_name);
  const void* zero = loaded.empty() ? nullptr : std::memchr(loaded.data(), 0, loaded.size());
  std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - loaded.data())
                                       : std::min<std::size_t>(loaded.size(), MAX_TEXTURE_NAME);
  if (length > 0) std::memcpy(state.texture_name, loaded.data(), length);
  if (state.conversion_mode) {
    if (ctx.writer != nullptr) ctx.writer->write_texture(state, std::string_view(state.texture_name, length));
  } else {
    model_text::texture_dump(ctx.console, state.texture_name);
  }
  if (zero == nullptr && loaded.size() <= MAX_TEXTURE_NAME)
    model_text::string_past_payload(ctx.console, chunk_id, model_text::ITEM_TEXTURE_NAME);
  return true;
}

bool decode_vertices(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, unsigned format_version,
                     std::string_view dump_heading) {
  common::ByteCursor head(payload.load(VERTEX_BLOCK_HEADER_SIZE));
  if (payload.read_failed()) return true;
  VertexBlock block;
  if (!head.read_u32(&block.vertex_type_id) || !head.read_u32(&block.vertex_count)) {
    model_text::short_payload(ctx.console, chunk_id, head.size(), VERTEX_BLOCK_HEADER_SIZE,
                              model_text::ITEM_HEAD_BYTES);
    return true;
  }
  if (ctx.state.conversion_mode)
    model_text::vertices_short(ctx.console, block.vertex_type_id, block.vertex_count);
  else
    model_text::vertices_dump(ctx.console, dump_heading, block.vertex_type_id, block.vertex_count);

  block.layout = find_vertex_layout(format_version, block.vertex_type_id);
  std::uint32_t declared_count = block.vertex_count;
  if (block.layout != nullptr) {
    std::uint64_t wanted = VERTEX_BLOCK_HEADER_SIZE + std::uint64_t{declared_count} * block.layout->record_size;
    common::ByteCursor cur(payload.load(wanted));
    if (payload.read_failed()) return true;
    cur.skip(VERTEX_BLOCK_HEADER_SIZE);
    // Only whole records that are really in the payload are used.
    block.vertex_count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(declared_count, cur.remaining() / block.layout->record_size));
    cur.read_bytes(std::size_t{block.vertex_count} * block.layout->record_size, &block.records);
  }
  if (ctx.state.conversion_mode) {
    if (ctx.writer != nullptr) ctx.writer->write_vertices(ctx.state, block);
  } else if (block.layout != nullptr) {
    dump_vertex_lines(ctx.console, block, format_version);
  }
  if (block.layout != nullptr && block.vertex_count < declared_count)
    model_text::short_payload(ctx.console, chunk_id, block.vertex_count, declared_count, model_text::ITEM_VERTICES);
  return true;
}

bool decode_indices(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload) {
  common::ByteCursor head(payload.load(INDEX_HEAD_SIZE));
  if (payload.read_failed()) return true;
  std::uint32_t index_count = 0;
  if (!head.read_u32(&index_count)) {
    model_text::short_payload(ctx.console, chunk_id, head.size(), INDEX_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return true;
  }
  if (!ctx.state.conversion_mode) model_text::indices_dump(ctx.console, index_count);
  auto loaded = payload.load(INDEX_HEAD_SIZE + std::uint64_t{index_count} * 2);
  if (payload.read_failed()) return true;
  std::size_t whole = loaded.size() < INDEX_HEAD_SIZE
                          ? 0
                          : std::min<std::uint64_t>(index_count, (loaded.size() - INDEX_HEAD_SIZE) / 2);
  if (ctx.state.conversion_mode && ctx.writer != nullptr) {
    // The payload storage holds 16-bit units from its start, and the
    // indices begin at an even offset, so they are passed on in place.
    const auto* indices =
        whole == 0 ? nullptr : reinterpret_cast<const std::uint16_t*>(loaded.data() + INDEX_HEAD_SIZE);
    ctx.writer->write_indices(ctx.state, std::span<const std::uint16_t>(indices, whole));
  }
  if (whole < index_count) model_text::short_payload(ctx.console, chunk_id, whole, index_count, model_text::ITEM_INDICES);
  return true;
}

bool decode_chunk_v4(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload) {
  switch (chunk_id) {
    case OGF_HEADER: return decode_header_v4(ctx, payload);
    case OGF_TEXTURE: return decode_texture(ctx, chunk_id, payload);
    case OGF_VERTICES: return decode_vertices(ctx, chunk_id, payload, 4, model_text::VERTICES_V4);
    case OGF_INDICES: return decode_indices(ctx, chunk_id, payload);
    case OGF4_P_MAP: return name_only(ctx, model_text::P_MAP_V4);
    case OGF_SWIDATA: return decode_swidata(ctx, payload);
    case OGF_VCONTAINER: return name_only(ctx, model_text::VCONTAINER_V4);
    case OGF_ICONTAINER: return name_only(ctx, model_text::ICONTAINER_V4);
    case OGF_S_BONE_NAMES: return decode_bone_names(ctx, chunk_id, payload, model_text::BONE_NAMES_V4);
    case OGF_S_MOTIONS: return decode_motions(ctx, chunk_id, payload);
    case OGF_S_IKDATA: return decode_ik_data(ctx, chunk_id, payload, {model_text::IKDATA_V4, 4, 76});
    case OGF_S_USERDATA: return name_only(ctx, model_text::USERDATA_V4);
    case OGF_S_DESC:
      // Kept as designed: named in dump mode, and "o: ?, " in conversion mode.
      ctx.console.put(ctx.state.conversion_mode ? model_text::DESC_V4_SHORT : model_text::DESC_V4);
      return false;
    default:
      if (!ctx.state.conversion_mode) model_text::unknown_chunk(ctx.console, chunk_id);
      return false;
  }
}

}  // namespace ogf
