#pragma once
// Every text the .x writer puts into a .x file or its temporary files, in
// the order the writer uses them. Numbers go between the pieces; the
// comment beside each piece shows the whole printf-style line it belongs to.

#include <string_view>

namespace xwriter {

namespace x_texts {

inline constexpr std::string_view PROLOGUE =
    "xof 0303txt 0032\n"
    "// This file uses meters as units for non-parametric coordinates.\n";

// Kept as designed: every texture is looked for under this fixed template,
// "R:\STK\SDK_STK1\level_editor\gamedata\textures\%s.dds", with the name inserted
// as it is; on Linux the template is a relative file name with backslashes
// in it, in the working directory.
inline constexpr std::string_view TEXTURE_PATH_HEAD = "R:\\STK\\SDK_STK1\\level_editor\\gamedata\\textures\\";
inline constexpr std::string_view TEXTURE_PATH_TAIL = ".dds";

// "TextureFilename {\n \"%s\";\n}\n" with the whole texture path.
inline constexpr std::string_view TEXTURE_BLOCK_HEAD = "TextureFilename {\n \"";
inline constexpr std::string_view TEXTURE_BLOCK_TAIL = "\";\n}\n";
inline constexpr std::string_view DEFAULT_TEXTURE_BLOCK = "TextureFilename {\n \"default.dds\";\n}\n";

inline constexpr std::string_view VERTEX_COMMENT = "// vertices : ";  // "// vertices : %d\n"
inline constexpr std::string_view MESH_HEAD = "Mesh {\n ";           // "Mesh {\n %d;\n"
inline constexpr std::string_view NORMALS_HEAD = "MeshNormals {\n ";  // "MeshNormals {\n %d;\n"
inline constexpr std::string_view UV_HEAD = "MeshTextureCoords {\n ";  // "MeshTextureCoords {\n %d;\n"
inline constexpr std::string_view COUNT_TAIL = ";\n";

// " %d; // faces\n" with the face count.
inline constexpr std::string_view FACE_COUNT_TAIL = "; // faces\n";
// " 3;%d,%d,%d;%s\n" per triangle.
inline constexpr std::string_view FACE_HEAD = " 3;";

inline constexpr char SEPARATOR_MORE = ',';
inline constexpr char SEPARATOR_LAST = ';';

inline constexpr std::string_view CLOSE_BRACE = "}\n";
// "MeshMaterialList {\n" then " %d;\n %d;\n" with one material and the face count.
inline constexpr std::string_view MATERIAL_LIST_HEAD = "MeshMaterialList {\n 1;\n ";
// " 0%s\n" per face: every face uses material 0.
inline constexpr std::string_view MATERIAL_INDEX = " 0";
// " %.1f;%.1f;%.1f;%.1f;;\n" of the floats 1.0, 0.8, 0.4, 0.0 widened to
// double, then specular power and the specular and emissive colours.
// Kept as designed: the face colour's alpha is 0.0.
inline constexpr std::string_view MATERIAL_HEAD =
    "Material {\n"
    " 1.0;0.8;0.4;0.0;;\n"
    " 20.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n";
inline constexpr std::string_view MESH_END = "}\n}\n}\n";

// Kept as designed: the temporary files' names, "normales" spelled so; they
// live in the working directory and are never deleted.
inline constexpr const char* MATERIAL_TMP = "material.tmp";
inline constexpr const char* NORMALS_TMP = "normales.tmp";
inline constexpr const char* UVCOORDS_TMP = "uvcoords.tmp";

}  // namespace x_texts

}  // namespace xwriter
