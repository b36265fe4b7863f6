#include "povwriter/pov_writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/buffered_writer.h"
#include "common/file_open.h"
#include "ogf/streaming_conversion.h"
#include "povwriter/pov_texts.h"

namespace povwriter {

namespace {

void put_count_line(common::BufferedWriter& out, std::uint32_t count) {
  out.put(pov_texts::COUNT_HEAD);
  out.put_count(count);
  out.put('\n');
}

// POV-Ray's frame is left-handed: z changes sign.
// Kept as designed: a stored 0 becomes -0 and is printed as "-0.000000".
void put_flipped_vector(common::BufferedWriter& out, float x, float y, float z) {
  out.put(pov_texts::VECTOR_HEAD);
  out.put_f(x);
  out.put(',');
  out.put_f(y);
  out.put(',');
  out.put_f(-static_cast<double>(z));
  out.put(pov_texts::VECTOR_TAIL);
}

void put_index_block(common::BufferedWriter& out, std::span<const std::uint16_t> indices, std::uint32_t face_count) {
  put_count_line(out, face_count);
  for (std::uint32_t t = 0; t < face_count; ++t) {
    out.put(pov_texts::VECTOR_HEAD);
    out.put_uint(indices[3 * std::size_t{t}]);
    out.put(',');
    out.put_uint(indices[3 * std::size_t{t} + 1]);
    out.put(',');
    out.put_uint(indices[3 * std::size_t{t} + 2]);
    out.put(pov_texts::VECTOR_TAIL);
  }
}

bool is_see_through(std::string_view texture_name) {
  return std::any_of(pov_texts::SEE_THROUGH_KEYWORDS.begin(), pov_texts::SEE_THROUGH_KEYWORDS.end(),
                     [&](std::string_view keyword) { return texture_name.find(keyword) != std::string_view::npos; });
}

}  // namespace

// The number in every Material_/Mesh_ name: the current mesh number minus
// one, kept in 16 bits so that it stays a valid identifier ("65535", not
// "-0001") after mesh_number has wrapped round to 0.
// Kept as designed: mesh_number starts at 1 and wraps in 16 bits, so the
// names run 00000 to 65534, then 65535, 00000, ...

void PovSceneWriter::put_mesh_name_number() {
  dest_.put_int_padded(static_cast<std::uint16_t>(mesh_number_ - 1), 5);
}

void PovSceneWriter::write_prologue() { dest_.put(pov_texts::PROLOGUE); }

void PovSceneWriter::write_texture(std::string_view name) {
  common::BufferedWriter& dest = dest_;
  // Composed whole: a long name is neither cut nor refused.
  std::string path;
  path.reserve(pov_texts::TEXTURE_PATH_HEAD.size() + name.size() + pov_texts::TEXTURE_PATH_TAIL.size());
  path.append(pov_texts::TEXTURE_PATH_HEAD).append(name).append(pov_texts::TEXTURE_PATH_TAIL);

  dest.put(pov_texts::MATERIAL_HEAD);
  put_mesh_name_number();
  if (!common::can_open_for_reading(path.c_str())) {
    dest.put(pov_texts::PLAIN_MATERIAL_TAIL);
    return;
  }
  if (is_see_through(name)) {
    dest.put(pov_texts::SEE_THROUGH_MATERIAL_MIDDLE);
    dest.put(name);
    dest.put(pov_texts::SEE_THROUGH_MATERIAL_TAIL);
  } else {
    dest.put(pov_texts::TEXTURED_MATERIAL_MIDDLE);
    dest.put(name);
    dest.put(pov_texts::TEXTURED_MATERIAL_TAIL);
  }
}

void PovSceneWriter::write_vertices(const ogf::VertexBlock& block) {
  common::BufferedWriter& dest = dest_;
  const std::uint32_t count = block.vertex_count;
  dest.put(pov_texts::VERTEX_COMMENT);
  dest.put_count(count);
  dest.put('\n');
  dest.put(pov_texts::MESH_HEAD);
  put_mesh_name_number();
  dest.put(pov_texts::MESH_HEAD_TAIL);
  // Kept as designed: a type id without a layout writes these two lines
  // only, and the mesh2 stays open.
  if (block.layout == nullptr) return;

  const std::uint32_t present = block.records_present();
  put_count_line(dest, count);
  for (std::uint32_t k = 0; k < present; ++k) {
    ogf::VertexView v = block.vertex(k);
    put_flipped_vector(dest, v.position(0), v.position(1), v.position(2));
  }
  dest.put(pov_texts::NORMAL_VECTORS_HEAD);
  put_count_line(dest, count);
  for (std::uint32_t k = 0; k < present; ++k) {
    ogf::VertexView v = block.vertex(k);
    put_flipped_vector(dest, v.normal(0), v.normal(1), v.normal(2));
  }
  dest.put(pov_texts::UV_VECTORS_HEAD);
  put_count_line(dest, count);
  for (std::uint32_t k = 0; k < present; ++k) {
    ogf::VertexView v = block.vertex(k);
    dest.put(pov_texts::VECTOR_HEAD);
    dest.put_f(v.u());
    dest.put(',');
    // Image rows run downwards, uv space upwards.
    // Kept as designed: 1 - v is taken in double from the float v.
    dest.put_f(1.0 - static_cast<double>(v.v()));
    dest.put(pov_texts::VECTOR_TAIL);
  }
  dest.put(pov_texts::VECTORS_END);
}

void PovSceneWriter::write_indices(std::span<const std::uint16_t> indices) {
  common::BufferedWriter& dest = dest_;
  // The one or two indices behind the last whole triangle are left out.
  const std::uint32_t face_count = static_cast<std::uint32_t>(indices.size() / 3);

  dest.put(pov_texts::FACE_COMMENT);
  dest.put_int(face_count);
  dest.put('\n');
  dest.put(pov_texts::INDEX_COMMENT);
  dest.put_count(static_cast<std::uint32_t>(indices.size()));
  dest.put('\n');
  dest.put(pov_texts::FACE_INDICES_HEAD);
  put_index_block(dest, indices, face_count);
  dest.put(pov_texts::NORMAL_INDICES_HEAD);
  put_index_block(dest, indices, face_count);
  dest.put(pov_texts::UV_INDICES_HEAD);
  put_index_block(dest, indices, face_count);
  dest.put(pov_texts::INDICES_END);
  dest.put(pov_texts::UV_MAPPING_HEAD);
  put_mesh_name_number();
  dest.put(pov_texts::UV_MAPPING_TAIL);
  dest.put(pov_texts::OBJECT_HEAD);
  put_mesh_name_number();
  dest.put(pov_texts::OBJECT_TAIL);
  // Kept as designed: only a mesh's index chunk moves the number on, so a
  // vertex chunk without indices leaves its mesh2 open and the next mesh
  // declares the same number again.
  ++mesh_number_;
}

std::unique_ptr<ogf::Conversion> make_pov_scene_conversion(const ogf::ConversionRequest& request) {
  return ogf::make_streaming_conversion<PovSceneWriter>(request);
}

}  // namespace povwriter
