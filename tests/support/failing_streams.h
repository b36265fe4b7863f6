#pragma once
// Streams that fail on purpose, for the failure paths of the tools: a source
// whose reads fail with an I/O error past a given byte (glibc's fopencookie),
// a sink that takes a given number of bytes and refuses the rest, and the
// full device, on which every write fails.
//
// The first two need a C runtime that builds a stream on callbacks; where
// there is none (Windows' msvcrt) they give no stream, and the tests that
// need them skip with a note.

#include <stdio.h>
#if defined(__GLIBC__)
#include <sys/types.h>
#define FAILING_STREAMS_AVAILABLE 1
#else
#define FAILING_STREAMS_AVAILABLE 0
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// Serves bytes from memory; a read that starts at or past readable_bytes
// fails with an I/O error (errno EIO), while the bytes before it read normally. The
// stream owns its copy of the bytes; fclose() releases it.
inline std::FILE* open_source_failing_at(std::vector<std::uint8_t> bytes, std::size_t readable_bytes) {
#if !FAILING_STREAMS_AVAILABLE
  (void)bytes;
  (void)readable_bytes;
  return nullptr;
#else
  struct Source {
    std::vector<std::uint8_t> bytes;
    std::size_t readable;
    std::size_t pos = 0;
  };
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->pos >= s->bytes.size()) return 0;
    if (s->pos >= s->readable) {
      errno = EIO;
      return -1;
    }
    std::size_t n = std::min({size, s->bytes.size() - s->pos, s->readable - s->pos});
    std::memcpy(buffer, s->bytes.data() + s->pos, n);
    s->pos += n;
    return static_cast<ssize_t>(n);
  };
  io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
    auto* s = static_cast<Source*>(cookie);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(s->pos)
                                                                : static_cast<off64_t>(s->bytes.size());
    if (base + *offset < 0) return -1;
    s->pos = static_cast<std::size_t>(base + *offset);
    *offset = static_cast<off64_t>(s->pos);
    return 0;
  };
  io.close = [](void* cookie) -> int {
    delete static_cast<Source*>(cookie);
    return 0;
  };
  auto* source = new Source{std::move(bytes), readable_bytes};
  std::FILE* file = fopencookie(source, "rb", io);
  if (file == nullptr) delete source;
  return file;
#endif
}

// A console that counts what it takes and refuses every byte past its
// capacity, so that a run whose output passes a cap is cut off there.
// Unbuffered: every write reaches the count at once.
class CappedSink {
 public:
  explicit CappedSink(std::size_t capacity) : capacity_(capacity) {
#if FAILING_STREAMS_AVAILABLE
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
      auto* sink = static_cast<CappedSink*>(cookie);
      std::size_t n = std::min(size, sink->capacity_ - sink->taken_);
      sink->taken_ += n;
      return static_cast<ssize_t>(n);  // short: glibc marks the stream failed
    };
    file_ = fopencookie(this, "wb", io);
    if (file_ != nullptr) setvbuf(file_, nullptr, _IONBF, 0);
#endif
  }
  ~CappedSink() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CappedSink(const CappedSink&) = delete;
  CappedSink& operator=(const CappedSink&) = delete;

  std::FILE* file() const { return file_; }
  std::size_t taken() const { return taken_; }
  // Starts a new count and clears the stream's error.
  void reset() {
    taken_ = 0;
    if (file_ != nullptr) std::clearerr(file_);
  }

 private:
  std::size_t capacity_;
  std::size_t taken_ = 0;
  std::FILE* file_ = nullptr;
};

// Every write to this device fails with "no space left".
inline constexpr const char* FULL_DEVICE = "/dev/full";
inline bool full_device_present() {
#if defined(_WIN32)
  return false;  // a POSIX device: Windows has none, and Wine would open the host's
#endif
  std::FILE* f = std::fopen(FULL_DEVICE, "wb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}
