#pragma once
// Benchmark yardstick: the two writers as a plain stdio program would write
// them, every line through fprintf straight into the destination stream,
// and the .x splice as a line-by-line fgets/fputs copy. Same bytes as the
// writers in xwriter/ and povwriter/; only the way of writing differs.

#include "ogf/model_writer.h"

class XFileWriterFprintf : public ogf::ModelWriter {
 public:
  void write_prologue(ogf::DecoderState& state) override;
  void write_texture(ogf::DecoderState& state, std::string_view name) override;
  void write_vertices(ogf::DecoderState& state, const ogf::VertexBlock& block) override;
  void write_indices(ogf::DecoderState& state, std::span<const std::uint16_t> indices) override;
};

class PovSceneWriterFprintf : public ogf::ModelWriter {
 public:
  void write_prologue(ogf::DecoderState& state) override;
  void write_texture(ogf::DecoderState& state, std::string_view name) override;
  void write_vertices(ogf::DecoderState& state, const ogf::VertexBlock& block) override;
  void write_indices(ogf::DecoderState& state, std::span<const std::uint16_t> indices) override;
};
