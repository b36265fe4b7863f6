#pragma once
// The entry of both model tools: command line, source and destination,
// version detection and the walk. The tools differ only in their texts and
// their writer.

#include <cstdint>
#include <cstdio>

#include "common/buffered_writer.h"
#include "ogf/model_texts.h"
#include "ogf/model_writer.h"

namespace ogf {

// Runs one model tool; every console text goes to console, which is flushed
// before the call returns. make_writer makes the tool's writer in
// conversion mode. Returns the process exit status.
int run_model_tool(int argc, char** argv, const ModelToolTexts& texts, const ModelWriterFactory& make_writer,
                   common::BufferedWriter& console);

// The same with the console on standard output.
int run_model_tool(int argc, char** argv, const ModelToolTexts& texts, const ModelWriterFactory& make_writer);

// The part of a run that follows the opening of the source: source is open
// for reading and holds source_size bytes, and it stays open; dest_path is
// null in dump mode. run_model_tool() opens the source by path and calls
// this; a caller with a stream of its own can call it directly.
int run_model_tool_on_source(std::FILE* source, std::uint64_t source_size, const char* dest_path,
                             const ModelToolTexts& texts, const ModelWriterFactory& make_writer,
                             common::BufferedWriter& console);

}  // namespace ogf
