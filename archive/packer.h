#pragma once
// A folder packed into archives the engine loads (archive-facts sections
// 4, 5, 9 and 11):
//   COP: chunk 666 with [header] (auto_load = true, the entry point,
//        level_name = single, level_ver = 1.0), chunk 0 with the bodies,
//        chunk 0x80000001 with the LZHUF table;
//   SOC: no chunk 666, the table stream encrypted with the world-wide key.
// Every folder has a record (folders first, then files, each sorted by
// name), names lower-cased (ASCII, as the engine folds them) with '\', in
// cp1251. A body is LZO1X (liblzo2's lzo1x_1) unless that saves 16 bytes
// or fewer, or the engine opens the file as a stream (level.geom,
// level.geomx, *.ogm); identical files share one body; chunk 0 is padded
// so that the file is at least as long as the decoded table.
//
// Volumes are planned before any byte is written, from the files' own
// sizes (a body is never larger): each holds as many files as fit below
// the split size, and a file larger than that has one of its own. The
// bytes depend on the folder's files alone: any number of threads gives
// the same archive. Every volume goes through the write contract as one
// set: a refused or failed run leaves none.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_open.h"

namespace archive {

enum class PackGame { SOC, COP };

struct PackProgress {
  std::uint64_t files_done = 0, files_total = 0;
  std::uint64_t bytes_done = 0, bytes_total = 0;
  std::string_view current;  // the file being written, as in the archive (UTF-8)
};

struct PackOptions {
  std::string folder;
  std::string out;
  PackGame game = PackGame::COP;
  std::uint64_t split_bytes = 0;  // 0: the packer's 1900 MB
  std::string entry_point;        // empty: $fs_root$\gamedata\ (COP only)
  unsigned jobs = 1;
  std::function<void(const PackProgress&)> progress;  // from the writing thread
  std::function<bool()> stop_requested;                // true: stop, leave nothing
};

enum class PackError {
  NONE,
  FOLDER_UNREADABLE,   // path, file: the folder or one below it cannot be listed, and why
  FOLDER_EMPTY,        // no file and no folder below FOLDER
  NAME_NOT_CP1251,     // path: its name has a character cp1251 lacks
  NAME_CLASH,          // path, other: both become one name in lower case
  PATH_TOO_LONG,       // path: mounted, 256 bytes or more (value)
  FILE_TOO_LARGE,      // path: its volume would reach 4 GiB (value: its size)
  READ_FAILED,         // path, file: it cannot be read (file: why), or changed while being packed (file: NONE)
  CANNOT_CREATE,       // path, file: a volume that cannot be created, and why
  WRITE_FAILED,        // path, file: a volume that could not be written, and why
  STOPPED,             // asked to stop
};

struct PackProblem {
  PackError error = PackError::NONE;
  std::string path;   // relative to FOLDER, '/', UTF-8; or a volume's path
  std::string other;
  std::uint64_t value = 0;
  common::FileFailure file;  // the system's reason, where it gave one
};

struct PackedVolume {
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t files = 0, folders = 0;
};

struct PackResult {
  std::vector<PackProblem> problems;  // any: nothing was written
  std::vector<PackedVolume> volumes;
  std::uint64_t files = 0, folders = 0, shared = 0, compressed = 0;
  std::uint64_t bytes_in = 0, bytes_out = 0;
  bool ok() const { return problems.empty(); }
};

PackResult pack_folder(const PackOptions& options);

// The names of `count` volumes of OUT: OUT itself for one; for several,
// the digits at the end of its extension replaced by 0, 1, ...
// ("mod.db" -> "mod.db0", "mod.db1"; "mod.xdb7" -> "mod.xdb0", ...).
std::vector<std::string> volume_names(const std::string& out, std::size_t count);

// True when the name's extension (from its last dot) starts with ".db" or
// ".xdb", in any case: the files the engine takes for archives.
bool is_archive_name(std::string_view path);

}  // namespace archive
