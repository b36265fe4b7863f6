#pragma once
// tinctor's command line and its two passes: load the source as a 32-bit
// texture, optionally reorder its channels, save it in the format that the
// destination's extension names, and for DDS destinations load the result
// once more into the source's own pixel format and save it again.

#include "common/buffered_writer.h"

namespace texconv {

// Runs one conversion as the program would and returns its exit code:
// 0 on success, 1 for the usage text or when any step failed. Every text
// goes to console. May be called more than once in a process: each run
// starts from and leaves behind no device and no texture.
int run_tinctor(int argc, char** argv, common::BufferedWriter& console);

}  // namespace texconv
