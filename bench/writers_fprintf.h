#pragma once
// Benchmark yardstick: the two writers as a plain stdio program would write
// them, every line through fprintf straight into the destination stream,
// and the .x splice as a line-by-line fgets/fputs copy. Same bytes as the
// writers in xwriter/ and povwriter/; only the way of writing differs.

#include "ogf/decoder_state.h"

class XFileWriterFprintf : public ModelWriter {
 public:
  void write_prologue(DecoderState& state) override;
  void write_texture(DecoderState& state, std::string_view name) override;
  void write_vertices(DecoderState& state, const VertexBlock& block) override;
  void write_indices(DecoderState& state, std::span<const std::uint16_t> indices) override;
};

class PovSceneWriterFprintf : public ModelWriter {
 public:
  void write_prologue(DecoderState& state) override;
  void write_texture(DecoderState& state, std::string_view name) override;
  void write_vertices(DecoderState& state, const VertexBlock& block) override;
  void write_indices(DecoderState& state, std::span<const std::uint16_t> indices) override;
};
