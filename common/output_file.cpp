#include "common/output_file.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/file_open.h"

#if defined(_WIN32)
#include "common/windows_headers.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#endif

namespace common {

namespace {

// What a destination is, once any links are followed.
struct Destination {
  enum Kind { REFUSED, DIRECT, REPLACED } kind = REFUSED;
  std::string target;  // the file that takes the new bytes
  bool exists = false;
  unsigned mode = 0;  // the existing file's permission bits (POSIX)
  FileFailure refusal;  // why it is REFUSED
};

Destination refused(FileFailure why) {
  Destination d;
  d.refusal = why;
  return d;
}

// The longest file name, in bytes of UTF-8: Linux's file systems take 255
// bytes, Windows' 255 UTF-16 units, which a name of 255 UTF-8 bytes never
// exceeds (each unit is one or more of its bytes). Windows is held to the
// bytes too: a folder on a share that a Linux server holds, or under Wine,
// is a Linux file system.
constexpr std::size_t FILE_NAME_BYTES_MAX = 255;
// Other runs may hold the first names tried; after this many there is
// something else wrong with the folder.
constexpr int NAME_TRIES = 100;

std::atomic<unsigned> name_counter{0};

// The temporary files held now, and whether new ones may be made. The
// mutex is taken by the thread that watches for signals too (never by a
// signal handler).
struct TemporaryFiles {
  std::mutex mutex;
  std::unordered_set<std::string> paths;
  bool refused = false;
};
TemporaryFiles& temporary_files() {
  static TemporaryFiles files;
  return files;
}
void forget_temporary_file(const std::string& path) {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard<std::mutex> lock(files.mutex);
  files.paths.erase(path);
}

bool is_separator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The folder part of `path`, with its separator ("" for a bare name).
std::string folder_of(const std::string& path) {
  std::size_t at = path.size();
  while (at > 0 && !is_separator(path[at - 1])) --at;
#if defined(_WIN32)
  if (at == 0 && path.size() >= 2 && path[1] == ':') at = 2;  // "C:name"
#endif
  return path.substr(0, at);
}

#if defined(_WIN32)

unsigned long process_id_now() { return GetCurrentProcessId(); }

// Windows only: the path that a link names, narrowed as the C runtime reads
// narrow paths (the ANSI code page); empty when it has a character that
// code page lacks.
std::string final_path_of(HANDLE handle) {
  DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (needed == 0) return std::string();
  std::wstring wide(needed, L'\0');
  DWORD written = GetFinalPathNameByHandleW(handle, wide.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (written == 0 || written >= needed) return std::string();
  wide.resize(written);
  // "\\?\C:\..." is taken back to "C:\..."; common::open_file and
  // wide_file_path give long paths their extended form again.
  if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
    wide = L"\\\\" + wide.substr(8);
  else if (wide.rfind(L"\\\\?\\", 0) == 0)
    wide = wide.substr(4);
  return narrow_text(wide);
}

// Windows only: the longest start of `name` (in the ANSI code page) whose
// characters take at most `bytes` bytes of UTF-8; a surrogate pair is one
// character of 4. A name that cannot be read in the code page is cut as
// bytes.
std::string name_start_within(const std::string& name, std::size_t bytes) {
  const std::wstring wide = wide_text(name.c_str());
  if (wide.empty()) return name.substr(0, bytes);
  std::size_t kept = 0, used = 0;
  while (kept < wide.size()) {
    const wchar_t unit = wide[kept];
    const bool pair = IS_HIGH_SURROGATE(unit) && kept + 1 < wide.size() && IS_LOW_SURROGATE(wide[kept + 1]);
    const std::size_t size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    if (used + size > bytes) break;
    used += size;
    kept += pair ? 2 : 1;
  }
  if (kept == wide.size()) return name;
  const std::string narrow = narrow_text(wide.substr(0, kept));
  return narrow.empty() ? name.substr(0, bytes) : narrow;
}

// Windows only: the file is opened for no access at all, which follows
// links and tells a disk file from a device (NUL, CON) or a pipe.
Destination examine(const char* path) {
  Destination d;
  std::wstring wide = wide_file_path(path);
  if (wide.empty()) return refused(FileFailure::system(ENAMETOOLONG));
  HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A missing folder shows when the temporary file cannot be created.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return refused(FileFailure::system(error_number_of_system_error(error)));
    d.kind = Destination::REPLACED;
    d.target = path;
    return d;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = GetFileType(handle);
  const bool have_info = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) != 0;
  const DWORD own_attributes = GetFileAttributesW(wide.c_str());
  std::string target = path;
  if (have_info && own_attributes != INVALID_FILE_ATTRIBUTES && (own_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    target = final_path_of(handle);
  CloseHandle(handle);
  if (type != FILE_TYPE_DISK) {
    d.kind = Destination::DIRECT;
    d.target = path;
    return d;
  }
  if (!have_info) return refused(FileFailure::system(error_number_of_system_error(GetLastError())));
  if (target.empty()) return refused(FileFailure::system(ENAMETOOLONG));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refused(FileFailure::of(FileFailure::Kind::FOLDER));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return refused(FileFailure::system(EACCES));
  d.kind = Destination::REPLACED;
  d.target = target;
  d.exists = true;
  return d;
}

// 1 created, 0 the name is taken, -1 it cannot be created (*error says
// why).
int create_exclusively(const std::string& path, bool, int* error_number) {
  std::wstring wide = wide_file_path(path.c_str());
  if (wide.empty()) {
    *error_number = ENAMETOOLONG;
    return -1;
  }
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return 0;
    *error_number = error_number_of_system_error(error);
    return -1;
  }
  CloseHandle(handle);
  return 1;
}

// Windows keeps no POSIX permissions; the attributes that matter (read-only)
// have refused the destination already.
bool set_mode(const std::string&, unsigned) { return true; }

// The errno of the last rename that failed.
int rename_error() { return error_number_of_system_error(GetLastError()); }

#else

unsigned long process_id_now() { return static_cast<unsigned long>(getpid()); }

// Links are followed one at a time, each relative one from its own
// folder, so that a link to a file not yet there names the file to create.
Destination examine(const char* path) {
  namespace fs = std::filesystem;
  Destination d;
  std::string at = path;
  // As many links as the system itself follows before it gives ELOOP.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      // A missing folder shows when the temporary file cannot be created.
      if (errno != ENOENT) return refused(FileFailure::system(errno));
      d.kind = Destination::REPLACED;
      d.target = at;
      return d;
    }
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      fs::path next = fs::read_symlink(at, ec);
      if (ec || next.empty()) return refused(FileFailure::system(ec ? ec.value() : EINVAL));
      at = next.is_absolute() ? next.string() : folder_of(at) + next.string();
      continue;
    }
    if (S_ISDIR(st.st_mode)) return refused(FileFailure::of(FileFailure::Kind::FOLDER));
    if (!S_ISREG(st.st_mode)) {
      d.kind = Destination::DIRECT;
      d.target = path;
      return d;
    }
    if (access(at.c_str(), W_OK) != 0) return refused(FileFailure::system(errno));
    d.kind = Destination::REPLACED;
    d.target = at;
    d.exists = true;
    d.mode = static_cast<unsigned>(st.st_mode & 07777);
    return d;
  }
  return refused(FileFailure::system(ELOOP));
}

