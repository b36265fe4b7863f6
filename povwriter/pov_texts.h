#pragma once
// Every text the POV-Ray writer puts into a scene, in the order the writer
// uses them. Numbers go between the pieces; the comment beside each piece
// shows the whole printf-style line it belongs to.

#include <array>
#include <string_view>

namespace povwriter {

namespace pov_texts {

inline constexpr std::string_view PROLOGUE =
    "// This file uses meters as units for non-parametric coordinates.\n"
    "#version 3.6;\n"
    "#include \"colors.inc\"\n#include \"functions.inc\"\n#include \"logo.inc\"\n"
    "global_settings { assumed_gamma 2.0 }\n"
    "camera {location <0,5,-10> direction y sky z up z right (4/3)*x look_at <0, 0, 0> angle 90 }\n"
    "background {color rgb < 0.30, 0.30, 0.30 >}\n"
    "light_source {<1000,3000,0> rgb <1.0, 0.8, 0.4>}\n";

// Kept as designed: every texture is looked for under this fixed template,
// "D:\_\2013\vortan\textures\%s.png", with the name inserted as it is; on
// Linux the template is a relative file name with backslashes in it, in the
// working directory. The image-map materials below carry the same text.
inline constexpr std::string_view TEXTURE_PATH_HEAD = "D:\\_\\2013\\vortan\\textures\\";
inline constexpr std::string_view TEXTURE_PATH_TAIL = ".png";

// A texture whose name holds one of these lets the background show through
// its black parts.
// Kept as designed: a keyword matches anywhere in the name ("lights_pole",
// "transp"), case-sensitively, and only for a texture file that exists.
inline constexpr std::array<std::string_view, 8> SEE_THROUGH_KEYWORDS = {
    "glas", "light", "trans", "water", "wallmark", "windows", "weapons", "glow"};

// "#declare Material_%05d = texture {\n..." : the material number goes
// between MATERIAL_HEAD and the rest.
inline constexpr std::string_view MATERIAL_HEAD = "#declare Material_";
inline constexpr std::string_view PLAIN_MATERIAL_TAIL =
    " = texture {\n"
    "   pigment { rgb 0.5 }\n"
    "   finish { phong 1 ambient 0.3 diffuse 0.7 specular 1.0 }\n"
    "}\n";
// The two image-map materials: the texture name goes between the middle
// and the tail.
inline constexpr std::string_view SEE_THROUGH_MATERIAL_MIDDLE =
    " = texture {\n"
    "   pigment { image_map { png \"D:\\_\\2013\\vortan\\textures\\";
inline constexpr std::string_view SEE_THROUGH_MATERIAL_TAIL =
    ".png\" transmit all 1.0 filter all -1.0 once } }\n"
    "   finish { phong 1 ambient 1.0 diffuse 0 specular 0 }\n"
    "}\n";
inline constexpr std::string_view TEXTURED_MATERIAL_MIDDLE = SEE_THROUGH_MATERIAL_MIDDLE;
inline constexpr std::string_view TEXTURED_MATERIAL_TAIL =
    ".png\" once } }\n"
    "   finish { phong 1 ambient 0.5 diffuse 1 specular 0 }\n"
    "}\n";

inline constexpr std::string_view VERTEX_COMMENT = "// vertices : ";  // "// vertices : %d\n"
// "#declare Mesh_%05d=\nmesh2{\n  vertex_vectors{\n"
inline constexpr std::string_view MESH_HEAD = "#declare Mesh_";
inline constexpr std::string_view MESH_HEAD_TAIL = "=\nmesh2{\n  vertex_vectors{\n";
inline constexpr std::string_view COUNT_HEAD = "   ";  // "   %d\n"
inline constexpr std::string_view VECTOR_HEAD = "   <";  // "   <%f,%f,%f>,\n", "   <%f,%f>,\n"
inline constexpr std::string_view VECTOR_TAIL = ">,\n";
inline constexpr std::string_view NORMAL_VECTORS_HEAD = "}\n  normal_vectors{\n";
inline constexpr std::string_view UV_VECTORS_HEAD = "}\n  uv_vectors{\n";
inline constexpr std::string_view VECTORS_END = "}\n";

inline constexpr std::string_view FACE_COMMENT = "// faces : ";      // "// faces : %d\n"
inline constexpr std::string_view INDEX_COMMENT = "// indices : ";   // "// indices : %d\n"
inline constexpr std::string_view FACE_INDICES_HEAD = "  face_indices{\n";
inline constexpr std::string_view NORMAL_INDICES_HEAD = "  }\n  normal_indices{\n";
inline constexpr std::string_view UV_INDICES_HEAD = "  }\n  uv_indices{\n";
inline constexpr std::string_view INDICES_END = "  }\n";
// "  uv_mapping\n  texture { Material_%05d }\n" then "}\n"
inline constexpr std::string_view UV_MAPPING_HEAD = "  uv_mapping\n  texture { Material_";
inline constexpr std::string_view UV_MAPPING_TAIL = " }\n}\n";
// "object {\n  Mesh_%05d\n  translate <0,0,0>\n  rotate <0,clock,0>\n}\n"
inline constexpr std::string_view OBJECT_HEAD = "object {\n  Mesh_";
inline constexpr std::string_view OBJECT_TAIL = "\n  translate <0,0,0>\n  rotate <0,clock,0>\n}\n";

}  // namespace pov_texts

}  // namespace povwriter
