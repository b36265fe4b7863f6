#pragma once
// The interface through which the reader hands a model's geometry to the
// writer of the tool it is built into: vortig's .x writer (xwriter/) or
// vortan's POV-Ray writer (povwriter/). The reader calls it only in
// conversion mode, in file order: the prologue once, then for each mesh its
// texture, vertex and index chunks as they come. No operation returns a
// result; a writer that cannot write its own files records it in
// DecoderState::failed_temp_file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ogf/decoder_state.h"
#include "ogf/vertex_records.h"

namespace ogf {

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
  // The whole records that records holds, never more than vertex_count:
  // the records a writer reads, so that a span shorter than promised cannot
  // carry a read past its end. Needs a layout.
  std::uint32_t records_present() const {
    const std::size_t whole = records.size() / layout->record_size;
    return static_cast<std::uint32_t>(std::min<std::size_t>(whole, vertex_count));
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