// 1 created, 0 the name is taken, -1 it cannot be created (*error says
// why). A new file gets what fopen would give it (0666 less the umask); one
// that replaces a file is private until it takes that file's mode.
int create_exclusively(const std::string& path, bool replaces_a_file, int* error_number) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces_a_file ? 0600 : 0666);
  if (fd < 0) {
    if (errno == EEXIST) return 0;
    *error_number = errno;
    return -1;
  }
  ::close(fd);
  return 1;
}

bool set_mode(const std::string& path, unsigned mode) { return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0; }

int rename_error() { return errno; }

// A byte that continues a UTF-8 sequence (10xxxxxx), of which a character
// has 3 at most.
bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
constexpr int UTF8_CONTINUATION_BYTES_MAX = 3;

// The longest start of `name` of at most `bytes` bytes that ends between
// two characters of UTF-8. The system takes any bytes in a name: one that
// is not UTF-8 is cut as bytes where no character can be kept whole.
std::string name_start_within(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t at = bytes;  // the first byte left out
  for (int back = 0; back < UTF8_CONTINUATION_BYTES_MAX && at > 0 && is_utf8_continuation(name[at]); ++back) --at;
  if (is_utf8_continuation(name[at])) at = bytes;
  return name.substr(0, at);
}

#endif

