#pragma once
// SIGINT and SIGTERM (on Windows, Ctrl+C, Ctrl+Break and the console
// closing) during a run: the first one takes away every temporary file the
// process holds (common/output_file.h) and refuses new ones, and the run
// stops starting work, writes the record of what it finished and ends with
// status 128 + the signal's number (130, 143); a second one ends the
// process at once, after the same sweep.
//
// On POSIX the signals are blocked in the thread that makes the watch, and
// so in every thread it starts afterwards, and one thread of the watch's
// own takes them with sigtimedwait: no code runs in a signal handler. The
// mask is given back when the watch ends.

#include <atomic>
#include <thread>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace gamedata {

class InterruptionWatch {
 public:
  InterruptionWatch();
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

  // 0, or the number of the signal that came first (SIGINT 2, SIGTERM 15).
  int signal() const { return signal_.load(); }
  // Called when a signal came (from the watch's own thread).
  void received(int signal_number);

 private:
  std::atomic<int> signal_{0};
  std::atomic<bool> ending_{false};
  std::thread watcher_;
#if !defined(_WIN32)
  sigset_t old_mask_;  // the thread's before the watch
#endif
};

}  // namespace gamedata
