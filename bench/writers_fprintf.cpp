/*
 * Writes meshes as text through stdio, one class for .x files and one for POV-Ray scenes. A mesh
 * takes write_texture, write_vertices and write_indices in that order, because the last call
 * closes blocks that the others opened. The .x writer parks its material, normals and texture
 * coordinates in three temporary files in the working directory, and write_indices splices them in
 * where the format wants them. The POV writer streams everything directly and ties the three calls
 * together by a mesh number that changes only at the end of write_indices.
 */
#include "bench/writers_fprintf.h"

#include <cstdio>
#include <string>

namespace {

// A list ends in a semicolon and has commas before that: three entries get ",", "," and ";".
// Comparing k + 1 avoids count - 1, which would wrap at zero.
const char* separator(std::uint32_t k, std::uint32_t count) { return k + 1 < count ? "," : ";"; }

// Copies nothing if the file cannot be opened. A line longer than the buffer passes through in
// several pieces without loss, since fputs adds no newline.
void copy_lines(std::FILE* dest, const char* name) {
  std::FILE* temp_file = std::fopen(name, "rb");
  if (temp_file == nullptr) return;
  char line[256];
  while (!std::feof(temp_file)) {
    // feof turns true only after a read has hit the end, so after a final newline it is this test
    // that ends the loop.
    if (std::fgets(line, sizeof line, temp_file) == nullptr) break;
    std::fputs(line, dest);
  }
  std::fclose(temp_file);
}

// The caller derives face_count as a third of the index count, which keeps 3 * t + 2 in range. The
// leading 3 is the number of corners of the face.
void x_face_list(std::FILE* f, std::span<const std::uint16_t> indices, std::uint32_t face_count) {
  for (std::uint32_t t = 0; t < face_count; ++t)
    std::fprintf(f, " 3;%d,%d,%d;%s\n", indices[3 * t], indices[3 * t + 1], indices[3 * t + 2],
                 separator(t, face_count));
}

// Unlike the .x list, every row ends in a comma, the last one too.
void pov_index_block(std::FILE* f, std::span<const std::uint16_t> indices, std::uint32_t face_count) {
  std::fprintf(f, "   %d\n", static_cast<int>(face_count));
  for (std::uint32_t t = 0; t < face_count; ++t)
    std::fprintf(f, "   <%d,%d,%d>,\n", indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);
}

}  // namespace

void XFileWriterFprintf::write_prologue() {
  std::FILE* f = destination();
  std::fprintf(f, "xof 0303txt 0032\n");
  std::fprintf(f, "// This file uses meters as units for non-parametric coordinates.\n");
}

void XFileWriterFprintf::write_texture(std::string_view name) {
  std::string path = "R:\\STK\\SDK_STK1\\level_editor\\gamedata\\textures\\" + std::string(name) + ".dds";
  // Opening with "wb" empties the file, so it holds the material of the latest call only.
  // write_indices copies it into the Material block.
  temp_file_ = std::fopen("material.tmp", "wb");
  if (temp_file_ == nullptr) return;
  // The file is opened only to see whether it exists; if not, the mesh refers to default.dds.
  if (std::FILE* texture = std::fopen(path.c_str(), "rb")) {
    std::fclose(texture);
    std::fprintf(temp_file_, "TextureFilename {\n \"%s\";\n}\n", path.c_str());
  } else {
    std::fprintf(temp_file_, "TextureFilename {\n \"default.dds\";\n}\n");
  }
  std::fclose(temp_file_);
  temp_file_ = nullptr;
}

