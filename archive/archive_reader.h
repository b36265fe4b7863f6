#pragma once
// One archive volume opened: its chunks found, its layout and key told,
// its table decoded and checked against the file (archive-facts sections
// 3 to 8, 12 and 13).
//
// The layout: with chunk 666, a plain table of release records; without
// it, the first of these that validates: the world-wide key, the Russian
// key, no key (each with release records), then the layouts H3, H2 and H1
// with no key. Validating is: the declared size at most the file's
// (unsigned) and above 0, the stream consumed, every record parsed, every
// body inside the file. A table chunk not flagged compressed is read as it
// is and never decrypted, as the engine does.
//
// Nothing is printed: what went wrong, and what is odd but readable, are
// values (ArchiveProblem) that the caller says.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/file_table.h"
#include "archive/header.h"
#include "archive/table_cipher.h"
#include "archive/volume_file.h"
#include "common/file_open.h"

namespace archive {

enum class ArchiveError {
  NONE,
  CANNOT_OPEN,              // the system refused (file: why)
  NOT_A_FILE,               // a folder, or not a regular file (file: which)
  EMPTY,                    // 0 bytes (file: EMPTY)
  READ_FAILED,              // a read that failed (file: why)
  NO_TABLE,                 // no chunk 1
  TABLE_CUT,                // chunk 1's payload runs past the end of the file (value: declared, limit: present)
  TABLE_EMPTY,              // the stream declares 0 bytes: no records
  TABLE_TOO_LARGE,          // it declares 2^31 bytes or more (value)
  TABLE_LARGER_THAN_FILE,   // it declares more than the file holds (value, limit)
  TABLE_RUNS_OUT,           // the stream ends before the declared size
  TABLE_UNSET_RING,         // it copies ring bytes that were never written
  TABLE_UNUSED_BYTES,       // bytes after the stream's end (value) (a warning with chunk 666)
  TABLE_NO_SIZE,            // fewer than 4 bytes
  RECORD_SHORT,             // record (record) with record_size (value) below 16
  RECORD_CUT,               // the table ends inside record (record)
  NAME_TOO_LONG,            // record's name of (value) bytes
  NAME_UNENDED,             // an older layout's name without its NUL
  BODY_BEYOND_FILE,         // record's [offset, offset + stored) past the file (value: its end, limit: file size)
  UNKNOWN_LAYOUT,           // no layout validates: see attempts
};

enum class ArchiveWarning {
  TABLE_OVERSHOOT,      // the last match ran (value) bytes past the declared size: dropped
  TABLE_UNUSED_BYTES,   // (value) bytes after the table stream's end
  HEADER_NO_SECTION,    // chunk 666 without [header]: the engine aborts
  HEADER_NO_AUTO_LOAD,  // without auto_load: the engine aborts
  HEADER_NO_ENTRY_POINT,
  HEADER_BAD_ENTRY_POINT,  // neither "gamedata" nor "$alias$\..." (text)
  AUTO_LOAD_OFF,        // auto_load false: the engine keeps it closed until a map asks for it
};

struct ArchiveProblem {
  ArchiveError error = ArchiveError::NONE;
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  std::size_t record = 0;
  std::string name;  // the entry's name in UTF-8, where there is one
  // Why the file could not be opened or read, as every command says it:
  // for CANNOT_OPEN, NOT_A_FILE, EMPTY and READ_FAILED.
  common::FileFailure file;
};

struct ArchiveNote {
  ArchiveWarning warning;
  std::uint64_t value = 0;
  std::string text;
};

// One way of reading the table that was tried and why it did not validate.
struct LayoutAttempt {
  Layout layout;
  TableKey key;
  ArchiveProblem why;
};

struct Archive {
  std::string path;
  std::uint64_t file_size = 0;
  Layout layout = Layout::RELEASE_WITH_HEADER;
  TableKey key = TableKey::NONE;
  bool table_compressed = true;
  std::uint64_t table_stream_bytes = 0;   // chunk 1's payload
  std::uint64_t table_bytes = 0;          // decoded
  std::optional<ArchiveHeader> header;
  // Where the engine mounts the files, below $fs_root$, '\' at the end
  // ("gamedata\"); empty when the header's entry point cannot be taken.
  std::optional<std::string> mount_folder;
  bool auto_load = true;
  std::vector<Entry> entries;
  std::vector<ArchiveNote> notes;
  std::shared_ptr<const VolumeFile> file;  // open, for the bodies
};

struct OpenedArchive {
  ArchiveProblem error;            // NONE when it was read
  std::vector<LayoutAttempt> attempts;  // UNKNOWN_LAYOUT: every way tried
  std::size_t chunks_found = 0;    // for the message of an unknown layout
  bool has_header_chunk = false;
  Archive archive;
  bool ok() const { return error.error == ArchiveError::NONE; }
};

OpenedArchive open_archive(const std::string& path);
// The same for a volume's bytes held in memory; `path` names it (and gives
// the older layouts their mount folder).
OpenedArchive open_archive_bytes(const std::string& path, std::vector<std::uint8_t> bytes);

}  // namespace archive
