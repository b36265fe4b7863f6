#pragma once
// Benchmark yardstick: the two writers as a plain stdio program would write
// them, every line through fprintf straight into the destination stream,
// and the .x splice as a line-by-line fgets/fputs copy. Same bytes as the
// writers in xwriter/ and povwriter/; only the way of writing differs.

#include <cstdio>

#include "common/buffered_writer.h"
#include "ogf/records.h"

// The conversion hands the destination as a common::BufferedWriter; each
// writer empties it before writing, so that its fprintf calls land after
// everything written through it. The writers take the calls of
// ogf::StreamingConversion, as those of xwriter/ and povwriter/ do.
class FprintfWriter {
 public:
  explicit FprintfWriter(common::BufferedWriter& dest) : dest_(dest) {}

 protected:
  std::FILE* destination() {
    dest_.flush();
    return dest_.file();
  }

 private:
  common::BufferedWriter& dest_;
};

class XFileWriterFprintf : public FprintfWriter {
 public:
  using FprintfWriter::FprintfWriter;
  void write_prologue();
  void write_texture(std::string_view name);
  void write_vertices(const ogf::VertexBlock& block);
  void write_indices(std::span<const std::uint16_t> indices);

 private:
  std::FILE* temp_file_ = nullptr;
};

class PovSceneWriterFprintf : public FprintfWriter {
 public:
  using FprintfWriter::FprintfWriter;
  void write_prologue();
  void write_texture(std::string_view name);
  void write_vertices(const ogf::VertexBlock& block);
  void write_indices(std::span<const std::uint16_t> indices);

 private:
  int pov_number() const { return static_cast<std::uint16_t>(mesh_number_ - 1); }
  std::uint16_t mesh_number_ = 1;
};