void XFileWriterFprintf::write_vertices(const ogf::VertexBlock& block) {
  std::FILE* f = destination();
  const std::uint32_t count = block.vertex_count;
  std::fprintf(f, "// vertices : %d\n", static_cast<int>(count));
  std::fprintf(f, "Mesh {\n %d;\n", static_cast<int>(count));
  if (block.layout == nullptr) return;
  for (std::uint32_t k = 0; k < count; ++k) {
    ogf::VertexView v = block.vertex(k);
    std::fprintf(f, " %f;%f;%f;%s\n", v.position(0), v.position(1), v.position(2), separator(k, count));
  }
  // Normals and texture coordinates are at hand only now, but in the .x mesh they follow the
  // faces, which arrive with write_indices. They wait in files until then.
  if ((temp_file_ = std::fopen("normales.tmp", "wb")) != nullptr) {
    std::fprintf(temp_file_, "MeshNormals {\n %d;\n", static_cast<int>(count));
    for (std::uint32_t k = 0; k < count; ++k) {
      ogf::VertexView v = block.vertex(k);
      std::fprintf(temp_file_, " %f;%f;%f;%s\n", v.normal(0), v.normal(1), v.normal(2), separator(k, count));
    }
    std::fclose(temp_file_);
  }
  if ((temp_file_ = std::fopen("uvcoords.tmp", "wb")) != nullptr) {
    std::fprintf(temp_file_, "MeshTextureCoords {\n %d;\n", static_cast<int>(count));
    for (std::uint32_t k = 0; k < count; ++k) {
      ogf::VertexView v = block.vertex(k);
      std::fprintf(temp_file_, " %f;%f;%s\n", v.u(), v.v(), separator(k, count));
    }
    std::fclose(temp_file_);
  }
  temp_file_ = nullptr;
}

void XFileWriterFprintf::write_indices(std::span<const std::uint16_t> indices) {
  std::FILE* f = destination();
  // Integer division drops one or two leftover indices: 8 indices give 2 faces.
  const std::uint32_t face_count = static_cast<std::uint32_t>(indices.size() / 3);
  std::fprintf(f, " %d; // faces\n", static_cast<int>(face_count));
  x_face_list(f, indices, face_count);
  copy_lines(f, "normales.tmp");
  std::fprintf(f, " %d;\n", static_cast<int>(face_count));
  // MeshNormals carries a face list of its own. Each vertex has its normal under the same number,
  // so the list is the same one again.
  x_face_list(f, indices, face_count);
  // Closes the MeshNormals block whose opening line came out of normales.tmp; the brace after
  // uvcoords.tmp does the same for MeshTextureCoords.
  std::fprintf(f, "}\n");
  copy_lines(f, "uvcoords.tmp");
  std::fprintf(f, "}\n");
  std::fprintf(f, "MeshMaterialList {\n");
  // One material, then one entry per face, each naming material 0.
  std::fprintf(f, " %d;\n %d;\n", 1, static_cast<int>(face_count));
  for (std::uint32_t t = 0; t < face_count; ++t) std::fprintf(f, " 0%s\n", separator(t, face_count));
  std::fprintf(f, "Material {\n");
  std::fprintf(f, " %.1f;%.1f;%.1f;%.1f;;\n", 1.0, static_cast<double>(0.8f), static_cast<double>(0.4f), 0.0);
  std::fprintf(f, " 20.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n");
  copy_lines(f, "material.tmp");
  // Closes Material, MeshMaterialList and the Mesh that write_vertices opened.
  std::fprintf(f, "}\n}\n}\n");
}

void PovSceneWriterFprintf::write_prologue() {
  std::FILE* f = destination();
  std::fprintf(f, "// This file uses meters as units for non-parametric coordinates.\n");
  std::fprintf(f, "#version 3.6;\n");
  std::fprintf(f, "#include \"colors.inc\"\n#include \"functions.inc\"\n#include \"logo.inc\"\n");
  std::fprintf(f, "global_settings { assumed_gamma 2.0 }\n");
  std::fprintf(f, "camera {location <0,5,-10> direction y sky z up z right (4/3)*x look_at <0, 0, 0> angle 90 }\n");
  std::fprintf(f, "background {color rgb < 0.30, 0.30, 0.30 >}\nlight_source {<1000,3000,0> rgb <1.0, 0.8, 0.4>}\n");
}

