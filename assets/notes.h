#pragma once
// What finding a model's files has to say, as values: a kind and its
// fields. Nothing here prints; the model tools print each as a console
// line of their export (gltfwriter/gltf_texts.h), and the game folder
// conversion keeps it as a warning of the model's.

#include <cstdint>
#include <string>
#include <utility>

#include "bumpmap/texture_descriptions.h"

namespace assets {

struct Note {
  enum class Kind : std::uint8_t {
    MOTION_FILE_NOT_FOUND,    // `name`: a reference as the model writes it, or a file given that is not there
    MOTION_FILE_UNREADABLE,   // `name`: the file as shown; a read failed, or it holds no motions or parameters
    TEXTURE_NOT_FOUND,        // `name`: no textures/NAME.dds under the model's folder or a folder above it
    TEXTURE_UNREADABLE,       // `name`: found, but it cannot be read or decoded: the material has no image
    BUMP_NOT_FOUND,           // `name` (the bump) of `texture`: named by a description, BUMP.dds is not there
    DESCRIPTION_DAMAGED,      // `name` (the .thm, as shown): cannot be read, why in `thm_error`
    BUMP_UNREADABLE,          // `name` (the bump): the pair cannot be read or decoded
    BUMP_WITHOUT_CORRECTION,  // `name` (the bump): it has no BUMP#.dds; the normal map is the _bump's alone
  };
  Kind kind = Kind::TEXTURE_NOT_FOUND;
  std::string name;
  std::string texture;
  bumpmap::ThmError thm_error = bumpmap::ThmError::NONE;
  bool operator==(const Note&) const = default;

  static Note of(Kind kind, std::string name) {
    Note note;
    note.kind = kind;
    note.name = std::move(name);
    return note;
  }
};

}  // namespace assets
