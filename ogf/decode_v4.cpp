// Version 4 chunk dispatch. Chunks that are only named are left for the
// walker to skip.

#include "ogf/chunk_decoders.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

// Chunks that are only named: the dump names them, the walker skips them.
bool name_only(ReaderContext& ctx, std::string_view dump_line) {
  if (!ctx.state.conversion_mode) ctx.console.put(dump_line);
  return false;
}

}  // namespace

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
    case OGF_S_SMPARAMS: return decode_motion_params(ctx, chunk_id, payload);
    case OGF_S_IKDATA:
      return decode_ik_data(ctx, chunk_id, payload,
                            {.dump_heading = model_text::IKDATA_V4, .lead_in_bytes = 4, .joint_bytes = 76,
                             .joint_bytes_by_lead_in = true});
    case OGF_S_USERDATA: return name_only(ctx, model_text::USERDATA_V4);
    case OGF_S_DESC:
      // Kept as designed: named in dump mode, and "o: ?, " in conversion mode.
      ctx.console.put(ctx.state.conversion_mode ? model_text::DESC_V4_SHORT : model_text::DESC_V4);
      return false;
    case OGF_S_MOTION_REFS:
    case OGF_S_MOTION_REFS2: return decode_motion_refs(ctx, chunk_id, payload);
    default:
      if (!ctx.state.conversion_mode) model_text::unknown_chunk(ctx.console, chunk_id);
      return false;
  }
}

}  // namespace ogf
