#include "imagecodec/output_file.h"

#include <filesystem>
#include <system_error>

namespace imagecodec {

namespace {

// Only a plain file is taken away after a failure: a device, a pipe or a
// link named as the destination (/dev/full, /dev/stdout) is left where it
// is, since removing it would harm more than the half-written bytes.
void remove_partial_file(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular)
    std::filesystem::remove(path, ec);
}

}  // namespace

OutputFile::~OutputFile() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  remove_partial_file(path_);
}

WriteError OutputFile::open(const char* path) {
  if (path == nullptr) return WriteError::CANNOT_CREATE_FILE;
  path_ = path;
  stream_ = std::fopen(path, "wb");
  return stream_ != nullptr ? WriteError::NONE : WriteError::CANNOT_CREATE_FILE;
}

WriteError OutputFile::keep() {
  bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (written && closed) return WriteError::NONE;
  remove_partial_file(path_);
  return WriteError::WRITE_FAILED;
}

}  // namespace imagecodec
