#pragma once
// The POV-Ray writer of vortan: a fixed scene head (camera, background,
// light), then for every mesh a declared texture, a declared mesh2 and an
// object statement, all numbered by ogf::DecoderState::mesh_number. mesh2 takes
// its vectors before its face indices, which is the order the chunks
// arrive in, so everything goes straight to the destination.

#include <cstdint>
#include <span>
#include <string_view>

#include "ogf/model_writer.h"

namespace povwriter {

class PovSceneWriter : public ogf::ModelWriter {
 public:
  void write_prologue(ogf::DecoderState& state) override;
  void write_texture(ogf::DecoderState& state, std::string_view name) override;
  void write_vertices(ogf::DecoderState& state, const ogf::VertexBlock& block) override;
  void write_indices(ogf::DecoderState& state, std::span<const std::uint16_t> indices) override;
};

}  // namespace povwriter
