#pragma once
// Runs a tool in-process as its main() would, with its console captured:
// the command line as argc/argv, and a console that writes into a
// temporary file (binary, so the bytes come back unchanged on every
// platform) through the buffered writer the tools print with.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_writer.h"

// A temporary file that collects what is written to it.
class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("no temporary file for the console");
  }
  ~CapturedFile() { std::fclose(file_); }
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;

  std::FILE* file() const { return file_; }
  // Everything written so far; later writes go on at the end.
  std::string text() const {
    std::string data;
    std::fflush(file_);
    std::rewind(file_);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file_)) > 0) data.append(block, got);
    std::fseek(file_, 0, SEEK_END);
    return data;
  }

 private:
  std::FILE* file_;
};

// The tool's name and its arguments as main() gets them.
class CommandLine {
 public:
  CommandLine(std::string tool, std::vector<std::string> arguments) : words_(std::move(arguments)) {
    words_.insert(words_.begin(), std::move(tool));
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

struct ToolRun {
  int status = -1;
  std::string console;
};

// Calls run(console) with a fresh captured console and returns what it
// returned and everything it printed.
template <class Run>
ToolRun run_with_console(Run&& run) {
  CapturedFile capture;
  ToolRun result;
  {
    common::BufferedWriter console(capture.file());
    result.status = run(console);
  }
  result.console = capture.text();
  return result;
}
