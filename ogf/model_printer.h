#pragma once
// The console text of a walk, printed from the records: the whole dump, or
// the short lines that a conversion prints, as each chunk is read. Every
// text comes from model_texts.h.

#include <cstdint>

#include "common/buffered_writer.h"
#include "ogf/record_listener.h"

namespace ogf {

enum class PrintMode : std::uint8_t { DUMP, CONVERSION };
// What is walked: a model of format version 4 or 3, or a motion file.
enum class SourceFormat : std::uint8_t { MODEL_V4, MODEL_V3, MOTION_FILE };

class ModelPrinter : public RecordListener {
 public:
  // Damage lines ("!!! ...") go to `damage` when it is given, else to the
  // console with the rest.
  ModelPrinter(common::BufferedWriter& console, PrintMode mode, SourceFormat format,
               common::BufferedWriter* damage = nullptr)
      : out_(console), damage_(damage != nullptr ? *damage : console), dump_(mode == PrintMode::DUMP),
        format_(format) {}

  void on_chunk(ChunkLevel level, std::uint32_t chunk_id, std::uint32_t size) override;
  void on_nested_model_begin() override;
  void on_header_past_container(std::uint32_t container_id, std::uint64_t bytes_left) override;
  void on_unread_chunk(std::uint32_t chunk_id) override;

  void on_header_v4(const HeaderV4& header) override;
  void on_header_v3(const HeaderV3& header) override;
  void on_bbox_v3(const BboxV3& box) override;
  void on_texture(const TextureName& texture) override;
  void on_vertices(const VertexChunk& chunk) override;
  void on_indices(const IndexChunk& chunk) override;
  void on_lods(const LodChunk& chunk) override;
  void on_bone_names(const BoneNamesChunk& chunk) override;
  void on_motions(const Motions& motions) override;
  void on_ik_data(const IkData& ik) override;
  void on_motion_params(const MotionParams& params) override;
  void on_motion_refs(const MotionRefs& refs) override;
  void on_description(const Description& desc) override;

 private:
  common::BufferedWriter& out_;
  common::BufferedWriter& damage_;
  bool dump_;
  SourceFormat format_;
};

// The dump lines of a vertex block's records (vertex_dump.cpp).
void dump_vertex_lines(common::BufferedWriter& console, const VertexBlock& block, unsigned format_version);

}  // namespace ogf