// ".NAME.PID-N.tmp" in the target's folder: hidden on POSIX, and told from
// any file of the user's by its ending. NAME is the target's name, or as
// much of it as the longest file name leaves room for, in whole characters.
std::string temporary_name(const std::string& target, unsigned long pid, unsigned number) {
  const std::string folder = folder_of(target);
  std::string end(1, '.');
  end.append(std::to_string(pid)).append(1, '-').append(std::to_string(number)).append(".tmp");
  std::string name = folder;
  name.append(1, '.')
      .append(name_start_within(target.substr(folder.size()), FILE_NAME_BYTES_MAX - 1 - end.size()))
      .append(end);
  return name;
}

}  // namespace

// ---- StagedFile ----

StagedFile::~StagedFile() { abandon(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : destination_(std::move(other.destination_)),
      target_(std::move(other.target_)),
      write_path_(std::exchange(other.write_path_, std::string())),
      direct_(other.direct_),
      keep_mode_(other.keep_mode_),
      mode_(other.mode_),
      failure_(other.failure_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    abandon();
    destination_ = std::move(other.destination_);
    target_ = std::move(other.target_);
    write_path_ = std::exchange(other.write_path_, std::string());
    direct_ = other.direct_;
    keep_mode_ = other.keep_mode_;
    mode_ = other.mode_;
    failure_ = other.failure_;
  }
  return *this;
}

bool StagedFile::create(const char* destination) {
  abandon();
  failure_ = {};
  if (destination == nullptr || *destination == '\0') {
    failure_ = FileFailure::system(ENOENT);
    return false;
  }
  const Destination d = examine(destination);
  if (d.kind == Destination::REFUSED) {
    failure_ = d.refusal;
    return false;
  }
  destination_ = destination;
  target_ = d.target;
  direct_ = d.kind == Destination::DIRECT;
  keep_mode_ = d.exists;
  mode_ = d.mode;
  if (direct_) {
    write_path_ = destination_;
    return true;
  }
  const unsigned long pid = process_id_now();
  TemporaryFiles& files = temporary_files();
  // Created and listed in one step, so that a sweep never misses one.
  const std::lock_guard<std::mutex> lock(files.mutex);
  // A run that is being stopped makes no new file.
  if (files.refused) {
    failure_ = FileFailure::system(EINTR);
    return false;
  }
  int error_number = EEXIST;  // when every name tried is taken
  for (int i = 0; i < NAME_TRIES; ++i) {
    std::string name = temporary_name(target_, pid, name_counter.fetch_add(1));
    const int created = create_exclusively(name, keep_mode_, &error_number);
    if (created < 0) break;
    if (created > 0) {
      files.paths.insert(name);
      write_path_ = std::move(name);
      return true;
    }
  }
  failure_ = FileFailure::system(error_number);
  return false;
}

bool StagedFile::commit() {
  if (!held()) return false;
  if (direct_) {
    write_path_.clear();
    return true;
  }
  if (keep_mode_ && !set_mode(write_path_, mode_)) {
    failure_ = FileFailure::system(errno);
    abandon();
    return false;
  }
  if (!replace_file(write_path_.c_str(), target_.c_str())) {
    failure_ = FileFailure::system(rename_error());
    abandon();
    return false;
  }
  forget_temporary_file(write_path_);
  write_path_.clear();
  return true;
}

void StagedFile::abandon() {
  if (held() && !direct_) {
    remove_regular_file(write_path_.c_str());
    forget_temporary_file(write_path_);
  }
  write_path_.clear();
}

// ---- OutputFile ----

OutputFile::~OutputFile() { discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), staged_(std::move(other.staged_)), failure_(other.failure_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    stream_ = std::exchange(other.stream_, nullptr);
    staged_ = std::move(other.staged_);
    failure_ = other.failure_;
  }
  return *this;
}

bool OutputFile::open(const char* path) {
  discard();
  failure_ = {};
  if (!staged_.create(path)) {
    failure_ = staged_.failure();
    return false;
  }
  errno = 0;
  stream_ = open_file(staged_.write_path().c_str(), "wb");
  if (stream_ == nullptr) {
    failure_ = FileFailure::system(errno);
    staged_.abandon();
    return false;
  }
  return true;
}

