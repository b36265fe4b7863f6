#pragma once
// The finder of the game folder conversion (assets/finder.h): the export's
// questions answered from the listing of the game folder, with the answers
// the model tools' probing of folders gives, except that nothing above the
// game folder is searched. A Location's path is the file's path below the
// game folder ("meshes/a/b.omf"), which is also its identity: the listing
// names every file once. Reading is reading that file in the game folder,
// or in the store the listing is read from (a mounted game's archives and
// loose files, mounted_game.h): over such a listing, this is the finder
// over the mount.
// Every question asked is kept with its answer, found or not (Lookups): the
// record of what an output was made from, so that a later run knows when
// an answer would differ.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "assets/finder.h"
#include "bumpmap/texture_descriptions.h"
#include "gamedata/game_index.h"

namespace gamedata {

// One question and its answer ("" for none).
struct Lookup {
  enum class Rule : std::uint8_t {
    NEAREST_FILE,    // `name` under `folder` or the nearest folder above it that holds it, each folder as the
                     // probing of folders chooses among names in other cases (GameIndex::resolve_nearest)
    NEAREST_FOLDER,  // the same for a folder
    FIRST_FILE,      // `name` under `folder`, the first in path order (GameIndex::resolve_first)
    EXACT_FILE,      // `folder`/`name` spelled exactly
    LISTING,         // the files of `folder` ending in `name`: the answer is their paths, one a line
  };
  Rule rule = Rule::NEAREST_FILE;
  std::string folder;
  std::string name;
  std::string answer;
  bool operator==(const Lookup&) const = default;
};

// The answer the index gives now.
std::string answer_now(const GameIndex& index, const Lookup& lookup);

// What a conversion looked up and read, each once.
struct Lookups {
  std::vector<Lookup> asked;
  std::vector<std::string> read;  // the files read, relative to the game folder
  void add_read(std::string path);
  void add_asked(Lookup lookup);
};

// The files of the game folder as its listing names them, read there (or
// from its store):
// what the jobs of a run share (a model's own file, the images' sources).
class GameFolderReader final : public assets::Reader {
 public:
  explicit GameFolderReader(const GameIndex& index) : index_(index) {}
  // The file or folder at a path below the game folder, with the facts of
  // the listing.
  assets::Location location(std::string_view relative) const;
  common::FileContents read(const assets::Location& file) override;

 private:
  const GameIndex& index_;
};

// The texture descriptions of each textures/ folder, made once from the
// listing and shared by every conversion of the run.
class SharedDescriptions {
 public:
  explicit SharedDescriptions(const GameIndex& index) : index_(index) {}
  const bumpmap::TextureDescriptions& of(const std::string& textures_folder);

 private:
  const GameIndex& index_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<bumpmap::TextureDescriptions>> made_;
};

class IndexFinder final : public assets::Finder {
 public:
  IndexFinder(const GameIndex& index, SharedDescriptions& descriptions, Lookups& lookups)
      : index_(index), files_(index), descriptions_(descriptions), lookups_(lookups) {}

  // The file or folder at a path below the game folder (a model, the
  // folder to look from).
  assets::Location location(std::string_view relative) const { return files_.location(relative); }

  std::optional<assets::Location> find_file(const assets::Location& start, std::string_view relative) override;
  std::optional<assets::Location> find_folder(const assets::Location& start, std::string_view relative) override;
  std::vector<assets::Location> files_with_extension(const assets::Location& folder,
                                                     std::string_view extension) override;
  assets::Location folder_of(const assets::Location& found) override;
  assets::BumpPair find_bump(const assets::Location& textures_folder, std::string_view texture_name) override;
  common::FileContents read(const assets::Location& file) override { return files_.read(file); }

 private:
  std::optional<assets::Location> find_nearest(const assets::Location& start, std::string_view relative,
                                               Lookup::Rule rule);

  const GameIndex& index_;
  GameFolderReader files_;
  SharedDescriptions& descriptions_;
  Lookups& lookups_;
};

}  // namespace gamedata