// Declares the material under the current mesh number, ahead of the mesh that refers to it. If no
// picture can be opened, a plain grey texture takes the name, so the reference in write_indices
// still resolves.
void PovSceneWriterFprintf::write_texture(std::string_view name_view) {
  std::FILE* f = destination();
  std::string name(name_view);
  std::string path = "D:\\_\\2013\\vortan\\textures\\" + name + ".png";
  std::FILE* texture = std::fopen(path.c_str(), "rb");
  if (texture == nullptr) {
    std::fprintf(f,
                 "#declare Material_%05d = texture {\n   pigment { rgb 0.5 }\n   finish { phong 1 ambient 0.3 "
                 "diffuse 0.7 specular 1.0 }\n}\n",
                 pov_number());
    return;
  }
  std::fclose(texture);
  bool see_through = false;
  // Matches anywhere in the name and minds case: "glass_01" contains "glas" and counts as
  // see-through, "Glass_01" does not.
  for (const char* keyword : {"glas", "light", "trans", "water", "wallmark", "windows", "weapons", "glow"})
    if (name.find(keyword) != std::string::npos) see_through = true;
  if (see_through)
    std::fprintf(f,
                 "#declare Material_%05d = texture {\n   pigment { image_map { png "
                 "\"D:\\_\\2013\\vortan\\textures\\%s.png\" transmit all 1.0 filter all -1.0 once } }\n   finish "
                 "{ phong 1 ambient 1.0 diffuse 0 specular 0 }\n}\n",
                 pov_number(), name.c_str());
  else
    std::fprintf(f,
                 "#declare Material_%05d = texture {\n   pigment { image_map { png "
                 "\"D:\\_\\2013\\vortan\\textures\\%s.png\" once } }\n   finish { phong 1 ambient 0.5 diffuse 1 "
                 "specular 0 }\n}\n",
                 pov_number(), name.c_str());
}

// Leaves mesh2 open for write_indices. Positions and normals are both mirrored in z; changing the
// sign of only one would make the shading disagree with the shape.
void PovSceneWriterFprintf::write_vertices(const ogf::VertexBlock& block) {
  std::FILE* f = destination();
  const std::uint32_t count = block.vertex_count;
  std::fprintf(f, "// vertices : %d\n", static_cast<int>(count));
  std::fprintf(f, "#declare Mesh_%05d=\nmesh2{\n  vertex_vectors{\n", pov_number());
  if (block.layout == nullptr) return;
  std::fprintf(f, "   %d\n", static_cast<int>(count));
  for (std::uint32_t k = 0; k < count; ++k) {
    ogf::VertexView v = block.vertex(k);
    std::fprintf(f, "   <%f,%f,%f>,\n", v.position(0), v.position(1), -static_cast<double>(v.position(2)));
  }
  std::fprintf(f, "}\n  normal_vectors{\n");
  std::fprintf(f, "   %d\n", static_cast<int>(count));
  for (std::uint32_t k = 0; k < count; ++k) {
    ogf::VertexView v = block.vertex(k);
    std::fprintf(f, "   <%f,%f,%f>,\n", v.normal(0), v.normal(1), -static_cast<double>(v.normal(2)));
  }
  std::fprintf(f, "}\n  uv_vectors{\n");
  std::fprintf(f, "   %d\n", static_cast<int>(count));
  for (std::uint32_t k = 0; k < count; ++k) {
    ogf::VertexView v = block.vertex(k);
    // POV-Ray counts v from the bottom of an image, so the coordinate is flipped: 0.25 becomes
    // 0.75.
    std::fprintf(f, "   <%f,%f>,\n", v.u(), 1.0 - static_cast<double>(v.v()));
  }
  std::fprintf(f, "}\n");
}

void PovSceneWriterFprintf::write_indices(std::span<const std::uint16_t> indices) {
  std::FILE* f = destination();
  const std::uint32_t face_count = static_cast<std::uint32_t>(indices.size() / 3);
  std::fprintf(f, "// faces : %d\n", static_cast<int>(face_count));
  std::fprintf(f, "// indices : %d\n", static_cast<int>(indices.size()));
  std::fprintf(f, "  face_indices{\n");
  pov_index_block(f, indices, face_count);
  std::fprintf(f, "  }\n  normal_indices{\n");
  // Positions, normals and texture coordinates were written in the same vertex order, so one index
  // list serves all three blocks.
  pov_index_block(f, indices, face_count);
  std::fprintf(f, "  }\n  uv_indices{\n");
  pov_index_block(f, indices, face_count);
  std::fprintf(f, "  }\n");
  std::fprintf(f, "  uv_mapping\n  texture { Material_%05d }\n", pov_number());
  std::fprintf(f, "}\n");
  std::fprintf(f, "object {\n  Mesh_%05d\n  translate <0,0,0>\n  rotate <0,clock,0>\n}\n", pov_number());
  // Must stay last, since the names Material_ and Mesh_ use this number in all three calls. It
  // starts at 1 and is printed less one, so the first mesh is 00000. It is 16 bits wide, so names
  // repeat after 65536 meshes.
  ++mesh_number_;
}
