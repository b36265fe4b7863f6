#include "imagecodec/output_file.h"

namespace imagecodec {

OutputFile::~OutputFile() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  std::remove(path_.c_str());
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
  std::remove(path_.c_str());
  return WriteError::WRITE_FAILED;
}

}  // namespace imagecodec
