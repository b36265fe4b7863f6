#pragma once
// The chunk decoders of format versions 4 and 3 and of motion files, and
// the readers of each chunk kind. A reader turns a payload into its record
// and prints nothing; a decoder reads, prints the record (dump or short
// form) and hands it to the conversion's sink, and returns true when it
// used the payload (handled).

#include <cstdint>
#include <string_view>

#include "ogf/chunk_walker.h"
#include "ogf/records.h"

namespace ogf {

bool decode_chunk_v4(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_chunk_v3(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_chunk_motion_file(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);

// A motion file's parameters, read before its walk (its motions need their
// bone count), and where their chunk's payload lies.
struct MotionFileParams {
  MotionParams params;
  std::uint64_t payload_offset = 0;
};

// ---- geometry (geometry_chunks.cpp) ----

// A chunk whose record follows a fixed head: the head may be cut short, or
// the source may fail after it.
struct VertexChunk {
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  VertexBlock block;
};
struct IndexChunk {
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  IndexBlock block;
};
struct LodChunk {
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  LodTable table;
};

HeaderV4 read_header_v4(ChunkSource& payload);
TextureName read_texture(ChunkSource& payload);
VertexChunk read_vertices(ChunkSource& payload, unsigned format_version);
IndexChunk read_indices(ChunkSource& payload);
LodChunk read_swidata(ChunkSource& payload);

bool decode_header_v4(ReaderContext& ctx, ChunkSource& payload);
bool decode_texture(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_vertices(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, unsigned format_version,
                     std::string_view dump_heading);
bool decode_indices(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_swidata(ReaderContext& ctx, ChunkSource& payload);

// The dump lines of a vertex block's records (vertex_dump.cpp).
void dump_vertex_lines(common::BufferedWriter& console, const VertexBlock& block, unsigned format_version);

// ---- skeleton (skeleton_chunks.cpp) ----

struct BoneNamesChunk {
  bool head_present = false;
  std::uint64_t head_bytes = 0;
  BoneNames names;
};

// The IK chunks differ in the bytes in front of each record's material name
// and in the length of the joint data that is stepped over.
struct IkRecordLayout {
  std::string_view dump_heading;
  std::uint32_t lead_in_bytes;
  std::uint32_t joint_bytes;
  // The lead-in is the joint data's version, and version 0 has
  // IK_JOINT_BYTES_V0 bytes of it.
  bool joint_bytes_by_lead_in = false;
};
inline constexpr std::uint32_t IK_JOINT_BYTES_V0 = 72;

BoneNamesChunk read_bone_names(ChunkSource& payload);
Motions read_motions(ChunkSource& payload, std::uint32_t bone_count);
IkData read_ik_data(ChunkSource& payload, const IkRecordLayout& layout, std::uint32_t bone_count);

bool decode_bone_names(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload,
                       std::string_view dump_heading);
bool decode_motions(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_ik_data(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload, const IkRecordLayout& layout);
void print_motions(common::BufferedWriter& out, std::uint32_t chunk_id, const Motions& motions);

// ---- motion parameters and references (motion_chunks.cpp) ----

MotionParams read_motion_params(ChunkSource& payload);
MotionRefs read_motion_refs(ChunkSource& payload, std::uint32_t chunk_id);
void print_motion_params(common::BufferedWriter& out, const MotionParams& params);

bool decode_motion_params(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);
bool decode_motion_refs(ReaderContext& ctx, std::uint32_t chunk_id, ChunkSource& payload);

}  // namespace ogf
