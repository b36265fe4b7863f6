// Version 3 chunk dispatch: a 4-byte header, its own bounding box chunk,
// the vertex container with the two version 3 layouts, and the indices
// under id 8. The skeleton chunks share the readers of version 4.

#include "common/byte_cursor.h"
#include "ogf/chunk_readers.h"

namespace ogf {

namespace {

HeaderV3 read_header_v3(ChunkSource& payload) {
  HeaderV3 header;
  std::uint8_t bytes[HEADER_V3_SIZE];
  header.bytes_present = payload.load_zero_padded(bytes);
  header.version = bytes[0];
  header.model_type = bytes[1];
  return header;
}

BboxV3 read_bbox_v3(ChunkSource& payload) {
  BboxV3 box;
  std::uint8_t bytes[BBOX_V3_SIZE];
  box.bytes_present = payload.load_zero_padded(bytes);
  common::ByteCursor({bytes, sizeof bytes}).read_f32s(box.bbox, 6);
  return box;
}

}  // namespace

void read_chunk_v3(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload, RecordListener& listener) {
  switch (chunk_id) {
    case OGF_HEADER: {
      // Kept as designed: a header of any other size is left unread.
      if (payload.declared_size() != HEADER_V3_SIZE) {
        HeaderV3 header;
        header.size_incorrect = true;
        return listener.on_header_v3(header);
      }
      const HeaderV3 header = read_header_v3(payload);
      if (!payload.read_failed()) listener.on_header_v3(header);
      return;
    }
    case OGF_TEXTURE: return read_texture_chunk(payload, listener);
    case OGF3_BBOX: {
      const BboxV3 box = read_bbox_v3(payload);
      if (!payload.read_failed()) listener.on_bbox_v3(box);
      return;
    }
    case OGF3_VCONTAINER: return listener.on_vertices(read_vertices(payload, chunk_id, 3));
    case OGF3_INDICES: return listener.on_indices(read_indices(payload, chunk_id));
    case OGF3_S_BONE_NAMES: return read_bone_names_chunk(state, chunk_id, payload, listener);
    case OGF3_S_IKDATA_0:
      return listener.on_ik_data(
          read_ik_data(payload, chunk_id, {.lead_in_bytes = 0, .joint_bytes = 60}, state.bone_count));
    case OGF3_S_IKDATA:
      return listener.on_ik_data(
          read_ik_data(payload, chunk_id, {.lead_in_bytes = 0, .joint_bytes = 72}, state.bone_count));
    case OGF3_S_IKDATA_2:
      return listener.on_ik_data(
          read_ik_data(payload, chunk_id, {.lead_in_bytes = 4, .joint_bytes = 76}, state.bone_count));
    default: return listener.on_unread_chunk(chunk_id);
  }
}

}  // namespace ogf
