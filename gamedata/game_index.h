#pragma once
// A folder tree listed once: every file and folder below the root with its
// path relative to the root ("meshes/dynamics/wpn_ak74.ogf", "/" between
// components, each as on disk), its kind and, for a file, its size and
// modification time. Lookups without regard to case (ASCII letters) then
// cost no probing of folders, and the facts of every file are at hand for
// the record of what each output was made from.
//
// Symbolic links are followed; a folder reached a second time (a loop of
// links, or two links to one folder) is listed the first time only, and a
// folder left out (the conversion's own OUT inside GAMEDATA) not at all.
// Entries come in the order of their paths (bytes compared), so whatever
// uses the listing sees the same order on every run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/file_open.h"

namespace gamedata {

enum class EntryKind : std::uint8_t {
  FILE,
  FOLDER,
  DANGLING_LINK,  // a symbolic link that names nothing (or a loop of links to files)
  OTHER,          // a pipe, a device, a socket
};

// Where the bytes of a file of a mounted game's archive are: its volume
// and its entry there.
struct ArchivedFacts {
  std::string volume;  // the volume's path below the game's root ('/'), or as the game names it
  std::uint64_t volume_size = 0;
  std::uint64_t volume_device = 0, volume_node = 0;  // the volume's identity (archive::VolumeFile::Identity)
  std::uint32_t offset = 0;
  std::uint32_t stored = 0;                           // the bytes it takes in the volume
  std::optional<std::uint32_t> crc = std::nullopt;   // none in the layouts that have none (H2, H1)
  bool operator==(const ArchivedFacts&) const = default;
};

// What decides whether a file changed: a file's size and modification
// time; for an archived file its size and its volume's time, and where it
// is (archived).
struct FileFacts {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since the epoch of the file system's clock
  std::optional<ArchivedFacts> archived = std::nullopt;
  bool operator==(const FileFacts&) const = default;
};

// Whether the file now is the one recorded. A file on disk: the same size
// and time. An archived file: the same sizes and CRC in its entry, wherever
// its volume put it (every reading checks the CRC, so that the same CRC
// gives the same bytes: a volume packed again, whose entries moved, leaves
// unchanged what its files hold); where its layout has no CRC, everything
// recorded: the volume's path, size, time and identity and the entry's
// offset too. A file that was archived and is now loose, or the other way
// round, changed.
bool same_file(const FileFacts& recorded, const FileFacts& now);

struct IndexEntry {
  std::string path;  // relative to the root, as on disk
  EntryKind kind = EntryKind::FILE;
  FileFacts facts;   // for a FILE
};

// Where the files of a listing are read, when they are not the folder's own
// on disk: the archives and loose files of a mounted game
// (mounted_game.h). Reads come from many threads at once.
class FileStore {
 public:
  virtual ~FileStore() = default;
  // The whole file at a path of the listing, or why there is none.
  virtual common::FileContents read(std::string_view relative) const = 0;
  // Its name in messages.
  virtual std::string shown(std::string_view relative) const = 0;
};

// The ASCII lower case of a relative path, the key of lookups without
// regard to case.
std::string folded(std::string_view relative);

class GameIndex {
 public:
  GameIndex() = default;
  // Lists `root`, leaving out the folder `left_out` (empty: none) wherever
  // the walk meets it. Folders that cannot be listed are named in
  // unlisted_folders(). WITHOUT_FACTS takes the kinds that the folder
  // listing gives, with no look at each file (whose facts stay zero).
  enum class Facts { WITH, WITHOUT };
  static GameIndex list(const std::filesystem::path& root, const std::filesystem::path& left_out,
                        Facts facts = Facts::WITH);
  // A listing made elsewhere (a mounted game's): its entries in any order
  // (each path once, with its folders), read from `store`; `root` names
  // the game folder in messages.
  static GameIndex of_store(const std::filesystem::path& root, std::vector<IndexEntry> entries,
                            std::shared_ptr<const FileStore> store);

  const std::filesystem::path& root() const { return root_; }
  const std::vector<IndexEntry>& entries() const { return entries_; }
  // A folder that could not be listed, relative to the root ("" for the
  // root itself), and why.
  struct UnlistedFolder {
    std::string path;
    common::FileFailure why;
  };
  const std::vector<UnlistedFolder>& unlisted_folders() const { return unlisted_; }
  // root / relative.
  std::filesystem::path full_path(std::string_view relative) const;
  // The whole file at a path of the listing (in the folder on disk, or in
  // its store), and its name in messages.
  common::FileContents read(std::string_view relative) const;
  std::string shown(std::string_view relative) const;
  // The store the listing is read from; null for a folder on disk.
  const FileStore* store() const { return store_.get(); }

  // The entry at exactly this relative path, or null.
  const IndexEntry* exact(std::string_view relative) const;

  // What `name` (backslashes or slashes, any case) under the folder
  // `folder` (a relative path as on disk, "" for the root) names, chosen
  // as the model tools' probing of folders chooses among names that differ
  // only in case: component by component, the one spelled as asked for
  // first, then the others in the order of their names. Only an entry of
  // the kind wanted (a file, or a folder) answers.
  const IndexEntry* resolve_nearest(std::string_view folder, std::string_view name, EntryKind wanted) const;
  // The first file, in the order of their paths, whose path below `folder`
  // is `name` without regard to case: the choice of the texture
  // descriptions, which take the first of such names they list.
  const IndexEntry* resolve_first(std::string_view folder, std::string_view name) const;
  // The files directly in `folder` whose names end in `extension` (any
  // case), in the order of their names.
  std::vector<const IndexEntry*> files_with_extension(std::string_view folder, std::string_view extension) const;
  // Every file below `folder` (any depth), in the order of their paths.
  std::vector<const IndexEntry*> files_below(std::string_view folder) const;

 private:
  void add(IndexEntry entry);
  std::vector<const IndexEntry*> folded_matches(std::string_view folder, std::string_view name) const;

  // Maps that a string_view can be looked up in, without a string made of
  // it.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  template <typename Value>
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  std::filesystem::path root_;
  std::shared_ptr<const FileStore> store_;
  std::vector<IndexEntry> entries_;
  std::vector<UnlistedFolder> unlisted_;
  Map<std::uint32_t> by_path_;
  Map<std::vector<std::uint32_t>> by_folded_path_;
  Map<std::vector<std::uint32_t>> children_;  // folder path -> entries
};

// The facts of a file now; none when it is not a regular file.
std::optional<FileFacts> facts_now(const std::filesystem::path& path);

// The relative folder of a relative path ("a/b/c.ogf" gives "a/b", "c.ogf"
// gives "").
std::string_view parent_of(std::string_view relative);
// "a/b" + "c" = "a/b/c"; "" + "c" = "c".
std::string joined(std::string_view folder, std::string_view name);

}  // namespace gamedata
