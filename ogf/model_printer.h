#pragma once
// The console text of a walk, printed from the records: the whole dump, or
// the short lines that a conversion prints, as each chunk is read. Every
// text comes from model_texts.h.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/buffered_writer.h"
#include "ogf/damage.h"
#include "ogf/record_listener.h"

namespace ogf {

enum class PrintMode : std::uint8_t { DUMP, CONVERSION };
// What is walked: a model of format version 4 or 3, or a motion file.
enum class SourceFormat : std::uint8_t { MODEL_V4, MODEL_V3, MOTION_FILE };

// Where the damage that the printer finds goes: its lines printed with the
// rest, in place, or the values kept.
class DamageSink {
 public:
  DamageSink(common::BufferedWriter& console, std::vector<Damage>* kept) : console_(console), kept_(kept) {}
  void add(const Damage& damage);
  void short_payload(std::uint32_t chunk_id, std::uint64_t got, std::uint64_t wanted, std::string_view item);
  void tracks_past_record(std::uint32_t chunk_id, std::uint32_t motion_id);
  void string_past_payload(std::uint32_t chunk_id, std::string_view item);
  void incorrect_header_block();

 private:
  common::BufferedWriter& console_;
  std::vector<Damage>* kept_;
};

class ModelPrinter : public RecordListener {
 public:
  // Damage goes to `damage` when it is given, else to the console as its
  // lines ("!!! ...") with the rest.
  ModelPrinter(common::BufferedWriter& console, PrintMode mode, SourceFormat format,
               std::vector<Damage>* damage = nullptr)
      : out_(console), damage_(console, damage), dump_(mode == PrintMode::DUMP), format_(format) {}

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
  DamageSink damage_;
  bool dump_;
  SourceFormat format_;
};

// The dump lines of a vertex block's records (vertex_dump.cpp).
void dump_vertex_lines(common::BufferedWriter& console, const VertexBlock& block, unsigned format_version);

}  // namespace ogf
