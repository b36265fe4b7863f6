#include "xwriter/x_writer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "common/file_open.h"
#include "ogf/streaming_conversion.h"
#include "xwriter/x_texts.h"

namespace xwriter {

namespace {

// The splice moves a temporary file in blocks of this size: the destination
// gets the file's bytes unchanged, without a read and a write per line.
constexpr std::size_t SPLICE_BLOCK_SIZE = 1 << 18;
constexpr std::size_t TEMP_BUFFER_SIZE = 1 << 16;

char separator(std::uint32_t k, std::uint32_t count) {
  return k + 1 < count ? x_texts::SEPARATOR_MORE : x_texts::SEPARATOR_LAST;
}

// " %f;%f;%f;%s\n": one position or normal and its separator.
void put_vector_line(common::BufferedWriter& out, double x, double y, double z, char separator) {
  out.put(' ');
  out.put_f(x);
  out.put(';');
  out.put_f(y);
  out.put(';');
  out.put_f(z);
  out.put(';');
  out.put(separator);
  out.put('\n');
}

void put_face_list(common::BufferedWriter& out, std::span<const std::uint16_t> indices, std::uint32_t face_count) {
  for (std::uint32_t t = 0; t < face_count; ++t) {
    out.put(x_texts::FACE_HEAD);
    out.put_uint(indices[3 * std::size_t{t}]);
    out.put(',');
    out.put_uint(indices[3 * std::size_t{t} + 1]);
    out.put(',');
    out.put_uint(indices[3 * std::size_t{t} + 2]);
    out.put(';');
    out.put(separator(t, face_count));
    out.put('\n');
  }
}

}  // namespace

const char* XFileWriter::temp_file_name(TempFileBit file) {
  switch (file) {
    case MATERIAL: return x_texts::MATERIAL_TMP;
    case NORMALS: return x_texts::NORMALS_TMP;
    case UVCOORDS: return x_texts::UVCOORDS_TMP;
  }
  return "";
}

// This run could not write the file, or not read back what it wrote: the
// file holds no part of this mesh, so it is left out of the destination
// until it is written again, and the driver fails the run.
void XFileWriter::record_temp_file_failure(TempFileBit file) {
  temp_files_written_ &= static_cast<std::uint8_t>(~file);
  temp_files_failed_ |= file;
  if (failed_temp_file_ == nullptr) failed_temp_file_ = temp_file_name(file);
}

// The temporary file is open only inside one operation; each of these
// leaves it closed again.
template <typename WriteContent>
void XFileWriter::write_temp_file(TempFileBit file, WriteContent&& write_content) {
  temp_file_ = common::open_file(temp_file_name(file), "wb");
  if (temp_file_ == nullptr) {
    record_temp_file_failure(file);
    return;
  }
  bool complete;
  {
    common::BufferedWriter out(temp_file_, TEMP_BUFFER_SIZE);
    write_content(out);
    complete = out.flush();
  }
  if (std::fclose(temp_file_) != 0) complete = false;
  temp_file_ = nullptr;
  if (!complete) {
    record_temp_file_failure(file);
    return;
  }
  temp_files_written_ |= file;
  temp_files_failed_ &= static_cast<std::uint8_t>(~file);
}

// A file that this run has not written is copied if it can be read, as an
// earlier mesh or run left it; one that this run wrote must come back whole.
void XFileWriter::splice_temp_file(TempFileBit file) {
  if (temp_files_failed_ & file) return;
  const bool written_by_this_run = (temp_files_written_ & file) != 0;
  temp_file_ = common::open_file(temp_file_name(file), "rb");
  if (temp_file_ == nullptr) {
    if (written_by_this_run) record_temp_file_failure(file);
    return;
  }
  std::vector<char> block(SPLICE_BLOCK_SIZE);
  std::size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), temp_file_)) > 0) dest_.put_bytes(block.data(), got);
  const bool read_failed = std::ferror(temp_file_) != 0;
  std::fclose(temp_file_);
  temp_file_ = nullptr;
  if (read_failed && written_by_this_run) record_temp_file_failure(file);
}

void XFileWriter::write_prologue() { dest_.put(x_texts::PROLOGUE); }

