#pragma once
// A model tool run through its driver, for the end-to-end writer tests.

#include <cstdio>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "ogf/model_writer.h"
#include "ogf/driver.h"
#include "ogf/model_texts.h"

// Runs a model tool's driver on argv in the current directory, its console
// into a scratch file; returns the exit status.
inline int run_tool(const ogf::ModelToolTexts& texts, ogf::ModelWriter& writer, std::vector<std::string> arguments,
                    std::string* console_text = nullptr) {
  std::vector<char*> argv;
  std::string tool = "tool";
  argv.push_back(tool.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  std::FILE* console_file = std::tmpfile();
  int status;
  {
    common::BufferedWriter console(console_file);
    status = ogf::run_model_tool(static_cast<int>(argv.size()), argv.data(), texts, writer, console);
  }
  if (console_text != nullptr) {
    console_text->clear();
    std::rewind(console_file);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, console_file)) > 0) console_text->append(block, got);
  }
  std::fclose(console_file);
  return status;
}
