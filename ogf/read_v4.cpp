// Version 4 chunk dispatch. Chunks that are only named are left for the
// walker to skip.

#include "ogf/chunk_readers.h"

namespace ogf {

// Routes one version 4 chunk to the reader for its id and hands the record to the listener before
// returning, while views into the payload still hold. Bone names leave their count in state, and
// motions and IK data size their walks by it, so they must come after the bone names.
void read_chunk_v4(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload, RecordListener& listener) {
  switch (chunk_id) {
    case OGF_HEADER: {
      const HeaderV4 header = read_header_v4(payload);
      // HeaderV4 has no read_failed field, so a failed read is dropped here; a header merely cut
      // short still goes on, with bytes_present below 44.
      if (!payload.read_failed()) listener.on_header_v4(header);
      return;
    }
    case OGF_TEXTURE: return read_texture_chunk(payload, listener);
    case OGF_VERTICES: return listener.on_vertices(read_vertices(payload, chunk_id, 4));
    case OGF_INDICES: return listener.on_indices(read_indices(payload, chunk_id));
    case OGF_SWIDATA: {
      const LodChunk lods = read_swidata(payload);
      if (!payload.read_failed()) listener.on_lods(lods);
      return;
    }
    case OGF_S_BONE_NAMES: return read_bone_names_chunk(state, chunk_id, payload, listener);
    case OGF_S_MOTIONS: return listener.on_motions(read_motions(payload, state.bone_count));
    case OGF_S_SMPARAMS: return listener.on_motion_params(read_motion_params(payload));
    case OGF_S_IKDATA:
      // The 76 gives way to IK_JOINT_BYTES_V0 when the lead-in's low 16 bits are zero, as in
      // 0x10000.
      return listener.on_ik_data(read_ik_data(
          payload, chunk_id, {.lead_in_bytes = 4, .joint_bytes = 76, .joint_bytes_by_lead_in = true},
          state.bone_count));
    case OGF_S_DESC: return listener.on_description(read_description(payload));
    case OGF_S_USERDATA: {
      const UserData user_data = read_user_data(payload);
      listener.on_user_data(user_data);
      // Sent after the record, so a listener that handles only unread chunks still learns of this
      // one.
      return listener.on_unread_chunk(chunk_id);
    }
    case OGF_S_LODS: {
      const LodReference lod = read_lod_reference(payload);
      listener.on_lod_reference(lod);
      return listener.on_unread_chunk(chunk_id);
    }
    case OGF_S_MOTION_REFS:
    case OGF_S_MOTION_REFS2: return listener.on_motion_refs(read_motion_refs(payload, chunk_id));
    default: return listener.on_unread_chunk(chunk_id);
  }
}

}  // namespace ogf
