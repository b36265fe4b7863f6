#pragma once
// Opening and removing files by path, as std::fopen and std::remove do,
// with the paths that the platform allows: on Windows also paths longer
// than MAX_PATH. Every file the tools open goes through here, from the
// model reader to the image codecs.

#include <cstdint>
#include <cstdio>
#if defined(_WIN32)
#include <string>
#endif

namespace common {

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
#endif

}  // namespace common
