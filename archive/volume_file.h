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

namespace archive {

class VolumeFile {
 public:
  enum class OpenError { NONE, CANNOT_OPEN, NOT_A_REGULAR_FILE };

  VolumeFile() = default;
  ~VolumeFile();
  VolumeFile(const VolumeFile&) = delete;
  VolumeFile& operator=(const VolumeFile&) = delete;

  OpenError open(const std::string& path);
  // A volume held in memory (for the fuzz targets and the tests of damage).
  void hold(std::vector<std::uint8_t> bytes);
  bool is_open() const;
  std::uint64_t size() const { return size_; }
  // Reads exactly `count` bytes at `offset`; false when they are not all
  // there or the system fails.
  bool read_at(std::uint64_t offset, void* data, std::size_t count) const;

 private:
  bool read_memory(std::uint64_t offset, void* data, std::size_t count) const;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
  bool in_memory_ = false;
  std::vector<std::uint8_t> memory_;
};

// A file opened for reading by a path as the system lists it (wide on
// Windows, so that every name a folder holds opens), or null.
std::FILE* open_listed_file(const std::filesystem::path& path);

// 64-bit seeks and positions in a stream being written (a volume of up to
// 4 GiB): fseeko/ftello, or _fseeki64/_ftelli64 on Windows.
bool seek_to(std::FILE* file, std::uint64_t offset);
bool seek_to_end(std::FILE* file);
bool tell_position(std::FILE* file, std::uint64_t* offset);

}  // namespace archive
