#pragma once
// fictor run in-process, with what it puts on standard output and standard
// error captured (for the tests that link fictor's command line); on POSIX
// also in a child process as a user whom file modes bind.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_writer.h"
#include "fictor/commands.h"
#include "tests/support/console_capture.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

struct FictorRun {
  int status = -1;
  std::string out, err;
};

namespace fictor_run_detail {

inline int run_into(CommandLine& command_line, const CapturedFile& out_file, const CapturedFile& err_file) {
  common::BufferedWriter out(out_file.file()), err(err_file.file());
  fictor::Console console{out, err};
  return fictor::run_fictor(command_line.argc(), command_line.argv(), console);
}

}  // namespace fictor_run_detail

inline FictorRun run_fictor_in_process(std::vector<std::string> arguments) {
  CommandLine command_line("fictor", std::move(arguments));
  CapturedFile out_file, err_file;
  FictorRun result;
  result.status = fictor_run_detail::run_into(command_line, out_file, err_file);
  result.out = out_file.text();
  result.err = err_file.text();
  return result;
}

#if !defined(_WIN32)
// The same in a child process that runs as the unprivileged user (nobody)
// where this one is root, whom no mode refuses: for the runs that must meet
// the permissions of files. The files and folders it needs must be open to
// that user. Nothing when the child cannot become that user.
inline std::optional<FictorRun> run_fictor_unprivileged(std::vector<std::string> arguments) {
  constexpr uid_t NOBODY = 65534;
  constexpr int CANNOT_BECOME_NOBODY = 126;  // no status of fictor's
  CommandLine command_line("fictor", std::move(arguments));
  CapturedFile out_file, err_file;
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(CANNOT_BECOME_NOBODY);
    const int status = fictor_run_detail::run_into(command_line, out_file, err_file);
    std::fflush(out_file.file());
    std::fflush(err_file.file());
    _exit(status);
  }
  int wait_status = 0;
  FictorRun result;  // status -1: the child did not exit normally
  if (child > 0 && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    if (WEXITSTATUS(wait_status) == CANNOT_BECOME_NOBODY) return std::nullopt;
    result.status = WEXITSTATUS(wait_status);
  }
  result.out = out_file.text();
  result.err = err_file.text();
  return result;
}
#endif
