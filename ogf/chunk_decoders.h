#pragma once
// The chunk decoders of format versions 4 and 3, and the decoders of the
// chunk kinds that both versions share. Each takes the chunk id and its
// payload and returns true when it used the payload (handled).

#include <cstdint>
#include <string_view>

#include "ogf/chunk_walker.h"

namespace ogf {

bool decode_chunk_v4(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_chunk_v3(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);

// Geometry shared by both versions (geometry_chunks.cpp).
bool decode_texture(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_vertices(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, unsigned format_version,
                     std::string_view dump_heading);
bool decode_indices(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);

// The dump lines of a vertex block's records (vertex_dump.cpp).
void dump_vertex_lines(common::BufferedWriter& console, const VertexBlock& block, unsigned format_version);

// Skeleton chunks (skeleton_chunks.cpp).
bool decode_bone_names(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload,
                       std::string_view dump_heading);
bool decode_motions(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);

// The IK chunks differ in the bytes in front of each record's material name
// and in the length of the joint data that is stepped over.
struct IkRecordLayout {
  std::string_view dump_heading;
  std::uint32_t lead_in_bytes;
  std::uint32_t joint_bytes;
};
inline constexpr std::uint32_t BONE_SHAPE_SIZE = 112;
inline constexpr std::uint32_t IK_TAIL_SIZE = 40;  // bind_rot, bind_pos, mass, mass_center
bool decode_ik_data(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, const IkRecordLayout& layout);

}  // namespace ogf
