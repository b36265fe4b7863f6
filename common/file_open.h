#pragma once
// Opening and removing files by path, as std::fopen and std::remove do,
// with the paths that the platform allows: on Windows also paths longer
// than MAX_PATH. Every file the tools open goes through here, from the
// model reader to the image codecs.

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>
#if defined(_WIN32)
#include <string>
#endif

namespace common {

// Why a file could not be read or written, as the code that met it hands
// it back: what stands at the path, and the system's error number (errno),
// taken where the call failed. Nothing here prints: the programs say it,
// the system's reason in the system's own words (strerror).
struct FileFailure {
  enum class Kind : std::uint8_t {
    NONE,
    SYSTEM,              // the system refused: no such file, a permission, a read or write error
    FOLDER,              // a folder where a file was wanted
    NOT_A_REGULAR_FILE,  // a pipe, a device or a socket where a file was wanted
    EMPTY,               // a file of no bytes where bytes were wanted
    TOO_LARGE,           // more bytes than this process can hold in memory
    ARCHIVED_ENTRY,      // an entry of a game's archive whose bytes the archive does not give (damaged)
  };
  Kind kind = Kind::NONE;
  // The errno of the call that refused (for SYSTEM always, and for a
  // folder that the system would not open); 0 when the system opened
  // what is not a file. For ARCHIVED_ENTRY the archive's reason
  // (archive::BodyError), with its figures in `value` and `limit`.
  int error_number = 0;
  std::uint64_t value = 0, limit = 0;

  // The system's refusal; an error number of 0 (a call that failed
  // without saying why) is taken as EIO.
  static FileFailure system(int error_number);
  // The same from a std::filesystem error: its errno where it has one.
  static FileFailure system(const std::error_code& error);
  static FileFailure of(Kind kind) { return FileFailure{kind, 0}; }
  explicit operator bool() const { return kind != Kind::NONE; }
  // Nothing is at the path (ENOENT).
  bool missing() const;
  bool operator==(const FileFailure&) const = default;
};

// Opens a regular file for reading and gives its size; otherwise nothing
// is held and the failure says why: the system's reason (a missing file, a
// permission), a folder, or something that is not a regular file.
FileFailure open_for_reading(const char* path, std::FILE** file, std::uint64_t* size);
// Reads the `size` bytes of a file opened so; the system's reason when a
// read fails or the file ends early (EIO), TOO_LARGE when they cannot be
// held. The file stays open.
FileFailure read_open_file(std::FILE* file, std::uint64_t size, std::vector<std::uint8_t>* bytes);
// Both: the whole of a regular file. An empty file is no failure here;
// the caller that needs bytes says EMPTY.
FileFailure read_whole_file(const char* path, std::vector<std::uint8_t>* bytes);

// A whole file in memory, or why there is none, told apart by where it
// failed: a file that could not be opened (`opened` false: the system
// refused, or what stands there is a folder or not a regular file), or
// one that was opened and gave no bytes (a read that failed, more bytes
// than can be held). Whatever reads a file for a reader of bytes (the
// model tools' probing of folders, the game folder's listing, an archive)
// hands it back so, and the readers tell the cases apart as they did for
// the file on disk.
struct FileContents {
  std::vector<std::uint8_t> bytes;
  FileFailure failure;      // NONE when the bytes were read (an empty file too)
  bool opened = false;      // the file was opened: the failure, if any, came while reading it
  std::uint64_t size = 0;   // the size the opened file gave
};
FileContents read_file_contents(const char* path);

std::FILE* open_file(const char* path, const char* mode);

// True when the file at `path` can be opened for reading now.
bool can_open_for_reading(const char* path);

// The size of an open file when it is a regular file: a source that the
// readers seek in, and whose size bounds every byte they read. False for
// anything else (a folder, a device, a pipe).
bool regular_file_size(std::FILE* file, std::uint64_t* size);

// Opens a regular file for reading, and gives its size; null for anything
// else, or a file that cannot be opened.
std::FILE* open_regular_file(const char* path, std::uint64_t* size);

// The same, saying which of the two it was when there is no file: a
// source that is not there (or may not be opened) is told from one that is
// there but is not a regular file.
enum class RegularFileOpen { OPENED, CANNOT_OPEN, NOT_A_REGULAR_FILE };
RegularFileOpen open_regular_file(const char* path, std::FILE** file, std::uint64_t* size);

// Removes the file at `path` when it is a regular file; a folder, a device,
// a pipe or a link (a symbolic link, or a reparse point on Windows) named
// by the path is left where it is. Returns true when a file was removed.
bool remove_regular_file(const char* path);

// Puts the file at `from` in the place of the file at `to`, replacing it in
// one step: rename(), or on Windows MoveFileExW with
// MOVEFILE_REPLACE_EXISTING. Both are meant to be in one folder, where the
// step cannot be half done. Returns false, with both left as they were,
// when it cannot.
bool replace_file(const char* from, const char* to);

#if defined(_WIN32)
// Windows only: the path as the wide file calls take it, in the
// extended-length form when it has MAX_PATH characters or more; empty when
// it cannot be made.
std::wstring wide_file_path(const char* path);
// Windows only: narrow text read in the ANSI code page, as the C runtime
// reads narrow paths, in its wide form, and wide text back in that code
// page; empty when it cannot be converted (back: a character that the code
// page lacks).
std::wstring wide_text(const char* text);
std::string narrow_text(const std::wstring& text);
// Windows only: the errno that the C runtime gives for a system error
// (GetLastError), for the common ones; EIO for the rest.
int error_number_of_system_error(unsigned long error);
#endif

}  // namespace common