void XFileWriter::write_texture(std::string_view name) {
  // Composed whole: a long name is neither cut nor refused.
  std::string path;
  path.reserve(x_texts::TEXTURE_PATH_HEAD.size() + name.size() + x_texts::TEXTURE_PATH_TAIL.size());
  path.append(x_texts::TEXTURE_PATH_HEAD).append(name).append(x_texts::TEXTURE_PATH_TAIL);

  const bool texture_exists = common::can_open_for_reading(path.c_str());
  write_temp_file(MATERIAL, [&](common::BufferedWriter& out) {
    if (texture_exists) {
      out.put(x_texts::TEXTURE_BLOCK_HEAD);
      out.put(path);
      out.put(x_texts::TEXTURE_BLOCK_TAIL);
    } else {
      out.put(x_texts::DEFAULT_TEXTURE_BLOCK);
    }
  });
}

void XFileWriter::write_vertices(const ogf::VertexBlock& block) {
  common::BufferedWriter& dest = dest_;
  const std::uint32_t count = block.vertex_count;
  dest.put(x_texts::VERTEX_COMMENT);
  dest.put_count(count);
  dest.put('\n');
  dest.put(x_texts::MESH_HEAD);
  dest.put_count(count);
  dest.put(x_texts::COUNT_TAIL);
  // Kept as designed: a type id without a layout writes these two lines
  // only; the Mesh stays open and the temporary files keep what they hold.
  if (block.layout == nullptr) return;

  const std::uint32_t present = block.records_present();
  for (std::uint32_t k = 0; k < present; ++k) {
    ogf::VertexView v = block.vertex(k);
    put_vector_line(dest, v.position(0), v.position(1), v.position(2), separator(k, count));
  }

  write_temp_file(NORMALS, [&](common::BufferedWriter& out) {
    out.put(x_texts::NORMALS_HEAD);
    out.put_count(count);
    out.put(x_texts::COUNT_TAIL);
    for (std::uint32_t k = 0; k < present; ++k) {
      ogf::VertexView v = block.vertex(k);
      put_vector_line(out, v.normal(0), v.normal(1), v.normal(2), separator(k, count));
    }
  });

  write_temp_file(UVCOORDS, [&](common::BufferedWriter& out) {
    out.put(x_texts::UV_HEAD);
    out.put_count(count);
    out.put(x_texts::COUNT_TAIL);
    for (std::uint32_t k = 0; k < present; ++k) {
      ogf::VertexView v = block.vertex(k);
      out.put(' ');
      out.put_f(v.u());
      out.put(';');
      out.put_f(v.v());
      out.put(';');
      out.put(separator(k, count));
      out.put('\n');
    }
  });
}

void XFileWriter::write_indices(std::span<const std::uint16_t> indices) {
  common::BufferedWriter& dest = dest_;
  // The one or two indices behind the last whole triangle are left out.
  const std::uint32_t face_count = static_cast<std::uint32_t>(indices.size() / 3);

  dest.put(' ');
  dest.put_count(face_count);
  dest.put(x_texts::FACE_COUNT_TAIL);
  put_face_list(dest, indices, face_count);

  splice_temp_file(NORMALS);
  dest.put(' ');
  dest.put_count(face_count);
  dest.put(x_texts::COUNT_TAIL);
  put_face_list(dest, indices, face_count);
  dest.put(x_texts::CLOSE_BRACE);

  splice_temp_file(UVCOORDS);
  dest.put(x_texts::CLOSE_BRACE);

  dest.put(x_texts::MATERIAL_LIST_HEAD);
  dest.put_count(face_count);
  dest.put(x_texts::COUNT_TAIL);
  for (std::uint32_t t = 0; t < face_count; ++t) {
    dest.put(x_texts::MATERIAL_INDEX);
    dest.put(separator(t, face_count));
    dest.put('\n');
  }
  dest.put(x_texts::MATERIAL_HEAD);
  splice_temp_file(MATERIAL);
  dest.put(x_texts::MESH_END);
}

std::unique_ptr<ogf::Conversion> make_x_file_conversion(const ogf::ConversionRequest& request) {
  return ogf::make_streaming_conversion<XFileWriter>(request);
}

}  // namespace xwriter
