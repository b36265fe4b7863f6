#pragma once
// The one process-wide state of a model tool, and the interface through
// which the reader hands a model's geometry to the tool's writer.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "common/buffered_writer.h"
#include "ogf/vertex_records.h"

namespace ogf {

// texture_name holds at most this many bytes of a name, then a zero.
inline constexpr std::size_t MAX_TEXTURE_NAME = 1023;

struct DecoderState {
  bool conversion_mode = false;
  // The destination, opened by the driver in conversion mode; the writers
  // write all their text through it.
  common::BufferedWriter* dest_file = nullptr;
  std::uint16_t next_model_index = 0;
  char texture_name[MAX_TEXTURE_NAME + 1] = {};
  std::uint32_t bone_count = 0;
  std::FILE* temp_file = nullptr;  // .x writer only
  // .x writer only, one bit per temporary file: the files this run has
  // written in full, and those whose latest write in this run failed (never
  // spliced, whatever an earlier run left in them).
  std::uint8_t temp_files_written = 0;
  std::uint8_t temp_files_failed = 0;
  std::uint16_t mesh_number = 1;   // POV-Ray writer only
  // The first file of a writer's own, beside the destination, that this run
  // could not write or read back in full; null when there is none. The
  // driver names it at the end and fails the run.
  const char* failed_temp_file = nullptr;
};

// One vertex chunk as the reader hands it on. layout is null for a type id
// that selects no layout; then records is empty and vertex_count is the
// count from the block head. Otherwise records holds exactly
// vertex_count * layout->record_size bytes.
struct VertexBlock {
  std::uint32_t vertex_type_id = 0;
  std::uint32_t vertex_count = 0;
  const VertexLayout* layout = nullptr;
  std::span<const std::uint8_t> records;

  VertexView vertex(std::uint32_t k) const {
    return VertexView{layout, records.data() + static_cast<std::size_t>(k) * layout->record_size};
  }
};

class ModelWriter {
 public:
  virtual ~ModelWriter() = default;
  // Once, right after the destination is opened.
  virtual void write_prologue(DecoderState& state) = 0;
  // The texture name: texture_name up to its first zero byte.
  virtual void write_texture(DecoderState& state, std::string_view name) = 0;
  virtual void write_vertices(DecoderState& state, const VertexBlock& block) = 0;
  // The indices as read, three per triangle; indices.size() is the count.
  virtual void write_indices(DecoderState& state, std::span<const std::uint16_t> indices) = 0;
};

}  // namespace ogf
