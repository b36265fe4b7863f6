#pragma once
// The entry of both model tools: command line, source and destination,
// version detection and the walk. The tools differ only in their texts and
// their writer.

#include "common/buffered_writer.h"
#include "ogf/decoder_state.h"
#include "ogf/model_texts.h"

// Runs one model tool; every console text goes to console, which is flushed
// before the call returns. Returns the process exit status.
int run_model_tool(int argc, char** argv, const ModelToolTexts& texts, ModelWriter& writer, BufferedWriter& console);

// The same with the console on standard output.
int run_model_tool(int argc, char** argv, const ModelToolTexts& texts, ModelWriter& writer);
