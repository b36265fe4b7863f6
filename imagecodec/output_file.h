#pragma once
// The one way a writer holds the file it writes. Every writer checks what
// it was given before it opens its file; the file, once open, is closed on
// every path and removed unless the writer keeps it after its last byte,
// so a refused or failed write never leaves a partial file that would pass
// for a good one later.

#include <cstdio>
#include <string>

#include "imagecodec/refusal.h"

namespace imagecodec {

class OutputFile {
 public:
  OutputFile() = default;
  // Closes and removes a file that was not kept.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file at `path`, or empties the one there.
  WriteError open(const char* path);
  std::FILE* stream() const { return stream_; }
  // Flushes and closes the file and keeps it; when any byte did not reach
  // it, removes it instead and reports WRITE_FAILED.
  WriteError keep();

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;
};

}  // namespace imagecodec
