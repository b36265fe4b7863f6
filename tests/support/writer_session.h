#pragma once
// A model writer under test, driven operation by operation the way the
// reader drives it: a destination that is a real file, and the vertex
// records of every layout. Tests run it in a
// ScratchDirectory that is the working directory (the .x writer keeps its
// temporary files in the current directory).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "ogf/records.h"
#include "tests/support/files.h"

// One run of a tool: its destination, which the writer under test is made
// with. Several runs may share one working directory, as runs share a
// directory.
class WriterRun {
 public:
  explicit WriterRun(const char* dest_name = "out.txt") : dest_name_(dest_name) {
    file_ = std::fopen(dest_name, "wb");
    if (file_ == nullptr) throw std::runtime_error("cannot create the destination");
    writer_ = std::make_unique<common::BufferedWriter>(file_);
  }
  ~WriterRun() { close(); }
  WriterRun(const WriterRun&) = delete;
  WriterRun& operator=(const WriterRun&) = delete;

  // Closes the destination as the driver does at the end of a run and
  // returns everything written to it.
  std::string finish() {
    close();
    return read_file(dest_name_).value_or("<no destination>");
  }

  common::BufferedWriter& dest() { return *writer_; }

 private:
  void close() {
    if (file_ == nullptr) return;
    writer_.reset();
    std::fclose(file_);
    file_ = nullptr;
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
    {.layout = &ogf::VERTEX60, .vertex_type_id = 1},     {.layout = &ogf::VERTEX60, .vertex_type_id = 0x12071980},
    {.layout = &ogf::VERTEX64, .vertex_type_id = 2},     {.layout = &ogf::VERTEX64, .vertex_type_id = 0x240E3300},
    {.layout = &ogf::VERTEX70, .vertex_type_id = 3},     {.layout = &ogf::VERTEX72, .vertex_type_id = 3},
    {.layout = &ogf::VERTEX70, .vertex_type_id = 0x481C6600}, {.layout = &ogf::VERTEX76, .vertex_type_id = 4},
    {.layout = &ogf::VERTEX76, .vertex_type_id = 0x5A237F80},
    {.layout = &ogf::VERTEX32, .vertex_type_id = 0x112}, {.layout = &ogf::VERTEX36, .vertex_type_id = 1},
    {.layout = &ogf::VERTEX36, .vertex_type_id = 0x12071980},
};

// Vertex records of one layout and the block that the reader would hand on.
struct VertexFixture {
  const ogf::VertexLayout* layout = nullptr;
  std::uint32_t vertex_type_id = 0;
  std::uint32_t vertex_count = 0;
  std::vector<std::uint8_t> records = {};

  ogf::VertexBlock block() const {
    return ogf::VertexBlock{vertex_type_id, vertex_count, layout, std::span<const std::uint8_t>(records)};
  }
};
