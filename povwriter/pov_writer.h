#pragma once
// The POV-Ray writer of vortan: a fixed scene head (camera, background,
// light), then for every mesh a declared texture, a declared mesh2 and an
// object statement, all numbered by DecoderState::mesh_number. mesh2 takes
// its vectors before its face indices, which is the order the chunks
// arrive in, so everything goes straight to the destination.

#include <cstdint>
#include <span>
#include <string_view>

#include "ogf/decoder_state.h"

class PovSceneWriter : public ModelWriter {
 public:
  void write_prologue(DecoderState& state) override;
  void write_texture(DecoderState& state, std::string_view name) override;
  void write_vertices(DecoderState& state, const VertexBlock& block) override;
  void write_indices(DecoderState& state, std::span<const std::uint16_t> indices) override;
};
