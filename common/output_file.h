#pragma once
// The one write contract of every file the tools create. A writer checks
// what it was given before it creates anything, then holds each file it
// creates in an OutputFile, which closes it on every path and removes it
// unless the writer keeps it after its last byte:
//   - a refused save creates no file and leaves one already there alone;
//   - a save that fails half-way leaves no file, not even a partial one
//     that would pass for a good one later;
//   - a failed save never removes what is not a plain file: a device, a
//     pipe, or a link named as the destination (/dev/full, /dev/stdout).
// A writer that creates several files in one run (a scene and the files
// beside it) holds them in an OutputFileSet: it keeps all of them, or none
// is left.
//
// Files are opened through common::open_file, so long paths work on
// Windows too.

#include <cstdio>
#include <string>
#include <vector>

namespace common {

class OutputFile {
 public:
  OutputFile() = default;
  // Closes and removes a file that was not kept.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file at `path` for binary writing, or empties the one
  // there. False when it cannot be created; nothing is held then.
  [[nodiscard]] bool open(const char* path);
  // The open file; null before open() and after keep() or discard().
  std::FILE* stream() const { return stream_; }
  // Flushes and closes the file and keeps it. When any byte did not reach
  // it, removes it instead and returns false.
  [[nodiscard]] bool keep();
  // Closes the file and removes it now.
  void discard();

 private:
  friend class OutputFileSet;
  // Flushes and closes the stream; true when every byte reached the file.
  // The file stays held, to be kept or removed.
  bool close();
  void release();

  std::FILE* stream_ = nullptr;
  std::string path_;  // empty when nothing is held
};

class OutputFileSet {
 public:
  OutputFileSet() = default;
  // Removes every file of the set unless the set was kept.
  ~OutputFileSet() = default;
  OutputFileSet(const OutputFileSet&) = delete;
  OutputFileSet& operator=(const OutputFileSet&) = delete;

  // Creates one more file of the set (as OutputFile::open) and returns its
  // stream, which stays valid until keep_all() or discard_all(); null when
  // the file cannot be created, which leaves the set as it was.
  std::FILE* open(const char* path);
  // Flushes and closes every file. When every byte of every file reached
  // it, keeps them all; otherwise removes them all and returns false.
  [[nodiscard]] bool keep_all();
  // Closes every file and removes them all now.
  void discard_all();

 private:
  std::vector<OutputFile> files_;
};

}  // namespace common
