#include "gamedata/interruption.h"

#include <cstdlib>

#include "common/output_file.h"

#if defined(_WIN32)
#include "common/windows_headers.h"
#else
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#endif

namespace gamedata {

constexpr int SIGNAL_INTERRUPT = 2;
constexpr int SIGNAL_TERMINATE = 15;

void InterruptionWatch::received(int signal_number) {
  common::remove_temporary_files_and_refuse_more();
  int none = 0;
  if (!signal_.compare_exchange_strong(none, signal_number)) {
    // The second one: the user does not want to wait for the work in hand.
    std::_Exit(128 + signal_.load());
  }
}

#if defined(_WIN32)

namespace {

std::atomic<InterruptionWatch*> current_watch{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  InterruptionWatch* watch = current_watch.load();
  if (watch == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: watch->received(SIGNAL_INTERRUPT); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: watch->received(SIGNAL_TERMINATE); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
  current_watch.store(this);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

InterruptionWatch::~InterruptionWatch() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  current_watch.store(nullptr);
}

#else

InterruptionWatch::InterruptionWatch() {
  static_assert(SIGINT == SIGNAL_INTERRUPT && SIGTERM == SIGNAL_TERMINATE);
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGINT);
  sigaddset(&wanted, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &wanted, &old_mask_);
  watcher_ = std::thread([this, wanted] {
    // A pause now and then to see whether the watch is ending; the end
    // also wakes it with a signal of its own.
    const timespec pause{0, 100 * 1000 * 1000};
    while (!ending_.load()) {
      const int got = sigtimedwait(&wanted, nullptr, &pause);
      if ((got == SIGINT || got == SIGTERM) && !ending_.load()) received(got);
    }
  });
}

InterruptionWatch::~InterruptionWatch() {
  ending_.store(true);
  // Sent to the watch's thread alone, which takes it (or has left its loop
  // and takes it with it). A signal from outside that comes now finds the
  // mask given back below, and does what it would have done without the
  // watch.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

#endif

}  // namespace gamedata
