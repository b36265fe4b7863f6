#pragma once
// The entry of both model tools: command line, source and destination,
// version detection and the walk. The tools differ only in their texts and
// their writer.

#include <cstdint>
#include <cstdio>
#include <span>

#include "common/buffered_writer.h"
#include "ogf/model_exporter.h"
#include "ogf/model_texts.h"
#include "ogf/model_writer.h"

namespace ogf {

// What makes a model tool: its texts, its own writer, and the export it
// offers for the destinations that the export takes (none when empty).
struct ModelTool {
  const ModelToolTexts& texts;
  ModelWriterFactory make_writer;
  ModelExporterFactory make_exporter;
};

// The paths of one run: the source, the destination (null in dump mode),
// and what follows the destination on the command line (motion files, for
// an export; the tools' own writers ignore them).
struct ModelToolRun {
  const char* source_path = nullptr;
  const char* dest_path = nullptr;
  std::span<const char* const> motion_files = {};
};

// Runs one model tool; every console text goes to console, which is flushed
// before the call returns. Returns the process exit status.
int run_model_tool(int argc, char** argv, const ModelTool& tool, common::BufferedWriter& console);
// The same with the console on standard output.
int run_model_tool(int argc, char** argv, const ModelTool& tool);
// A tool without an export.
int run_model_tool(int argc, char** argv, const ModelToolTexts& texts, const ModelWriterFactory& make_writer,
                   common::BufferedWriter& console);

// The part of a run that follows the opening of the source: source is open
// for reading and holds source_size bytes, and it stays open.
// run_model_tool() opens the source by path and calls this; a caller with a
// stream of its own can call it directly.
int run_model_tool_on_source(std::FILE* source, std::uint64_t source_size, const ModelToolRun& run,
                             const ModelTool& tool, common::BufferedWriter& console);
// The same for a tool without an export; dest_path is null in dump mode.
int run_model_tool_on_source(std::FILE* source, std::uint64_t source_size, const char* dest_path,
                             const ModelToolTexts& texts, const ModelWriterFactory& make_writer,
                             common::BufferedWriter& console);

}  // namespace ogf
