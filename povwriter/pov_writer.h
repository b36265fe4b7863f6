#pragma once
// The POV-Ray writer of vortan: a fixed scene head (camera, background,
// light), then for every mesh a declared texture, a declared mesh2 and an
// object statement, all numbered by the writer's mesh number. mesh2 takes
// its vectors before its face indices, which is the order the chunks
// arrive in, so everything goes straight to the destination.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/buffered_writer.h"
#include "ogf/conversion.h"
#include "ogf/records.h"

namespace povwriter {

class PovSceneWriter {
 public:
  explicit PovSceneWriter(common::BufferedWriter& dest, std::uint16_t first_mesh_number = 1)
      : dest_(dest), mesh_number_(first_mesh_number) {}

  void write_prologue();
  void write_texture(std::string_view name);
  void write_vertices(const ogf::VertexBlock& block);
  void write_indices(std::span<const std::uint16_t> indices);

  // The number of the mesh being written; it moves on with each mesh's
  // indices.
  std::uint16_t mesh_number() const { return mesh_number_; }

 private:
  void put_mesh_name_number();

  common::BufferedWriter& dest_;
  // Kept as designed: it starts at 1 and wraps in 16 bits.
  std::uint16_t mesh_number_;
};

// vortan's conversion for every destination but the glTF export's.
std::unique_ptr<ogf::Conversion> make_pov_scene_conversion(const ogf::ConversionRequest& request);

}  // namespace povwriter
