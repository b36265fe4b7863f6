#pragma once
// The entry of both model tools: command line, source and destination,
// version detection and the walk. The tools differ only in their texts and
// their table of conversions.

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "common/buffered_writer.h"
#include "ogf/chunk_walker.h"
#include "ogf/conversion.h"
#include "ogf/damage.h"
#include "ogf/model_texts.h"

namespace ogf {

// What makes a model tool: its texts, and its conversion for each kind of
// destination.
struct ModelTool {
  const ModelToolTexts& texts;
  std::span<const ConversionKind> conversions;
};

// The paths of one run: the source, the destination (null in dump mode),
// and what follows the destination on the command line.
struct ModelToolRun {
  const char* source_path = nullptr;
  const char* dest_path = nullptr;
  std::span<const char* const> extra_arguments = {};
};

// Runs one model tool; every console text goes to console, which is flushed
// before the call returns. Returns the process exit status.
int run_model_tool(int argc, char** argv, const ModelTool& tool, common::BufferedWriter& console);
// The same with the console on standard output.
int run_model_tool(int argc, char** argv, const ModelTool& tool);

// The part of a run that follows the opening of the source: source is open
// for reading and holds source_size bytes, and it stays open.
// run_model_tool() opens the source by path and calls this; a caller with a
// stream of its own can call it directly.
int run_model_tool_on_source(std::FILE* source, std::uint64_t source_size, const ModelToolRun& run,
                             const ModelTool& tool, common::BufferedWriter& console);

// Reads a whole model file into model, printing nothing; false when the
// source could not be read or is not a model of format version 3 or 4.
bool read_model(const ByteSource& source, Model* model);
bool read_model(std::FILE* source, std::uint64_t source_size, Model* model);

// What a conversion's reading of a source found.
enum class ModelReading {
  MODEL,            // a model of format version 3 or 4, read to its end
  MOTION_FILE,      // a motion file: nothing to convert
  UNKNOWN_VERSION,  // not a model of a version the reader knows
  READ_FAILED,      // an I/O error
};

// Reads a source as a conversion reads it, into model, printing nothing:
// what it finds damaged, as conversion mode would say it, goes to
// `damage` as values, in file order.
ModelReading read_model_for_conversion(const ByteSource& source, Model* model, std::vector<Damage>* damage);
// The same with the damage as the lines that conversion mode prints
// ("!!! chunk 0x03: only 3 of 4 vertices in the payload\n").
ModelReading read_model_for_conversion(std::FILE* source, std::uint64_t source_size, Model* model,
                                       common::BufferedWriter& damage);

}  // namespace ogf
