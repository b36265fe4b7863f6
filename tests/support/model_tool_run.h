#pragma once
// A model tool's driver run in-process, as vortig or vortan would run it.

#include <memory>
#include <string>
#include <vector>

#include "ogf/driver.h"
#include "ogf/model_texts.h"
#include "ogf/streaming_conversion.h"
#include "tests/support/console_capture.h"

// A tool whose every destination goes to one streaming writer, made by
// make_writer on the destination's stream.
template <typename Writer>
struct StreamingTool {
  explicit StreamingTool(typename ogf::StreamingConversion<Writer>::MakeWriter make_writer)
      : kinds{{"", [make_writer](const ogf::ConversionRequest& request) -> std::unique_ptr<ogf::Conversion> {
                 return std::make_unique<ogf::StreamingConversion<Writer>>(request.dest_path, make_writer);
               }}} {}
  ogf::ConversionKind kinds[1];
};

// Runs the driver with the tool's texts and conversions on the arguments
// that follow the tool's name, in the current working directory.
inline ToolRun run_model_tool_captured(const ogf::ModelTool& tool, std::vector<std::string> arguments) {
  CommandLine command_line("tool", std::move(arguments));
  return run_with_console([&](common::BufferedWriter& console) {
    return ogf::run_model_tool(command_line.argc(), command_line.argv(), tool, console);
  });
}
