#pragma once
// Runs a model tool in-process on a fixture built in code, and captures
// what it prints and what it hands to its writer.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ogf/driver.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/console_capture.h"
#include "tests/support/files.h"
#include "tests/support/model_tool_run.h"
#include "tests/support/scratch_directory.h"

// Every writer call of the runs of one test, as one line of text each.
struct WriterCalls {
  std::vector<std::string> calls;
};

// Records every writer call into a WriterCalls, and checks that the
// records of a vertex block match its count.
class RecordingWriter {
 public:
  explicit RecordingWriter(WriterCalls& log) : calls(log.calls) {}
  std::vector<std::string>& calls;

  void write_prologue() { calls.push_back("prologue"); }
  void write_texture(std::string_view name) { calls.push_back("texture " + std::string(name)); }
  void write_vertices(const ogf::VertexBlock& block) {
    std::string call = "vertices " + std::to_string(block.vertex_type_id) + " " + std::to_string(block.vertex_count);
    if (block.layout != nullptr) {
      EXPECT_EQ(block.records.size(), std::size_t{block.vertex_count} * block.layout->record_size);
      call += std::string(" ") + block.layout->name;
      for (std::uint32_t k = 0; k < block.vertex_count; ++k)
        call += " " + std::to_string(static_cast<int>(block.vertex(k).position(0)));
    } else {
      EXPECT_TRUE(block.records.empty());
    }
    calls.push_back(call);
  }
  void write_indices(std::span<const std::uint16_t> indices) {
    std::string call = "indices " + std::to_string(indices.size());
    for (std::uint16_t i : indices) call += " " + std::to_string(i);
    calls.push_back(call);
  }
};

class ModelToolTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }

  std::string write_fixture(const std::vector<std::uint8_t>& bytes, const std::string& name = "model.ogf") {
    std::string p = path(name);
    EXPECT_TRUE(write_file(p, bytes));
    return p;
  }

  // Runs the tool with the given arguments (after the tool name).
  ToolRun run(std::vector<std::string> args, const ogf::ModelToolTexts& texts = ogf::VORTIG_TEXTS) {
    StreamingTool<RecordingWriter> tool(recording_writer());
    return run_model_tool_captured(ogf::ModelTool{texts, tool.kinds}, std::move(args));
  }

  // Runs the tool on a source stream that is open already (dest null: dump
  // mode).
  ToolRun run_on_source(std::FILE* source, std::uint64_t source_size, const char* dest) {
    StreamingTool<RecordingWriter> tool(recording_writer());
    return run_with_console([&](common::BufferedWriter& console) {
      return ogf::run_model_tool_on_source(source, source_size, ogf::ModelToolRun{.dest_path = dest},
                                           ogf::ModelTool{ogf::VORTIG_TEXTS, tool.kinds}, console);
    });
  }

  // Dump mode on a fixture; returns the console.
  ToolRun dump(const std::vector<std::uint8_t>& bytes) { return run({write_fixture(bytes)}); }
  // Conversion mode on a fixture.
  ToolRun convert(const std::vector<std::uint8_t>& bytes) { return run({write_fixture(bytes), path("out.x")}); }

  // Makes a writer that records into `writer`.
  ogf::StreamingConversion<RecordingWriter>::MakeWriter recording_writer() {
    return [this](common::BufferedWriter&) { return std::make_unique<RecordingWriter>(writer); };
  }

  WriterCalls writer;
  ScratchDirectory dir_;
};

// The console of a dump without its first line ("output to screen"), the
// version line and the "Full size" line, and without the "Chunk #" lines,
// so a test can compare the decoders' lines alone.
inline std::string decoder_lines(const std::string& console) {
  std::string out;
  std::size_t start = 0;
  while (start < console.size()) {
    std::size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size() - 1;
    std::string line = console.substr(start, end - start + 1);
    start = end + 1;
    if (line.rfind("X-Ray ", 0) == 0 || line.rfind("Full size", 0) == 0 || line.rfind("Chunk #", 0) == 0 ||
        line.rfind("--> SubChunk", 0) == 0 || line.rfind("----> Chunk", 0) == 0)
      continue;
    out += line;
  }
  return out;
}

// A version 4 file: its header chunk, then the given chunks.
inline std::vector<std::uint8_t> v4_file(const ChunkBuilder& chunks) {
  ChunkBuilder b;
  b.header_v4();
  b.bytes(chunks.data());
  return b.data();
}
// A version 3 file: its header chunk, then the given chunks.
inline std::vector<std::uint8_t> v3_file(const ChunkBuilder& chunks) {
  ChunkBuilder b;
  b.header_v3();
  b.bytes(chunks.data());
  return b.data();
}

// The console lines of a v4 header chunk as made by ChunkBuilder::header_v4().
inline const std::string DEFAULT_HEADER_V4_DUMP =
    " * 0x01 OGF_HEADER: version is 0x04, type: 0x01, shader_id: 0x0000\n"
    " bbox (0.000000,0.000000,0.000000) - (0.000000,0.000000,0.000000)\n"
    " bsphere (0.000000 0.000000 0.000000), r = 0.000000\n";
inline const std::string DEFAULT_HEADER_V3_DUMP = " * 0x01 OGF_HEADER: version is 0x03, type: 0x01\n";
