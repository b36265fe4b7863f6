#include "common/file_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <utility>

#if defined(_WIN32)

#include "common/windows_headers.h"

#include <cstring>
#include <string>

namespace common {

std::wstring wide_text(const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

std::string narrow_text(const std::wstring& text) {
  BOOL lossy = FALSE;
  int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::string();
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, narrow.data(), length, nullptr, &lossy);
  narrow.resize(static_cast<std::size_t>(length) - 1);
  return lossy ? std::string() : narrow;
}

namespace {

// "\\?\C:\dir\file" or "\\?\UNC\server\share\file": the form in which the
// file calls skip the MAX_PATH check. Such paths are taken literally, so the
// path is made absolute and normalised first ("/" to "\", "." and "..").
std::wstring extended_length_path(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::wstring();
  full.resize(written);
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The path as the wide file calls must see it: paths of MAX_PATH (260)
// characters or more in the extended-length form, shorter ones as given,
// which keeps device names such as NUL and CON.
std::wstring wide_path_of(const char* path) {
  return std::strlen(path) < MAX_PATH ? wide_text(path) : extended_length_path(wide_text(path));
}

}  // namespace

// Windows only: the C runtime's narrow fopen goes through the ANSI file
// calls, which refuse paths of MAX_PATH characters or more. Shorter paths
// keep the plain call.
std::FILE* open_file(const char* path, const char* mode) {
  if (std::strlen(path) < MAX_PATH) return std::fopen(path, mode);
  std::wstring wide_path = extended_length_path(wide_text(path));
  if (wide_path.empty()) return nullptr;
  return _wfopen(wide_path.c_str(), wide_text(mode).c_str());
}

// Windows only: links and mount points are reparse points; devices such
// as NUL cannot be deleted as files in any case.
bool remove_regular_file(const char* path) {
  std::wstring wide_path = wide_path_of(path);
  if (wide_path.empty()) return false;
  DWORD attributes = GetFileAttributesW(wide_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
    return false;
  return DeleteFileW(wide_path.c_str()) != 0;
}

bool replace_file(const char* from, const char* to) {
  std::wstring wide_from = wide_path_of(from), wide_to = wide_path_of(to);
  if (wide_from.empty() || wide_to.empty()) return false;
  return MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::wstring wide_file_path(const char* path) { return wide_path_of(path); }

// Windows only: the errno that the C runtime gives for the system's error,
// for the common ones; EIO for the rest.
int error_number_of_system_error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EIO;
  }
}

}  // namespace common

#else

#include <filesystem>
#include <system_error>

namespace common {

std::FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

bool remove_regular_file(const char* path) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular) return false;
  return std::filesystem::remove(path, ec);
}

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }

}  // namespace common

#endif

namespace common {

namespace {

// Whether a path names a folder: asked of a path that would not open (a
// folder on Windows) to say what is there.
bool names_folder(const char* path) {
#if defined(_WIN32)
  const std::wstring wide = wide_file_path(path);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

}  // namespace

FileFailure FileFailure::system(int error_number) { return FileFailure{Kind::SYSTEM, error_number != 0 ? error_number : EIO}; }

FileFailure FileFailure::system(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return system(condition.category() == std::generic_category() ? condition.value() : 0);
}

bool FileFailure::missing() const { return kind == Kind::SYSTEM && error_number == ENOENT; }

bool regular_file_size(std::FILE* file, std::uint64_t* size) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

FileFailure open_for_reading(const char* path, std::FILE** file, std::uint64_t* size) {
  *file = nullptr;
  errno = 0;
  std::FILE* opened = open_file(path, "rb");
  if (opened == nullptr) {
    const int error = errno;
    // Windows will not open a folder as a file.
    if (names_folder(path)) return FileFailure{FileFailure::Kind::FOLDER, error != 0 ? error : EACCES};
    return FileFailure::system(error);
  }
  struct stat st;
  if (fstat(fileno(opened), &st) != 0) {
    const int error = errno;
    std::fclose(opened);
    return FileFailure::system(error);
  }
  if (!S_ISREG(st.st_mode)) {
    std::fclose(opened);
    return FileFailure::of(S_ISDIR(st.st_mode) ? FileFailure::Kind::FOLDER : FileFailure::Kind::NOT_A_REGULAR_FILE);
  }
  *file = opened;
  *size = static_cast<std::uint64_t>(st.st_size);
  return {};
}

FileFailure read_open_file(std::FILE* file, std::uint64_t size, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  if (size > bytes->max_size()) return FileFailure::of(FileFailure::Kind::TOO_LARGE);
  try {
    bytes->resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return FileFailure::of(FileFailure::Kind::TOO_LARGE);
  }
  if (bytes->empty()) return {};
  errno = 0;
  if (std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size()) return {};
  // A file that ends before its size (it shrank meanwhile) has no errno of
  // its own: it counts as an I/O error.
  const int error = std::ferror(file) ? errno : 0;
  bytes->clear();
  return FileFailure::system(error);
}

FileContents read_file_contents(const char* path) {
  FileContents contents;
  std::FILE* file = nullptr;
  contents.failure = open_for_reading(path, &file, &contents.size);
  if (contents.failure) return contents;
  contents.opened = true;
  contents.failure = read_open_file(file, contents.size, &contents.bytes);
  std::fclose(file);
  return contents;
}

FileFailure read_whole_file(const char* path, std::vector<std::uint8_t>* bytes) {
  FileContents contents = read_file_contents(path);
  *bytes = std::move(contents.bytes);
  return contents.failure;
}

RegularFileOpen open_regular_file(const char* path, std::FILE** file, std::uint64_t* size) {
  const FileFailure failure = open_for_reading(path, file, size);
  if (!failure) return RegularFileOpen::OPENED;
  // A path the system would not open, or something it opened that is not
  // a regular file.
  return failure.error_number != 0 ? RegularFileOpen::CANNOT_OPEN : RegularFileOpen::NOT_A_REGULAR_FILE;
}

std::FILE* open_regular_file(const char* path, std::uint64_t* size) {
  std::FILE* file = nullptr;
  open_regular_file(path, &file, size);
  return file;
}

bool can_open_for_reading(const char* path) {
  std::FILE* file = open_file(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace common
