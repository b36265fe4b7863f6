#pragma once
// Opening and removing files by path, as std::fopen and std::remove do,
// with the paths that the platform allows: on Windows also paths longer
// than MAX_PATH. Every file the tools open goes through here, from the
// model reader to the image codecs.

#include <cstdio>

namespace common {

std::FILE* open_file(const char* path, const char* mode);

// True when the file at `path` can be opened for reading now.
bool can_open_for_reading(const char* path);

// Removes the file at `path` when it is a regular file; a folder, a device,
// a pipe or a link (a symbolic link, or a reparse point on Windows) named
// by the path is left where it is. Returns true when a file was removed.
bool remove_regular_file(const char* path);

}  // namespace common
