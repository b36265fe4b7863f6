#include "xwriter/x_writer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "platform/file_open.h"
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

// A temporary file and its bit in ogf::DecoderState::temp_files_written and
// temp_files_failed.
struct TempFile {
  const char* name;
  std::uint8_t bit;
};
constexpr TempFile MATERIAL_TEMP{x_texts::MATERIAL_TMP, 1};
constexpr TempFile NORMALS_TEMP{x_texts::NORMALS_TMP, 2};
constexpr TempFile UVCOORDS_TEMP{x_texts::UVCOORDS_TMP, 4};

// This run could not write the file, or not read back what it wrote: the
// file holds no part of this mesh, so it is left out of the destination
// until it is written again, and the driver fails the run.
void record_temp_file_failure(ogf::DecoderState& state, const TempFile& file) {
  state.temp_files_written &= static_cast<std::uint8_t>(~file.bit);
  state.temp_files_failed |= file.bit;
  if (state.failed_temp_file == nullptr) state.failed_temp_file = file.name;
}

// The temporary file in ogf::DecoderState::temp_file is open only inside one
// operation; each of these leaves it closed again.
void write_temp_file(ogf::DecoderState& state, const TempFile& file, auto&& write_content) {
  state.temp_file = std::fopen(file.name, "wb");
  if (state.temp_file == nullptr) {
    record_temp_file_failure(state, file);
    return;
  }
  bool complete;
  {
    common::BufferedWriter out(state.temp_file, TEMP_BUFFER_SIZE);
    write_content(out);
    complete = out.flush();
  }
  if (std::fclose(state.temp_file) != 0) complete = false;
  state.temp_file = nullptr;
  if (!complete) {
    record_temp_file_failure(state, file);
    return;
  }
  state.temp_files_written |= file.bit;
  state.temp_files_failed &= static_cast<std::uint8_t>(~file.bit);
}

// A file that this run has not written is copied if it can be read, as an
// earlier mesh or run left it; one that this run wrote must come back whole.
void splice_temp_file(ogf::DecoderState& state, const TempFile& file) {
  if (state.temp_files_failed & file.bit) return;
  const bool written_by_this_run = (state.temp_files_written & file.bit) != 0;
  state.temp_file = std::fopen(file.name, "rb");
  if (state.temp_file == nullptr) {
    if (written_by_this_run) record_temp_file_failure(state, file);
    return;
  }
  std::vector<char> block(SPLICE_BLOCK_SIZE);
  std::size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), state.temp_file)) > 0)
    state.dest_file->put_bytes(block.data(), got);
  const bool read_failed = std::ferror(state.temp_file) != 0;
  std::fclose(state.temp_file);
  state.temp_file = nullptr;
  if (read_failed && written_by_this_run) record_temp_file_failure(state, file);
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

void XFileWriter::write_prologue(ogf::DecoderState& state) {
  if (state.dest_file == nullptr) return;
  state.dest_file->put(x_texts::PROLOGUE);
}

void XFileWriter::write_texture(ogf::DecoderState& state, std::string_view name) {
  // Composed whole: a long name is neither cut nor refused.
  std::string path;
  path.reserve(x_texts::TEXTURE_PATH_HEAD.size() + name.size() + x_texts::TEXTURE_PATH_TAIL.size());
  path.append(x_texts::TEXTURE_PATH_HEAD).append(name).append(x_texts::TEXTURE_PATH_TAIL);

  bool texture_exists = false;
  if (std::FILE* texture = platform::open_file(path.c_str(), "rb")) {
    std::fclose(texture);
    texture_exists = true;
  }
  write_temp_file(state, MATERIAL_TEMP, [&](common::BufferedWriter& out) {
    if (texture_exists) {
      out.put(x_texts::TEXTURE_BLOCK_HEAD);
      out.put(path);
      out.put(x_texts::TEXTURE_BLOCK_TAIL);
    } else {
      out.put(x_texts::DEFAULT_TEXTURE_BLOCK);
    }
  });
}

void XFileWriter::write_vertices(ogf::DecoderState& state, const ogf::VertexBlock& block) {
  if (state.dest_file == nullptr) return;
  common::BufferedWriter& dest = *state.dest_file;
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

  write_temp_file(state, NORMALS_TEMP, [&](common::BufferedWriter& out) {
    out.put(x_texts::NORMALS_HEAD);
    out.put_count(count);
    out.put(x_texts::COUNT_TAIL);
    for (std::uint32_t k = 0; k < present; ++k) {
      ogf::VertexView v = block.vertex(k);
      put_vector_line(out, v.normal(0), v.normal(1), v.normal(2), separator(k, count));
    }
  });

  write_temp_file(state, UVCOORDS_TEMP, [&](common::BufferedWriter& out) {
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

void XFileWriter::write_indices(ogf::DecoderState& state, std::span<const std::uint16_t> indices) {
  if (state.dest_file == nullptr) return;
  common::BufferedWriter& dest = *state.dest_file;
  // The one or two indices behind the last whole triangle are left out.
  const std::uint32_t face_count = static_cast<std::uint32_t>(indices.size() / 3);

  dest.put(' ');
  dest.put_count(face_count);
  dest.put(x_texts::FACE_COUNT_TAIL);
  put_face_list(dest, indices, face_count);

  splice_temp_file(state, NORMALS_TEMP);
  dest.put(' ');
  dest.put_count(face_count);
  dest.put(x_texts::COUNT_TAIL);
  put_face_list(dest, indices, face_count);
  dest.put(x_texts::CLOSE_BRACE);

  splice_temp_file(state, UVCOORDS_TEMP);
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
  splice_temp_file(state, MATERIAL_TEMP);
  dest.put(x_texts::MESH_END);
}

}  // namespace xwriter
