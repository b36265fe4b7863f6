#pragma once
// The motion files of a model, found and read: those the model references
// (chunk 0x13, else 0x18: NAME.omf, and for "FOLDER\*" every .omf of the
// folder, each looked for under the model's folder and the folders above
// it), then those the caller names (the command line's). Each file is read
// once, however often it is named, into the reader's motion records.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/finder.h"
#include "assets/notes.h"
#include "ogf/model.h"

namespace assets {

// One motion file as it was named, and what came of it: read, or a note
// of why not. A file named a second time is not listed again.
struct MotionFile {
  // As the console shows it: the file's own name for a reference, the
  // name as given for a file the caller named.
  std::string shown_name;
  // As the model or the caller named it: the reference (a path under
  // meshes, with backslashes, without .omf; for a reference to a whole
  // folder, "FOLDER\NAME" of each of its files), or the name as given.
  std::string named_as;
  bool named_by_caller = false;
  // Its motion parameters and motions (both there); none when it was not
  // found or could not be read, and `note` says so.
  std::optional<ogf::Model> motions;
  std::optional<Note> note;
};

// The motion files of `model`, in order: its references when `references`
// (looked for from `model_folder`), then `more`.
std::vector<MotionFile> find_motion_files(const ogf::Model& model, const Location& model_folder, bool references,
                                          const std::vector<Location>& more, Finder& finder);

}  // namespace assets
