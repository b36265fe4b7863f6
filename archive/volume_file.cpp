#include "archive/volume_file.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <cstdio>

#include "common/file_open.h"
#include "common/windows_headers.h"
#else
#include "common/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace archive {

std::FILE* open_listed_file(const std::filesystem::path& path) {
#if defined(_WIN32)
  return _wfopen(path.c_str(), L"rb");
#else
  return common::open_file(path.c_str(), "rb");
#endif
}

void VolumeFile::hold(std::vector<std::uint8_t> bytes) {
  memory_ = std::move(bytes);
  size_ = memory_.size();
  in_memory_ = true;
}

bool VolumeFile::read_memory(std::uint64_t offset, void* data, std::size_t count) const {
  if (offset > size_ || count > size_ - offset) return false;
  if (count > 0) std::memcpy(data, memory_.data() + offset, count);
  return true;
}

#if defined(_WIN32)

VolumeFile::~VolumeFile() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool VolumeFile::is_open() const { return handle_ != nullptr || in_memory_; }

VolumeFile::OpenError VolumeFile::open(const std::string& path) {
  const std::wstring wide = common::wide_file_path(path.c_str());
  if (wide.empty()) return OpenError::CANNOT_OPEN;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return OpenError::NOT_A_REGULAR_FILE;
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenError::CANNOT_OPEN;
  LARGE_INTEGER size{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return OpenError::NOT_A_REGULAR_FILE;
  }
  handle_ = handle;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  return OpenError::NONE;
}

bool VolumeFile::read_at(std::uint64_t offset, void* data, std::size_t count) const {
  if (in_memory_) return read_memory(offset, data, count);
  if (handle_ == nullptr || offset > size_ || count > size_ - offset) return false;
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), at, piece, &got, &where) || got == 0) return false;
    at += got;
    offset += got;
    count -= got;
  }
  return true;
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}
bool seek_to_end(std::FILE* file) { return _fseeki64(file, 0, SEEK_END) == 0; }
bool tell_position(std::FILE* file, std::uint64_t* offset) {
  const long long at = _ftelli64(file);
  if (at < 0) return false;
  *offset = static_cast<std::uint64_t>(at);
  return true;
}

#else

VolumeFile::~VolumeFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool VolumeFile::is_open() const { return fd_ >= 0 || in_memory_; }

VolumeFile::OpenError VolumeFile::open(const std::string& path) {
  // O_NONBLOCK: a pipe named as an archive is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenError::CANNOT_OPEN;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return OpenError::NOT_A_REGULAR_FILE;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return OpenError::NONE;
}

bool VolumeFile::read_at(std::uint64_t offset, void* data, std::size_t count) const {
  if (in_memory_) return read_memory(offset, data, count);
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    const std::size_t piece = std::min<std::size_t>(count, 1u << 30);
    const ssize_t got = pread(fd_, at, piece, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool seek_to(std::FILE* file, std::uint64_t offset) { return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }
bool seek_to_end(std::FILE* file) { return fseeko(file, 0, SEEK_END) == 0; }
bool tell_position(std::FILE* file, std::uint64_t* offset) {
  const off_t at = ftello(file);
  if (at < 0) return false;
  *offset = static_cast<std::uint64_t>(at);
  return true;
}

#endif

}  // namespace archive
