#pragma once
// The interface through which the reader hands a model's geometry to the
// writer of the tool it is built into: vortig's .x writer (xwriter/) or
// vortan's POV-Ray writer (povwriter/). A writer is made for one run with
// the destination it writes to, and owns whatever else it keeps (counters,
// files of its own). The reader calls it only in conversion mode, in file
// order: the prologue once, then for each mesh its texture, vertex and
// index chunks as they come. No operation returns a result; at the end the
// driver asks the writer whether a file of its own failed.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "common/buffered_writer.h"
#include "ogf/records.h"

namespace ogf {

class ModelWriter {
 public:
  virtual ~ModelWriter() = default;
  // Once, right after the destination is opened.
  virtual void write_prologue() = 0;
  // The texture name: texture_name up to its first zero byte.
  virtual void write_texture(std::string_view name) = 0;
  virtual void write_vertices(const VertexBlock& block) = 0;
  // The indices as read, three per triangle; indices.size() is the count.
  virtual void write_indices(std::span<const std::uint16_t> indices) = 0;
  // The first file of the writer's own, beside the destination, that this
  // run could not write or read back in full; null when there is none. The
  // driver names it at the end and fails the run.
  virtual const char* failed_file() const { return nullptr; }
};

// Makes the tool's writer for one run, writing to dest.
using ModelWriterFactory = std::function<std::unique_ptr<ModelWriter>(common::BufferedWriter& dest)>;

}  // namespace ogf
