/*
 * Reads byte ranges of an archive volume, reads whole files by their listed path, and moves within
 * stdio streams, with separate Windows and POSIX code behind the same functions. A VolumeFile gets
 * its bytes from open or from hold; both record a size, and read_at checks each request against it
 * before touching the data. Memory takes precedence over a handle. Reads change no member, so they
 * can run side by side once open or hold has returned.
 */
#include "archive/volume_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/file_open.h"

#if defined(_WIN32)
#include <cstdio>

#include "common/windows_headers.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace archive {

namespace {

// A read past the end (the file shrank since it was opened) has no errno
// of its own: it counts as an I/O error, as common::read_open_file counts it.
bool ended_early(common::FileFailure* why) {
  if (why != nullptr) *why = common::FileFailure::system(EIO);
  return false;
}

}  // namespace

std::FILE* open_listed_file(const std::filesystem::path& path) {
#if defined(_WIN32)
  return _wfopen(path.c_str(), L"rb");
#else
  return common::open_file(path.c_str(), "rb");
#endif
}

common::FileContents read_listed_file(const std::filesystem::path& path) {
#if defined(_WIN32)
  common::FileContents contents;
  // Cleared so that a failed open that sets no errno is not reported with a value left by an
  // earlier call.
  errno = 0;
  std::FILE* file = open_listed_file(path);
  if (file == nullptr) {
    // Saved before the folder test below, whose own system calls may overwrite errno.
    const int error = errno;
    // Windows will not open a folder as a file.
    std::error_code ignored;
    contents.failure = std::filesystem::is_directory(path, ignored)
                           ? common::FileFailure::of(common::FileFailure::Kind::FOLDER)
                           : common::FileFailure::system(error);
    return contents;
  }
  if (!common::regular_file_size(file, &contents.size)) {
    std::fclose(file);
    contents.failure = common::FileFailure::of(common::FileFailure::Kind::NOT_A_REGULAR_FILE);
    return contents;
  }
  // Set before the read, so a read that fails still counts as a file that was opened.
  contents.opened = true;
  contents.failure = common::read_open_file(file, contents.size, &contents.bytes);
  std::fclose(file);
  return contents;
#else
  return common::read_file_contents(path.c_str());
#endif
}

void VolumeFile::hold(std::vector<std::uint8_t> bytes) {
  memory_ = std::move(bytes);
  // Taken from the member, since the parameter has been moved from.
  size_ = memory_.size();
  in_memory_ = true;
}

bool VolumeFile::read_memory(std::uint64_t offset, void* data, std::size_t count, common::FileFailure* why) const {
  // Subtracting avoids the wraparound that offset + count could have. With size 100 and offset 90,
  // a count of 20 exceeds the 10 bytes left and is refused; offset 100 with count 0 passes.
  if (offset > size_ || count > size_ - offset) return ended_early(why);
  // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
  if (count > 0) std::memcpy(data, memory_.data() + offset, count);
  return true;
}

#if defined(_WIN32)

VolumeFile::~VolumeFile() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool VolumeFile::is_open() const { return handle_ != nullptr || in_memory_; }

common::FileFailure VolumeFile::open(const std::string& path) {
  const std::wstring wide = common::wide_file_path(path.c_str());
  if (wide.empty()) return common::FileFailure::system(ENOENT);
  // CreateFileW with these flags does not open a folder, and its error would not say that the path
  // is one, so folders are told apart first.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return common::FileFailure::of(common::FileFailure::Kind::FOLDER);
  // Full sharing lets other programs write, rename or delete the volume while it is open here.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return common::FileFailure::system(common::error_number_of_system_error(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  // Devices and pipes can be opened by name too; only a disk file has the size and index needed
  // below.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    CloseHandle(handle);
    return common::FileFailure::of(common::FileFailure::Kind::NOT_A_REGULAR_FILE);
  }
  handle_ = handle;
  size_ = (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow};
  const std::uint64_t ticks =
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | std::uint64_t{info.ftLastWriteTime.dwLowDateTime};
  modified_ns_ = static_cast<std::int64_t>(ticks) * 100;
  identity_ = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}};
  return {};
}

bool VolumeFile::read_at(std::uint64_t offset, void* data, std::size_t count, common::FileFailure* why) const {
  if (in_memory_) return read_memory(offset, data, count, why);
  if (handle_ == nullptr || offset > size_ || count > size_ - offset) return ended_early(why);
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB: 2.5 GiB takes
    // at least three calls.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    // The offset travels with the call, so threads sharing the handle do not depend on its file
    // position. Offset 0x100000010 is split into high 1 and low 0x10.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), at, piece, &got, &where)) {
      const DWORD error = GetLastError();
      // With an explicit offset, a read at the end of the file fails with this code instead of
      // succeeding with zero bytes.
      if (error == ERROR_HANDLE_EOF) return ended_early(why);
      if (why != nullptr) *why = common::FileFailure::system(common::error_number_of_system_error(error));
      return false;
    }
    if (got == 0) return ended_early(why);
    at += got;
    offset += got;
    count -= got;
  }
  return true;
}

// The 64-bit call is needed because long, which fseek takes, has 32 bits on Windows.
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
  // Descriptor 0 is a valid one, so -1 marks a volume that is not open.
  if (fd_ >= 0) ::close(fd_);
}

bool VolumeFile::is_open() const { return fd_ >= 0 || in_memory_; }

common::FileFailure VolumeFile::open(const std::string& path) {
  // O_NONBLOCK: a pipe named as an archive is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return common::FileFailure::system(errno);
  struct stat st;
  // Asking the descriptor, not the path, describes the very file that was opened, even if the path
  // has since been given to another.
  if (fstat(fd, &st) != 0) {
    // Kept because close may change errno.
    const int error = errno;
    ::close(fd);
    return common::FileFailure::system(error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // Opening a folder read-only succeeds on POSIX, so it is recognised here and not by a failed
    // open.
    return common::FileFailure::of(S_ISDIR(st.st_mode) ? common::FileFailure::Kind::FOLDER
                                                       : common::FileFailure::Kind::NOT_A_REGULAR_FILE);
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  modified_ns_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return {};
}

bool VolumeFile::read_at(std::uint64_t offset, void* data, std::size_t count, common::FileFailure* why) const {
  if (in_memory_) return read_memory(offset, data, count, why);
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return ended_early(why);
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    const std::size_t piece = std::min<std::size_t>(count, 1u << 30);
    const ssize_t got = pread(fd_, at, piece, static_cast<off_t>(offset));
    // A signal arrived before any byte was read; nothing has advanced, so the same piece is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (why != nullptr) *why = common::FileFailure::system(errno);
      return false;
    }
    // Zero bytes means the file now ends before the size recorded at opening; going on would loop
    // forever.
    if (got == 0) return ended_early(why);
    // A call may return fewer bytes than asked, so the three move by what came, not by the piece.
    at += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// The cast keeps offsets of 2 GiB and more only where off_t has 64 bits.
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