bool OutputFile::close() {
  if (stream_ == nullptr) return staged_.held();
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0;
  int write_error = errno;
  const bool written = flushed && std::ferror(stream_) == 0;
  if (!written && flushed && !staged_.direct()) {
    // A write failed before, and the stream kept only that it did: one
    // byte more, into the temporary file that is removed in any case,
    // meets the refusal again (a full disk, a size limit) and gives its
    // errno.
    std::clearerr(stream_);
    errno = 0;
    write_error = std::fputc(0, stream_) == EOF || std::fflush(stream_) != 0 ? errno : 0;
  }
  // A full disk may show only here, for a small file.
  errno = 0;
  const bool closed = std::fclose(stream_) == 0;
  const int close_error = errno;
  stream_ = nullptr;
  if (!written && !failure_) failure_ = FileFailure::system(write_error);
  if (written && !closed && !failure_) failure_ = FileFailure::system(close_error);
  return written && closed;
}

bool OutputFile::keep() {
  if (close()) {
    if (staged_.commit()) return true;
    failure_ = staged_.failure();
    return false;
  }
  discard();
  return false;
}

void OutputFile::discard() {
  close();
  staged_.abandon();
}

// ---- OutputFileSet ----

std::FILE* OutputFileSet::open(const char* path) {
  OutputFile file;
  if (!file.open(path)) {
    failed_ = path;
    failure_ = file.failure();
    return nullptr;
  }
  files_.push_back(std::move(file));
  return files_.back().stream();
}

bool OutputFileSet::keep_all() {
  replaced_.clear();
  bool all_written = true;
  for (OutputFile& file : files_) {
    if (file.close() || !all_written) continue;
    all_written = false;
    failed_ = file.staged_.destination();
    failure_ = file.failure();
  }
  if (!all_written) {
    discard_all();
    return false;
  }
  // The main file names the others (a scene its buffer and images): it
  // takes its place last, so that it never stands beside older ones.
  for (std::size_t k = 1; k <= files_.size(); ++k) {
    StagedFile& staged = files_[k % files_.size()].staged_;
    const bool renamed = !staged.direct();
    std::string destination = staged.destination();
    if (!staged.commit()) {
      failed_ = destination;
      failure_ = staged.failure();
      discard_all();
      return false;
    }
    if (renamed) replaced_.push_back(std::move(destination));
  }
  files_.clear();
  return true;
}

void OutputFileSet::discard_all() {
  for (OutputFile& file : files_) {
    const bool had_failed = static_cast<bool>(failure_);
    file.discard();
    // A write that failed shows as its file is closed.
    if (!had_failed && file.failure()) {
      failed_ = file.staged_.destination();
      failure_ = file.failure();
    }
  }
  files_.clear();
}

// ---- The temporary files of the process ----

void remove_temporary_files_and_refuse_more() {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard<std::mutex> lock(files.mutex);
  files.refused = true;
  // A file being renamed at this moment is either in its place already
  // (then there is nothing to remove) or never gets there.
  for (const std::string& path : files.paths) remove_regular_file(path.c_str());
  files.paths.clear();
}

void allow_temporary_files() {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard<std::mutex> lock(files.mutex);
  files.refused = false;
}

std::size_t temporary_files_held() {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard<std::mutex> lock(files.mutex);
  return files.paths.size();
}

bool is_temporary_file_name(std::string_view name, unsigned long* pid) {
  // ".NAME.PID-N.tmp", NAME not empty.
  constexpr std::string_view END = ".tmp";
  if (name.size() < 1 + 1 + 1 + 1 + 1 + 1 + END.size() || name.front() != '.' ||
      name.substr(name.size() - END.size()) != END)
    return false;
  std::string_view rest = name.substr(1, name.size() - 1 - END.size());  // NAME.PID-N
  const std::size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == rest.size()) return false;
  for (char c : rest.substr(dash + 1))
    if (c < '0' || c > '9') return false;
  const std::size_t dot = rest.rfind('.', dash);
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == dash) return false;
  const std::string_view digits = rest.substr(dot + 1, dash - dot - 1);
  unsigned long value = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return false;
  *pid = value;
  return true;
}

unsigned long current_process_id() { return process_id_now(); }

#if defined(_WIN32)
bool process_is_running(unsigned long pid) {
  if (pid > 0xFFFFFFFFul) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) == 0 || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}
#else
bool process_is_running(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
#endif

}  // namespace common
