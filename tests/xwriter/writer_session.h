#pragma once
// A writer under test, run the way the driver runs it: in a fresh working
// directory of its own (the .x writer keeps its temporary files in the
// current directory, and the texture tests look for files there), with a
// ogf::DecoderState in conversion mode whose destination is a real file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "ogf/model_writer.h"
#include "tests/support/scratch_directory.h"

// Changes into a new empty directory for its lifetime, and removes it.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()), path_(make_scratch_directory("writers-")) {
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The whole content of a file in the working directory, or nothing when it
// does not exist.
inline std::optional<std::string> read_whole_file(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_whole_file(const std::filesystem::path& name, std::string_view content) {
  std::ofstream out(name, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// One run of a tool: the ogf::DecoderState of a process and its destination.
// Several runs may share one ScratchDirectory, as runs share a directory.
class WriterRun {
 public:
  explicit WriterRun(const char* dest_name = "out.txt") : dest_name_(dest_name) {
    file_ = std::fopen(dest_name, "wb");
    if (file_ == nullptr) throw std::runtime_error("cannot create the destination");
    writer_ = std::make_unique<common::BufferedWriter>(file_);
    state.conversion_mode = true;
    state.dest_file = writer_.get();
  }
  ~WriterRun() { close(); }
  WriterRun(const WriterRun&) = delete;
  WriterRun& operator=(const WriterRun&) = delete;

  // Closes the destination as the driver does at the end of a run and
  // returns everything written to it.
  std::string finish() {
    close();
    return read_whole_file(dest_name_).value_or("<no destination>");
  }

  ogf::DecoderState state;

 private:
  void close() {
    if (file_ == nullptr) return;
    writer_.reset();
    std::fclose(file_);
    file_ = nullptr;
    state.dest_file = nullptr;
  }
  std::string dest_name_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<common::BufferedWriter> writer_;
};

// Every layout of both versions under each type id that selects it.
struct LayoutCase {
  const ogf::VertexLayout* layout;
  std::uint32_t vertex_type_id;
};
inline const LayoutCase EVERY_LAYOUT_CASE[] = {
    {&ogf::VERTEX60, 1}, {&ogf::VERTEX60, 0x12071980}, {&ogf::VERTEX64, 2},     {&ogf::VERTEX64, 0x240E3300},
    {&ogf::VERTEX72, 3}, {&ogf::VERTEX76, 4},          {&ogf::VERTEX32, 0x112}, {&ogf::VERTEX36, 1},
    {&ogf::VERTEX36, 0x12071980},
};

// Vertex records of one layout and the block that the reader would hand on.
struct VertexFixture {
  const ogf::VertexLayout* layout = nullptr;
  std::uint32_t vertex_type_id = 0;
  std::uint32_t vertex_count = 0;
  std::vector<std::uint8_t> records;

  ogf::VertexBlock block() const {
    return ogf::VertexBlock{vertex_type_id, vertex_count, layout, std::span<const std::uint8_t>(records)};
  }
};
