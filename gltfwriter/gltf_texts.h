#pragma once
// Every console text of the glTF export, printed after what conversion
// mode prints for the model itself, each beside the printf format whose
// bytes it produces. What the export says of a model is a value
// (export_notes.h) until it is printed here.

#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/notes.h"
#include "bumpmap/texture_descriptions.h"
#include "common/buffered_writer.h"
#include "gltfwriter/export_notes.h"

namespace gltfwriter::gltf_text {

using Out = common::BufferedWriter;

// Every line begins so.
inline constexpr std::string_view LINE_PREFIX = "glTF: ";

// The text of a note without the "glTF: " before it and the line break
// after it: the game folder conversion keeps this part as a warning.
//   MOTION_FILE_NOT_FOUND:   "motion file %s not found" (a reference of the model, as it is written there, or a
//                            file named on the command line)
//   MOTION_FILE_UNREADABLE:  "motion file %s cannot be read" (an I/O error, or a file that holds no motions)
//   TEXTURE_NOT_FOUND:       "texture %s not found" (no textures/NAME.dds under the model's folder or above it)
//   TEXTURE_UNREADABLE:      "texture %s cannot be read; the material has no image"
//   BUMP_NOT_FOUND:          "bump %s of texture %s not found; the material keeps its base colour only"
//   DESCRIPTION_DAMAGED:     "%s: %s; the texture it describes has no normal map"
//   BUMP_UNREADABLE:         "bump %s cannot be read; the material keeps its base colour only"
//   BUMP_WITHOUT_CORRECTION: "bump %s has no %s#; its normal map is decoded without the correction"
inline void note_text(Out& out, const assets::Note& note) {
  using Kind = assets::Note::Kind;
  switch (note.kind) {
    case Kind::MOTION_FILE_NOT_FOUND:
      out.put("motion file ");
      out.put(note.name);
      out.put(" not found");
      return;
    case Kind::MOTION_FILE_UNREADABLE:
      out.put("motion file ");
      out.put(note.name);
      out.put(" cannot be read");
      return;
    case Kind::TEXTURE_NOT_FOUND:
      out.put("texture ");
      out.put(note.name);
      out.put(" not found");
      return;
    case Kind::TEXTURE_UNREADABLE:
      out.put("texture ");
      out.put(note.name);
      out.put(" cannot be read; the material has no image");
      return;
    case Kind::BUMP_NOT_FOUND:
      out.put("bump ");
      out.put(note.name);
      out.put(" of texture ");
      out.put(note.texture);
      out.put(" not found; the material keeps its base colour only");
      return;
    case Kind::DESCRIPTION_DAMAGED:
      out.put(note.name);
      out.put(": ");
      out.put(bumpmap::thm_error_text(note.thm_error));
      out.put("; the texture it describes has no normal map");
      return;
    case Kind::BUMP_UNREADABLE:
      out.put("bump ");
      out.put(note.name);
      out.put(" cannot be read; the material keeps its base colour only");
      return;
    case Kind::BUMP_WITHOUT_CORRECTION:
      out.put("bump ");
      out.put(note.name);
      out.put(" has no ");
      out.put(note.name);
      out.put("#; its normal map is decoded without the correction");
      return;
  }
}

// The source of an animation of the model's own motions.
inline constexpr std::string_view FROM_THE_MODEL = "the model";

//   ANIMATION_WRITTEN:      "animation '%s', %u frames, from %s" ("1 frame" for one); the source is "the model",
//                           the name of a motion file the model names, or the path of one named on the command line
//   MOTION_WITHOUT_FRAMES:  "motion '%s' of %s has no frames; skipped"
//   MOTION_FILE_UNMATCHED:  "motion file %s moves no bone of the model; skipped"
//   NO_IK_DATA:             "the model has bones but no IK data for them; written without its skeleton"
//   TRIANGLES_OUT_OF_RANGE: "mesh %u: %u triangles name vertices it does not have; left out"
//   BONES_OUT_OF_RANGE:     "mesh %u: %u vertices name bones the model does not have; they follow the bones they
//                           name that it has, or bone 0"
//   NOT_FINITE:             "mesh %u: %u numbers are not finite; written as 0"
//   TANGENTS_REPLACED:      "mesh %u: %u tangents are zero, not finite or along the normal; made from the texture
//                           coordinates"
inline void note_text(Out& out, const SceneNote& note) {
  using Kind = SceneNote::Kind;
  switch (note.kind) {
    case Kind::ANIMATION_WRITTEN:
      out.put("animation '");
      out.put(note.name);
      out.put("', ");
      out.put_uint(note.frames);
      out.put(note.frames == 1 ? " frame, from " : " frames, from ");
      out.put(note.source);
      return;
    case Kind::MOTION_WITHOUT_FRAMES:
      out.put("motion '");
      out.put(note.name);
      out.put("' of ");
      out.put(note.source);
      out.put(" has no frames; skipped");
      return;
    case Kind::MOTION_FILE_UNMATCHED:
      out.put("motion file ");
      out.put(note.source);
      out.put(" moves no bone of the model; skipped");
      return;
    case Kind::NO_IK_DATA: out.put("the model has bones but no IK data for them; written without its skeleton"); return;
    case Kind::TRIANGLES_OUT_OF_RANGE:
    case Kind::BONES_OUT_OF_RANGE:
    case Kind::NOT_FINITE:
    case Kind::TANGENTS_REPLACED: break;
  }
  out.put("mesh ");
  out.put_uint(note.mesh);
  out.put(": ");
  out.put_uint(note.count);
  switch (note.kind) {
    case Kind::TRIANGLES_OUT_OF_RANGE: out.put(" triangles name vertices it does not have; left out"); return;
    case Kind::BONES_OUT_OF_RANGE:
      out.put(" vertices name bones the model does not have; they follow the bones they name that it has, or bone 0");
      return;
    case Kind::NOT_FINITE: out.put(" numbers are not finite; written as 0"); return;
    case Kind::TANGENTS_REPLACED:
      out.put(" tangents are zero, not finite or along the normal; made from the texture coordinates");
      return;
    default: return;
  }
}

inline void note_text(Out& out, const ExportNote& note) {
  std::visit([&](const auto& each) { note_text(out, each); }, note);
}

// "glTF: %s\n": a note as the console shows it.
inline void note_line(Out& out, const ExportNote& note) {
  out.put(LINE_PREFIX);
  note_text(out, note);
  out.put("\n");
}

// What is said of every animation written, not of anything wrong.
inline bool tells_of_animation_written(const ExportNote& note) {
  const SceneNote* scene = std::get_if<SceneNote>(&note);
  return scene != nullptr && scene->kind == SceneNote::Kind::ANIMATION_WRITTEN;
}

// After the files are in place:
// "glTF: texture %s embedded\n" (.glb), "glTF: texture %s written as %s\n" (.gltf)
inline void texture_embedded(Out& out, std::string_view name) {
  out.put("glTF: texture ");
  out.put(name);
  out.put(" embedded\n");
}
inline void texture_written(Out& out, std::string_view name, std::string_view file) {
  out.put("glTF: texture ");
  out.put(name);
  out.put(" written as ");
  out.put(file);
  out.put("\n");
}
// The names of a pair's images, after the bump's name.
inline constexpr std::string_view NORMAL_MAP_SUFFIX = " (normal map)";
inline constexpr std::string_view GLOSS_SUFFIX = " (gloss)";

// "glTF: %s was replaced before the failure\n": the files of a .gltf are
// put in place one by one; where one could not be, those already replaced
// are named.
inline void replaced_before_failure(Out& out, std::string_view path) {
  out.put("glTF: ");
  out.put(path);
  out.put(" was replaced before the failure\n");
}

}  // namespace gltfwriter::gltf_text
