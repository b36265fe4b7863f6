#pragma once
// The .x writer of vortig: every mesh of a model becomes one top-level
// Mesh object of a DirectX .x text file (format 0303, 32-bit floats).
//
// The Mesh syntax wants the faces right behind the positions, but a model
// delivers positions, normals and texture coordinates together and the
// faces only later. The normals, the texture coordinates and the material's
// texture are therefore parked in three temporary files in the working
// directory (material.tmp, normales.tmp, uvcoords.tmp) and spliced in when
// the faces arrive.
// Kept as designed: the files are never deleted, so a mesh without a
// texture chunk, or a later run, picks up whatever they still hold. A file
// that this run fails to write (or to read back) is the exception: it is
// not spliced, and the run is failed through
// ogf::DecoderState::failed_temp_file.

#include <cstdint>
#include <span>
#include <string_view>

#include "ogf/model_writer.h"

namespace xwriter {

class XFileWriter : public ogf::ModelWriter {
 public:
  void write_prologue(ogf::DecoderState& state) override;
  void write_texture(ogf::DecoderState& state, std::string_view name) override;
  void write_vertices(ogf::DecoderState& state, const ogf::VertexBlock& block) override;
  void write_indices(ogf::DecoderState& state, std::span<const std::uint16_t> indices) override;
};

}  // namespace xwriter
