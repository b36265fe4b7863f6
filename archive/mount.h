#pragma once
// A game mounted as the engine mounts it (archive-facts sections 2 and
// 10): the lines of fsgame.ltx followed in order, each folder scanned as
// soon as its line is read (recursively where the line says so), its
// names in byte order, a folder's subfolders descended into at once;
// every file whose extension starts with .db or .xdb mounted as an
// archive (once, the first time a scan meets it; not while its header
// says auto_load = false), its records registered under its entry point;
// every other file registered as a loose file. A name registered again
// replaces the earlier entry: the last copy wins.
//
// Names are keyed after cp1251 decoding without regard to ASCII case, as
// the games' own (Windows) engine folds them, on every platform; a copy
// that replaces one differing only in case is noted. Skipped as the
// engine skips them: Thumbs.db and its kin, names starting with '.', and
// a folder holding a file named .xrignore (with its archives).
//
// The result is a table of virtual files, each knowing its source (an
// archive volume and its entry, or a loose file), whose bytes read() hands
// back: the finder that later serves the model and texture conversion.
// Reads may come from many threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/body.h"
#include "archive/fsgame.h"
#include "common/file_open.h"

namespace archive {

struct MountedFile {
  std::string name;  // below $fs_root$, '\' between folders, UTF-8, as its source spells it
  std::string key;   // the name in lower case (ASCII), what lookups compare
  bool folder = false;
  std::uint64_t size = 0;
  // Its source: an entry of one of archives(), or a file on disk.
  std::optional<std::size_t> archive;  // index into archives()
  std::size_t entry = 0;               // index into that archive's entries
  std::string disk_path;               // a loose file's path (empty for an archived one)
};

enum class MountNoteKind {
  ARCHIVE_UNREADABLE,    // path, problem: left out
  ARCHIVE_CLOSED,        // path: auto_load = false, kept closed as the engine keeps it
  ARCHIVE_NO_MOUNT,      // path: its header's entry point cannot be taken: left out
  FOLDER_UNREADABLE,     // path, why: a folder of a line that cannot be listed
  CASE_DIFFERS,          // name (the winner, from path), other (the copy replaced, from other_path): they differ only in case
};

struct MountNote {
  MountNoteKind kind = MountNoteKind::ARCHIVE_UNREADABLE;
  std::string path;
  std::string name, other;
  ArchiveProblem problem;
  common::FileFailure why;
  std::string other_path;
};

enum class MountError { NONE, NO_FSGAME, FSGAME_UNREADABLE, FSGAME_REFUSED };

struct MountReadResult {
  bool ok = false;
  bool loose_unreadable = false;  // a loose file that cannot be read (now): `why`
  common::FileFailure why;
  BodyResult body;                // an archived file's reading
};

class Mount {
 public:
  // Mounts the game whose fsgame.ltx is `fsgame` (the file, or the folder
  // holding it). With `use_default`, a folder without one is mounted with
  // DEFAULT_FSGAME. The folder `left_out` (a tool's own output, empty for
  // none) is not scanned wherever a line meets it.
  struct Opened;
  static Opened open(const std::string& fsgame, bool use_default = false, const std::string& left_out = {});

  // Every file and folder, sorted by key.
  std::span<const MountedFile> files() const { return files_; }
  // The file (or folder, with or without its '\') of a name below
  // $fs_root$, '\' or '/' between folders, in any ASCII case; null when
  // it is not mounted.
  const MountedFile* find(std::string_view name) const;
  // The files and folders directly inside a folder (or everything below
  // it, recursively), sorted by key.
  std::vector<const MountedFile*> list(std::string_view folder, bool recursive) const;
  // Where an alias of fsgame.ltx points, below $fs_root$ with a '\' at its
  // end ("$game_data$" -> "gamedata\"); empty when it is not defined.
  std::optional<std::string> alias_folder(std::string_view alias) const;
  // The bytes of a file; CRCs of archived ones are checked.
  MountReadResult read(const MountedFile& file, std::vector<std::uint8_t>* bytes) const;

  const std::vector<Archive>& archives() const { return archives_; }
  // A file's source said in words for a log: "ARCHIVE: NAME" or the loose file's path.
  std::string source_of(const MountedFile& file) const;
  const std::string& root() const { return root_; }

 private:
  friend class Mounter;
  std::string root_;  // $fs_root$ on disk
  std::vector<MountedFile> files_;
  std::unordered_map<std::string, std::size_t> by_key_;
  std::vector<std::pair<std::string, std::string>> aliases_;
  std::vector<Archive> archives_;
};

struct Mount::Opened {
  MountError error = MountError::NONE;
  common::FileFailure why;  // FSGAME_UNREADABLE: why
  FsParse parse;            // FSGAME_REFUSED: why
  std::string path;
  std::vector<MountNote> notes;
  std::unique_ptr<Mount> mount;
};

// The key of a name: '/' as '\', ASCII letters in lower case.
std::string mount_key(std::string_view name);

}  // namespace archive
