#pragma once
// A model tool's driver run in-process, as vortig or vortan would run it.

#include <string>
#include <vector>

#include "ogf/driver.h"
#include "ogf/model_texts.h"
#include "ogf/model_writer.h"
#include "tests/support/console_capture.h"

// Runs the driver with the tool's texts and writer on the arguments that
// follow the tool's name, in the current working directory.
inline ToolRun run_model_tool_captured(const ogf::ModelToolTexts& texts, const ogf::ModelWriterFactory& make_writer,
                                       std::vector<std::string> arguments) {
  CommandLine command_line("tool", std::move(arguments));
  return run_with_console([&](common::BufferedWriter& console) {
    return ogf::run_model_tool(command_line.argc(), command_line.argv(), texts, make_writer, console);
  });
}
