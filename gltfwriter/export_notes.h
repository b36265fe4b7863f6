#pragma once
// What the glTF export has to say of a model, as values, in the order it
// says them: what finding the model's files said (assets::Note), and what
// building the scene says (SceneNote). Nothing here prints: the model tools
// print each as a console line (gltf_texts.h), and the game folder
// conversion keeps all but the animations written as warnings.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/notes.h"

namespace gltfwriter {

struct SceneNote {
  enum class Kind : std::uint8_t {
    ANIMATION_WRITTEN,       // `name` (the motion), `frames`, `source`: "the model", or a motion file as shown
    MOTION_WITHOUT_FRAMES,   // `name` (the motion) of `source`: skipped
    MOTION_FILE_UNMATCHED,   // `source` (a motion file as shown) moves no bone of the model: skipped
    NO_IK_DATA,              // the model has bones but no IK data for them: written without its skeleton
    TRIANGLES_OUT_OF_RANGE,  // in mesh `mesh`, `count` triangles name vertices it does not have: left out
    BONES_OUT_OF_RANGE,      // in mesh `mesh`, `count` vertices name bones the model does not have
    NOT_FINITE,              // in mesh `mesh`, `count` numbers are not finite: written as 0
    TANGENTS_REPLACED,       // in mesh `mesh`, `count` tangents made from the texture coordinates
  };
  Kind kind = Kind::ANIMATION_WRITTEN;
  std::string name;
  std::string source;
  std::uint32_t frames = 0;
  std::uint32_t mesh = 0;
  std::uint64_t count = 0;
  bool operator==(const SceneNote&) const = default;

  static SceneNote animation_written(std::string motion, std::uint32_t frames, std::string source) {
    SceneNote note;
    note.name = std::move(motion);
    note.frames = frames;
    note.source = std::move(source);
    return note;
  }
  static SceneNote of_motion(Kind kind, std::string motion, std::string source) {
    SceneNote note;
    note.kind = kind;
    note.name = std::move(motion);
    note.source = std::move(source);
    return note;
  }
  static SceneNote of_mesh(Kind kind, std::uint32_t mesh, std::uint64_t count) {
    SceneNote note;
    note.kind = kind;
    note.mesh = mesh;
    note.count = count;
    return note;
  }
  static SceneNote of(Kind kind) {
    SceneNote note;
    note.kind = kind;
    return note;
  }
};

using ExportNote = std::variant<assets::Note, SceneNote>;
using ExportNotes = std::vector<ExportNote>;

}  // namespace gltfwriter
