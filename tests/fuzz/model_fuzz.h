#pragma once
// The fuzz input as a model file for the model tools' driver, which opens
// its source by path: a memory file that each input rewrites, and a console
// that swallows the dump. One per process, made on first use.
//
// A held pose prints its key once per frame, whatever its record's size, so
// a forged frame count can print for hours. The console therefore takes at
// most CONSOLE_CAP bytes per run and refuses the rest, which ends such a
// repetition; a run stays well inside libFuzzer's time-out.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ogf/driver.h"
#include "tests/support/console_capture.h"
#include "tests/support/failing_streams.h"

class FuzzModelSource {
 public:
  static constexpr std::size_t CONSOLE_CAP = 4 << 20;

  explicit FuzzModelSource(const char* memory_file_name) : console_(CONSOLE_CAP) {
    source_fd_ = memfd_create(memory_file_name, 0);
    if (source_fd_ < 0) std::abort();
    source_path_ = "/proc/self/fd/" + std::to_string(source_fd_);
    if (console_.file() == nullptr) std::abort();
  }
  FuzzModelSource(const FuzzModelSource&) = delete;
  FuzzModelSource& operator=(const FuzzModelSource&) = delete;

  const std::string& path() const { return source_path_; }

  // Makes the input the whole content of the source file.
  void hold(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(source_fd_, 0) != 0) std::abort();
    std::size_t written = 0;
    while (written < size) {
      ssize_t n = pwrite(source_fd_, data + written, size - written, static_cast<off_t>(written));
      if (n <= 0) std::abort();
      written += static_cast<std::size_t>(n);
    }
  }

  // Runs the driver as `tool SOURCE` (dump mode) when dest is null, else as
  // `tool SOURCE dest` (conversion mode).
  void run(const char* tool, const char* dest, const ogf::ModelTool& model_tool) {
    std::vector<std::string> arguments{source_path_};
    if (dest != nullptr) arguments.push_back(dest);
    CommandLine command_line(tool, std::move(arguments));
    console_.reset();
    common::BufferedWriter console(console_.file());
    ogf::run_model_tool(command_line.argc(), command_line.argv(), model_tool, console);
  }

 private:
  int source_fd_ = -1;
  std::string source_path_;
  CappedSink console_;
};
