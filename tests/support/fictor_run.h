#pragma once
// fictor run in-process, with what it puts on standard output and standard
// error captured (for the tests that link fictor's command line).

#include <string>
#include <utility>
#include <vector>

#include "common/buffered_writer.h"
#include "fictor/commands.h"
#include "tests/support/console_capture.h"

struct FictorRun {
  int status = -1;
  std::string out, err;
};

inline FictorRun run_fictor_in_process(std::vector<std::string> arguments) {
  CommandLine command_line("fictor", std::move(arguments));
  CapturedFile out_file, err_file;
  FictorRun result;
  {
    common::BufferedWriter out(out_file.file()), err(err_file.file());
    fictor::Console console{out, err};
    result.status = fictor::run_fictor(command_line.argc(), command_line.argv(), console);
  }
  result.out = out_file.text();
  result.err = err_file.text();
  return result;
}
