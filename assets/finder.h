#pragma once
// The seam between the names a model holds and where its files are. A
// finder answers two kinds of question: where the file (or folder) of a
// name is, looked for as the engine's folders are searched, and what the
// bytes of a file it found are. It never hands out a path to open: what it
// answers names a file by a Location, which only the finder itself reads,
// so that any store of files can serve a model, its motion files and its
// textures: the folders on disk (FolderProbe, folder_probe.h), the listing
// of a game folder (gamedata/index_finder.h), a game's archives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bumpmap/texture_descriptions.h"
#include "common/file_open.h"

namespace assets {

// A file or folder as a finder names it.
struct Location {
  // Where the finder has it, in its own terms: a path on disk for the
  // folder probe, a path below the game folder for its listing
  // ("meshes/a/b.omf"). Only the finder that made it looks inside.
  std::string path;
  // Its name in messages: the path on disk, for the finders on disk.
  std::string shown;
  // Its own name, the last component as stored ("walk.omf").
  std::string name;
  // The same file, the same identity (on disk, two names of one file
  // through links are one): a file is read once by it, and the image
  // cache keeps what it decoded under it.
  std::string identity;
  // A file's size and modification time (nanoseconds since the epoch of
  // the file system's clock), where the finder knows them from a listing;
  // 0 where it does not.
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const Location&) const = default;
};

// What reads the files a finder found.
class Reader {
 public:
  virtual ~Reader() = default;
  // The whole file, or why there is none: one that could not be opened
  // (not there, or not to be opened) told from one that gave no bytes.
  virtual common::FileContents read(const Location& file) = 0;
};

// A texture's bump pair, as the texture descriptions of the textures/
// folder in which the texture was found name it (bumpmap::BumpLookup),
// with its files as the finder names them.
struct BumpPair {
  bumpmap::BumpStatus status = bumpmap::BumpStatus::NO_BUMP;
  std::string bump_name;                 // BUMP as the description writes it
  std::optional<Location> described_by;  // the .thm or textures.ltx that named it (or the damaged .thm)
  std::optional<Location> bump;          // BUMP.dds, when FOUND or FOUND_WITHOUT_CORRECTION
  std::optional<Location> correction;    // BUMP#.dds, when FOUND
  bumpmap::ThmError thm_error = bumpmap::ThmError::NONE;  // for DESCRIPTION_DAMAGED
};

class Finder : public Reader {
 public:
  // The file `relative` (backslashes or slashes, any case) under the
  // folder `start` or the nearest folder above it that holds it.
  virtual std::optional<Location> find_file(const Location& start, std::string_view relative) = 0;
  // The same for a folder.
  virtual std::optional<Location> find_folder(const Location& start, std::string_view relative) = 0;
  // The regular files of `folder` whose names end in `extension` (any
  // case), in the order of their names.
  virtual std::vector<Location> files_with_extension(const Location& folder, std::string_view extension) = 0;
  // The folder that holds a file or folder that this finder found.
  virtual Location folder_of(const Location& found) = 0;
  // The bump pair of a texture (named as a model names it), as the
  // texture descriptions of `textures_folder` name it.
  virtual BumpPair find_bump(const Location& textures_folder, std::string_view texture_name) = 0;
};

// A lookup's answer with its files as a finder names them: `below` gives
// the Location of a file that the lookup names below its folder.
template <typename Below>
BumpPair bump_pair_of(const bumpmap::BumpLookup& lookup, const Below& below) {
  BumpPair pair;
  pair.status = lookup.status;
  pair.bump_name = lookup.bump_name;
  pair.thm_error = lookup.thm_error;
  if (!lookup.described_by.empty()) pair.described_by = below(lookup.described_by);
  if (!lookup.bump_file.empty()) pair.bump = below(lookup.bump_file);
  if (!lookup.correction_file.empty()) pair.correction = below(lookup.correction_file);
  return pair;
}

}  // namespace assets
