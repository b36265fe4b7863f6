#pragma once
// Opens a file through the C runtime, as std::fopen does, with the paths
// that the platform allows: on Windows also paths longer than MAX_PATH.

#include <cstdio>

namespace platform {

std::FILE* open_file(const char* path, const char* mode);

}  // namespace platform
