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
// not spliced, and the writer names it through failed_file(), which fails
// the run.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "common/buffered_writer.h"
#include "ogf/conversion.h"
#include "ogf/records.h"

namespace xwriter {

class XFileWriter {
 public:
  explicit XFileWriter(common::BufferedWriter& dest) : dest_(dest) {}

  void write_prologue();
  void write_texture(std::string_view name);
  void write_vertices(const ogf::VertexBlock& block);
  void write_indices(std::span<const std::uint16_t> indices);
  const char* failed_file() const { return failed_temp_file_; }

  // The temporary file in use; open only inside one operation.
  std::FILE* temp_file() const { return temp_file_; }

 private:
  // material.tmp, normales.tmp, uvcoords.tmp: each has one bit in the masks
  // below.
  enum TempFileBit : std::uint8_t { MATERIAL = 1, NORMALS = 2, UVCOORDS = 4 };
  static const char* temp_file_name(TempFileBit file);
  template <typename WriteContent>
  void write_temp_file(TempFileBit file, WriteContent&& write_content);
  void splice_temp_file(TempFileBit file);
  void record_temp_file_failure(TempFileBit file);

  common::BufferedWriter& dest_;
  std::FILE* temp_file_ = nullptr;
  // One bit per temporary file: the files this run has written in full, and
  // those whose latest write in this run failed (never spliced, whatever an
  // earlier run left in them).
  std::uint8_t temp_files_written_ = 0;
  std::uint8_t temp_files_failed_ = 0;
  // The first temporary file that this run could not write or read back in
  // full.
  const char* failed_temp_file_ = nullptr;
};

// vortig's conversion for every destination but the glTF export's.
std::unique_ptr<ogf::Conversion> make_x_file_conversion(const ogf::ConversionRequest& request);

}  // namespace xwriter
