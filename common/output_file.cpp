/*
 * Holds a newly created file as provisional until its writer accepts it: the path stays set while
 * the file may still be removed, and clearing it is what keeps the file. Closing and deciding are
 * separate steps, so a set can close every file before it keeps any.
 */
#include "common/output_file.h"

#include <utility>

#include "common/file_open.h"

namespace common {

OutputFile::~OutputFile() { discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), path_(std::move(other.path_)) {
  // A moved-from string may still hold text; left there, the source's destructor would remove the
  // file that now belongs to this object.
  other.path_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    stream_ = std::exchange(other.stream_, nullptr);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

bool OutputFile::open(const char* path) {
  discard();
  if (path == nullptr) return false;
  stream_ = open_file(path, "wb");
  if (stream_ == nullptr) return false;
  path_ = path;
  return true;
}

bool OutputFile::close() {
  if (stream_ == nullptr) return !path_.empty();
  // The stream's error flag is sticky, so ferror also reports writes that failed long before this
  // flush.
  bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  // A full disk may show only here, for a small file.
  bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return written && closed;
}

void OutputFile::release() { path_.clear(); }

bool OutputFile::keep() {
  if (close()) {
    release();
    return true;
  }
  discard();
  return false;
}

void OutputFile::discard() {
  close();
  if (!path_.empty()) remove_regular_file(path_.c_str());
  release();
}

std::FILE* OutputFileSet::open(const char* path) {
  OutputFile file;
  if (!file.open(path)) return nullptr;
  files_.push_back(std::move(file));
  return files_.back().stream();
}

bool OutputFileSet::keep_all() {
  bool all_written = true;
  // close() stands first so that && cannot skip it: later files are closed even after one has
  // failed.
  for (OutputFile& file : files_) all_written = file.close() && all_written;
  if (!all_written) {
    discard_all();
    return false;
  }
  for (OutputFile& file : files_) file.release();
  files_.clear();
  return true;
}

void OutputFileSet::discard_all() {
  for (OutputFile& file : files_) file.discard();
  files_.clear();
}

}  // namespace common
