#pragma once
// Every console text of the glTF export, printed after what conversion
// mode prints for the model itself, each beside the printf format whose
// bytes it produces.

#include <cstdint>
#include <string_view>

#include "common/buffered_writer.h"

namespace gltfwriter::gltf_text {

using Out = common::BufferedWriter;

inline void put_line(Out& out, std::string_view head, std::string_view name, std::string_view tail) {
  out.put(head);
  out.put(name);
  out.put(tail);
}

// Every line begins so; the game folder conversion keeps each line but
// those of animations written as a warning of the model's.
inline constexpr std::string_view LINE_PREFIX = "glTF: ";
inline constexpr std::string_view ANIMATION_LINE_PREFIX = "glTF: animation '";

// "glTF: animation '%s', %u frames, from %s\n" ("1 frame" for one): one
// per animation written; the source is "the model", the name of a motion
// file the model names, or the path of one named on the command line.
inline constexpr std::string_view FROM_THE_MODEL = "the model";
inline void animation_written(Out& out, std::string_view name, std::uint32_t frames, std::string_view source) {
  out.put(ANIMATION_LINE_PREFIX);
  out.put(name);
  out.put("', ");
  out.put_uint(frames);
  out.put(frames == 1 ? " frame, from " : " frames, from ");
  out.put(source);
  out.put("\n");
}
// "glTF: motion '%s' of %s has no frames; skipped\n"
inline void motion_without_frames(Out& out, std::string_view name, std::string_view source) {
  out.put("glTF: motion '");
  out.put(name);
  out.put("' of ");
  out.put(source);
  out.put(" has no frames; skipped\n");
}
// "glTF: motion file %s not found\n": a reference of the model (as it is
// written there) or a file named on the command line.
inline void motion_file_not_found(Out& out, std::string_view name) {
  put_line(out, "glTF: motion file ", name, " not found\n");
}
// "glTF: motion file %s cannot be read\n": an I/O error, or a file that
// holds no motions.
inline void motion_file_unreadable(Out& out, std::string_view path) {
  put_line(out, "glTF: motion file ", path, " cannot be read\n");
}
// "glTF: motion file %s moves no bone of the model; skipped\n"
inline void motion_file_unmatched(Out& out, std::string_view path) {
  put_line(out, "glTF: motion file ", path, " moves no bone of the model; skipped\n");
}
// "glTF: texture %s embedded\n" (.glb), "glTF: texture %s written as %s\n" (.gltf)
inline void texture_embedded(Out& out, std::string_view name) { put_line(out, "glTF: texture ", name, " embedded\n"); }
inline void texture_written(Out& out, std::string_view name, std::string_view file) {
  out.put("glTF: texture ");
  out.put(name);
  out.put(" written as ");
  out.put(file);
  out.put("\n");
}
// "glTF: texture %s not found\n": no textures/NAME.dds under the model's
// folder or any folder above it.
inline void texture_not_found(Out& out, std::string_view name) {
  put_line(out, "glTF: texture ", name, " not found\n");
}
// "glTF: texture %s cannot be read; the material has no image\n"
inline void texture_unreadable(Out& out, std::string_view name) {
  put_line(out, "glTF: texture ", name, " cannot be read; the material has no image\n");
}
// "glTF: texture %s found, but this build cannot embed images; the material has no image\n"
inline void texture_not_embeddable(Out& out, std::string_view name) {
  put_line(out, "glTF: texture ", name, " found, but this build cannot embed images; the material has no image\n");
}
// The bump pair of a texture, found through the texture descriptions.
// "glTF: bump %s of texture %s not found; the material keeps its base colour only\n"
inline void bump_not_found(Out& out, std::string_view bump, std::string_view texture) {
  out.put("glTF: bump ");
  out.put(bump);
  put_line(out, " of texture ", texture, " not found; the material keeps its base colour only\n");
}
// "glTF: %s: %s; the texture it describes has no normal map\n"
inline void description_damaged(Out& out, std::string_view path, std::string_view reason) {
  out.put("glTF: ");
  out.put(path);
  put_line(out, ": ", reason, "; the texture it describes has no normal map\n");
}
// "glTF: bump %s cannot be read; the material keeps its base colour only\n"
inline void bump_unreadable(Out& out, std::string_view bump) {
  put_line(out, "glTF: bump ", bump, " cannot be read; the material keeps its base colour only\n");
}
// "glTF: bump %s has no %s#; its normal map is decoded without the correction\n"
inline void bump_without_correction(Out& out, std::string_view bump) {
  out.put("glTF: bump ");
  out.put(bump);
  out.put(" has no ");
  put_line(out, "", bump, "#; its normal map is decoded without the correction\n");
}
// The names of a pair's images, after the bump's name.
inline constexpr std::string_view NORMAL_MAP_SUFFIX = " (normal map)";
inline constexpr std::string_view GLOSS_SUFFIX = " (gloss)";

// "glTF: the model has bones but no IK data for them; written without its skeleton\n"
// "glTF: %s was replaced before the failure\n": the files of a .gltf are
// put in place one by one; where one could not be, those already replaced
// are named.
inline void replaced_before_failure(Out& out, std::string_view path) {
  put_line(out, "glTF: ", path, " was replaced before the failure\n");
}

inline constexpr std::string_view NO_IK_DATA =
    "glTF: the model has bones but no IK data for them; written without its skeleton\n";
// "glTF: mesh %u: %u triangles name vertices it does not have; left out\n"
// "glTF: mesh %u: %u vertices name bones the model does not have; they follow the bones they name that it has, or bone 0\n"
// "glTF: mesh %u: %u numbers are not finite; written as 0\n"
inline void mesh_damage(Out& out, std::uint32_t mesh, std::uint64_t count, std::string_view what) {
  out.put("glTF: mesh ");
  out.put_uint(mesh);
  out.put(": ");
  out.put_uint(count);
  out.put(what);
}
inline constexpr std::string_view TRIANGLES_OUT_OF_RANGE = " triangles name vertices it does not have; left out\n";
inline constexpr std::string_view BONES_OUT_OF_RANGE =
    " vertices name bones the model does not have; they follow the bones they name that it has, or bone 0\n";
inline constexpr std::string_view NOT_FINITE = " numbers are not finite; written as 0\n";
// "glTF: mesh %u: %u tangents are zero, not finite or along the normal; made from the texture coordinates\n"
inline constexpr std::string_view TANGENTS_REPLACED =
    " tangents are zero, not finite or along the normal; made from the texture coordinates\n";

}  // namespace gltfwriter::gltf_text
