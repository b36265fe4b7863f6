#pragma once
// The fuzz input as a model file for the model tools' driver, which opens
// its source by path: a memory file that each input rewrites, and a console
// that swallows the dump. One per process, made on first use.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ogf/driver.h"

class FuzzModelSource {
 public:
  explicit FuzzModelSource(const char* memory_file_name) {
    source_fd_ = memfd_create(memory_file_name, 0);
    if (source_fd_ < 0) std::abort();
    source_path_ = "/proc/self/fd/" + std::to_string(source_fd_);
    console_ = std::fopen("/dev/null", "wb");
    if (console_ == nullptr) std::abort();
  }
  FuzzModelSource(const FuzzModelSource&) = delete;
  FuzzModelSource& operator=(const FuzzModelSource&) = delete;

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
  void run(const char* tool, const char* dest, const ModelToolTexts& texts, ModelWriter& writer) {
    std::string tool_arg = tool, dest_arg = dest != nullptr ? dest : "";
    char* argv[] = {tool_arg.data(), source_path_.data(), dest != nullptr ? dest_arg.data() : nullptr, nullptr};
    BufferedWriter console(console_);
    run_model_tool(dest != nullptr ? 3 : 2, argv, texts, writer, console);
  }

 private:
  int source_fd_ = -1;
  std::string source_path_;
  std::FILE* console_ = nullptr;
};
