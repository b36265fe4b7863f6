#pragma once
// A limit on the size of the files this process writes, for the tests of
// writes that fail half-way through. While a FileSizeLimit lives, a write
// that would take a file past `max_bytes` fails with EFBIG; SIGXFSZ, whose
// default action would end the process, is ignored meanwhile. Both come
// back as they were when it goes.
//
// POSIX only (setrlimit, sigaction): the one place the tests use them.
// Windows has no such limit: there the limit is never active, and the tests
// that need it skip.

#include <cstdint>

#if defined(_WIN32)

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uintmax_t) {}
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return false; }
};

#else

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t max_bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved_action_valid_ = sigaction(SIGXFSZ, &ignore, &saved_action_) == 0;
    if (getrlimit(RLIMIT_FSIZE, &saved_limit_) != 0) return;
    rlimit limit = saved_limit_;
    limit.rlim_cur = saved_limit_.rlim_max == RLIM_INFINITY ? max_bytes : std::min(max_bytes, saved_limit_.rlim_max);
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (active_) setrlimit(RLIMIT_FSIZE, &saved_limit_);
    if (saved_action_valid_) sigaction(SIGXFSZ, &saved_action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // False when the limit could not be set; the test should then skip.
  bool active() const { return active_; }

 private:
  rlimit saved_limit_{};
  struct sigaction saved_action_ {};
  bool saved_action_valid_ = false;
  bool active_ = false;
};

#endif
