#pragma once
// The glTF export's questions (gltfwriter/asset_finder.h) answered from the
// listing of the game folder, with the answers the probing of folders
// gives, except that nothing above the game folder is searched. Every
// question asked is kept with its answer, found or not (Lookups): the
// record of what an output was made from, so that a later run knows when
// an answer would differ.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bumpmap/texture_descriptions.h"
#include "gamedata/game_index.h"
#include "gltfwriter/asset_finder.h"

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

class IndexFinder final : public gltfwriter::AssetFinder {
 public:
  IndexFinder(const GameIndex& index, SharedDescriptions& descriptions, Lookups& lookups)
      : index_(index), descriptions_(descriptions), lookups_(lookups) {}

  std::optional<std::filesystem::path> find_file(const std::filesystem::path& start,
                                                 std::string_view relative) override;
  std::optional<std::filesystem::path> find_folder(const std::filesystem::path& start,
                                                   std::string_view relative) override;
  std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                          std::string_view extension) override;
  bumpmap::BumpLookup find_bump(const std::filesystem::path& textures_folder, std::string_view texture_name) override;

  // A path below the game folder given to or by the export, relative to it.
  std::string relative_of(const std::filesystem::path& path) const;

 private:
  std::optional<std::filesystem::path> find_nearest(const std::filesystem::path& start, std::string_view relative,
                                                    Lookup::Rule rule);

  const GameIndex& index_;
  SharedDescriptions& descriptions_;
  Lookups& lookups_;
};

}  // namespace gamedata
