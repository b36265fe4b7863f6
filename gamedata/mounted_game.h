#pragma once
// A game install (or a mod's root) mounted as the engine mounts it
// (archive::Mount: the lines of its fsgame.ltx in order, its archives and
// loose files, the last copy of a name winning), taken as the game folder
// of a conversion: the files and folders below its $game_data$ folder are
// listed as GameIndex lists a folder on disk, and read from the archives
// and loose files the mount took them from, in memory. Nothing is
// extracted to disk.
//
// The listing is the folder that the mount gives, as a file system that
// does not tell case apart would hold it: names are matched after cp1251
// decoding without regard to ASCII case on every platform, each folder
// keeps the spelling that registered it first, and each file the spelling
// of the copy that won. So the finder of the game folder (IndexFinder)
// answers every question on a mounted game as it answers it on that
// folder extracted: it is the finder over the mount, with this store of
// files behind it.
//
// An archived file's facts are its size, its volume's time, and where it
// is: the volume (its path, size and identity) and the entry (offset,
// stored size, CRC), which the record keeps (same_file says what counts).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/mount.h"
#include "common/file_open.h"
#include "gamedata/game_index.h"

namespace gamedata {

// The fsgame.ltx of GAME: the folder's own, or GAME itself when it is
// that file; none when GAME is not a game to mount (a game folder on disk).
std::optional<std::filesystem::path> fsgame_of(const std::filesystem::path& game);

// Where a file of the mount came from, for the log.
struct Origin {
  bool archived = false;
  std::string path;  // the archive's or the loose file's, below the game's root where it lies in it
};

// The mounted files, as the listing names them ('/' between folders).
class MountedFiles final : public FileStore {
 public:
  MountedFiles(std::unique_ptr<archive::Mount> mount, std::filesystem::path root)
      : mount_(std::move(mount)), root_(std::move(root)) {}
  common::FileContents read(std::string_view relative) const override;
  std::string shown(std::string_view relative) const override;
  // Where a file of the listing came from; none for a path it does not hold.
  std::optional<Origin> origin(std::string_view relative) const;
  const archive::Mount& mount() const { return *mount_; }
  // A path of the game's root in a message: below it where it lies in it.
  std::string below_root(const std::string& path) const;

 private:
  friend struct MountedGame;
  std::unique_ptr<archive::Mount> mount_;
  std::filesystem::path root_;
  std::unordered_map<std::string, const archive::MountedFile*> by_path_;
};

struct MountedGame {
  archive::MountError error = archive::MountError::NONE;
  std::string fsgame;         // the file, as shown
  common::FileFailure why;    // FSGAME_UNREADABLE
  archive::FsParse parse;     // FSGAME_REFUSED
  std::vector<archive::MountNote> notes;
  // Names below $game_data$ that this system's file calls cannot take (on
  // Windows: a character the ANSI code page lacks): left out.
  std::vector<std::string> unnamed;
  std::filesystem::path root;           // $fs_root$
  std::filesystem::path data_folder;    // $game_data$ on disk
  GameIndex index;
  std::shared_ptr<const MountedFiles> files;
  std::uint64_t archived_files = 0, loose_files = 0;

  // Mounts the game of `fsgame`, leaving out the folder `left_out` (the
  // conversion's OUT) wherever a line meets it.
  static MountedGame mount(const std::filesystem::path& fsgame, const std::filesystem::path& left_out);
};

}  // namespace gamedata
