#pragma once
// The chunk readers of format versions 4 and 3 and of motion files: one
// dispatch per kind of file, from chunk id to the reader of that chunk
// kind. A reader turns a payload into its record and hands it to the
// listener; it prints nothing.

#include <cstdint>

#include "ogf/chunk_walker.h"
#include "ogf/records.h"

namespace ogf {

void read_chunk_v4(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload, RecordListener& listener);
void read_chunk_v3(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload, RecordListener& listener);
void read_chunk_motion_file(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload,
                            RecordListener& listener);

// ---- the chunks both versions share, read and handed on ----

// The texture chunk; nothing when the source fails.
void read_texture_chunk(ChunkSource& payload, RecordListener& listener);
// A bone names chunk; it sets the bone count of the chunks after it.
void read_bone_names_chunk(DecoderState& state, std::uint32_t chunk_id, ChunkSource& payload,
                           RecordListener& listener);

// ---- geometry (geometry_chunks.cpp) ----

inline constexpr std::uint32_t OGF_HEADER_SIZE = 44;
inline constexpr std::uint32_t SWI_HEADER_SIZE = 20;
inline constexpr std::uint32_t INDEX_HEAD_SIZE = 4;

HeaderV4 read_header_v4(ChunkSource& payload);
TextureName read_texture(ChunkSource& payload);
VertexChunk read_vertices(ChunkSource& payload, std::uint32_t chunk_id, unsigned format_version);
IndexChunk read_indices(ChunkSource& payload, std::uint32_t chunk_id);
LodChunk read_swidata(ChunkSource& payload);

// ---- version 3 (v3_chunks.cpp) ----

inline constexpr std::uint32_t HEADER_V3_SIZE = 4;
inline constexpr std::uint32_t BBOX_V3_SIZE = 24;

// ---- skeleton (skeleton_chunks.cpp) ----

inline constexpr std::uint32_t BONE_NAMES_HEAD_SIZE = 4;
inline constexpr std::uint32_t MOTIONS_HEAD_SIZE = 12;

// The IK chunks differ in the bytes in front of each record's material name
// and in the length of the joint data that is stepped over.
struct IkRecordLayout {
  std::uint32_t lead_in_bytes;
  std::uint32_t joint_bytes;
  // The lead-in is the joint data's version, and version 0 has
  // IK_JOINT_BYTES_V0 bytes of it.
  bool joint_bytes_by_lead_in = false;
};
inline constexpr std::uint32_t IK_JOINT_BYTES_V0 = 72;
// Joint data of at least this many bytes has the joint's layout; the four
// bytes after them hold the friction.
inline constexpr std::uint32_t IK_JOINT_BYTES_WITH_FRICTION = 76;

BoneNamesChunk read_bone_names(ChunkSource& payload, std::uint32_t chunk_id);
Motions read_motions(ChunkSource& payload, std::uint32_t bone_count);
IkData read_ik_data(ChunkSource& payload, std::uint32_t chunk_id, const IkRecordLayout& layout,
                    std::uint32_t bone_count);

// ---- motion parameters, references, description (motion_chunks.cpp) ----

inline constexpr std::uint32_t SMPARAMS_HEAD_SIZE = 4;

MotionParams read_motion_params(ChunkSource& payload);
MotionRefs read_motion_refs(ChunkSource& payload, std::uint32_t chunk_id);
Description read_description(ChunkSource& payload);
UserData read_user_data(ChunkSource& payload);
LodReference read_lod_reference(ChunkSource& payload);

}  // namespace ogf
