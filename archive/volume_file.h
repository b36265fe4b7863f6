#pragma once
// One archive volume opened for reading at any offset, with 64-bit
// offsets on every platform (pread on POSIX, ReadFile with an offset on
// Windows), from any number of threads at once: nothing is shared but the
// handle, and every read says where it reads.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_open.h"

namespace archive {

class VolumeFile {
 public:
  // What tells one volume from another where it lies: its device and its
  // node (inode; on Windows the volume's serial number and the file's
  // index).
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool operator==(const Identity&) const = default;
  };

  VolumeFile() = default;
  ~VolumeFile();
  VolumeFile(const VolumeFile&) = delete;
  VolumeFile& operator=(const VolumeFile&) = delete;

  // Opens the volume; why not when it cannot be: the system's reason
  // (errno where the call failed), a folder, or what is not a regular file.
  common::FileFailure open(const std::string& path);
  // A volume held in memory (for the fuzz targets and the tests of damage).
  void hold(std::vector<std::uint8_t> bytes);
  bool is_open() const;
  std::uint64_t size() const { return size_; }
  // Its modification time as opened (nanoseconds since the epoch of the
  // file system's clock) and its identity; zero for one held in memory.
  std::int64_t modified_ns() const { return modified_ns_; }
  const Identity& identity() const { return identity_; }
  // Reads exactly `count` bytes at `offset`; false when they are not all
  // there or the system fails, and then `why` (when given) says why: the
  // system's reason, or EIO for a file that ends early.
  bool read_at(std::uint64_t offset, void* data, std::size_t count, common::FileFailure* why = nullptr) const;

 private:
  bool read_memory(std::uint64_t offset, void* data, std::size_t count, common::FileFailure* why) const;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
  std::int64_t modified_ns_ = 0;
  Identity identity_;
  bool in_memory_ = false;
  std::vector<std::uint8_t> memory_;
};

// A file opened for reading by a path as the system lists it (wide on
// Windows, so that every name a folder holds opens), or null.
std::FILE* open_listed_file(const std::filesystem::path& path);
// The whole of a regular file so named, or why not: the system's reason
// (errno where the call failed), a folder, or what is not a regular file,
// told from a file that was opened and gave no bytes (FileContents).
common::FileContents read_listed_file(const std::filesystem::path& path);

// 64-bit seeks and positions in a stream being written (a volume of up to
// 4 GiB): fseeko/ftello, or _fseeki64/_ftelli64 on Windows.
bool seek_to(std::FILE* file, std::uint64_t offset);
bool seek_to_end(std::FILE* file);
bool tell_position(std::FILE* file, std::uint64_t* offset);

}  // namespace archive
