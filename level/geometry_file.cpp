/*
 * Turns the bytes of a geometry file into lists of vertex buffers, index buffers and sliding
 * windows, checking the element count of each entry against the bytes left before using it. The
 * buffers are spans into the file's own bytes, while the windows are decoded into values. Each
 * list is read in file order and stops at the first entry that cannot be read, so an entry's place
 * in its list is its number in the file.
 */
#include "level/geometry_file.h"

#include "level/chunks.h"
#include "level/level_format.h"
#include "level/vertex_format.h"

namespace level {

namespace {

void read_vertex_buffers(std::span<const std::uint8_t> payload, GeometryFile& file, const Reporter& reporter) {
  common::ByteCursor cursor(payload);
  if (!cursor.read_u32(&file.declared_vertex_buffers)) {
    reporter.report(Fault::CUT, {FSL_VB});
    return;
  }
  for (std::uint32_t b = 0; b < file.declared_vertex_buffers; ++b) {
    const Reporter buffer_reporter = reporter.about(Subject::VERTEX_BUFFER, b);
    const DeclarationRead declaration =
        read_declaration(std::span<const std::uint8_t>(cursor.current(), cursor.remaining()), buffer_reporter);
    // A declaration without its end, or with an element whose size is not
    // known, cannot be stepped over: the buffers after it are not read.
    if (declaration.bytes == 0 || !declaration.stride) return;
    const std::uint32_t stride = *declaration.stride;
    cursor.skip(declaration.bytes);
    VertexBuffer buffer;
    buffer.format = declaration.format;
    // The count is compared by division, so no product can overflow: with a stride of 32 and 100
    // bytes left, 3 vertices pass and 4 are a cut. The test on the stride keeps a zero out of the
    // divisor.
    if (!cursor.read_u32(&buffer.vertex_count) || (stride > 0 && buffer.vertex_count > cursor.remaining() / stride)) {
      buffer_reporter.report(Fault::CUT, {FSL_VB});
      return;
    }
    cursor.read_bytes(std::size_t{buffer.vertex_count} * stride, &buffer.vertices);
    file.vertex_buffers.push_back(buffer);
  }
}

void read_index_buffers(std::span<const std::uint8_t> payload, GeometryFile& file, const Reporter& reporter) {
  common::ByteCursor cursor(payload);
  if (!cursor.read_u32(&file.declared_index_buffers)) {
    reporter.report(Fault::CUT, {FSL_IB});
    return;
  }
  for (std::uint32_t b = 0; b < file.declared_index_buffers; ++b) {
    IndexBuffer buffer;
    if (!cursor.read_u32(&buffer.index_count) || buffer.index_count > cursor.remaining() / 2) {
      reporter.about(Subject::INDEX_BUFFER, b).report(Fault::CUT, {FSL_IB});
      return;
    }
    cursor.read_bytes(std::size_t{buffer.index_count} * 2, &buffer.indices);
    file.index_buffers.push_back(buffer);
  }
}

void read_swis(std::span<const std::uint8_t> payload, GeometryFile& file, const Reporter& reporter) {
  common::ByteCursor cursor(payload);
  std::uint32_t count = 0;
  if (!cursor.read_u32(&count)) {
    reporter.report(Fault::CUT, {FSL_SWIS});
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    SlidingWindows windows;
    if (!read_sliding_windows(cursor, &windows)) {
      reporter.about(Subject::SWI, i).report(Fault::CUT, {FSL_SWIS});
      return;
    }
    file.swis.push_back(std::move(windows));
  }
}

}  // namespace

bool read_sliding_windows(common::ByteCursor& cursor, SlidingWindows* out) {
  std::uint32_t count = 0;
  // Bounding the count by the bytes left keeps the resize below in proportion to the data, and the
  // reads of 4 + 2 + 2 bytes a window cannot run out. 20 bytes left allow 2 windows.
  if (!cursor.skip(SWI_RESERVED_SIZE) || !cursor.read_u32(&count) || count > cursor.remaining() / SWI_WINDOW_SIZE)
    return false;
  out->resize(count);
  for (SlidingWindow& w : *out) {
    cursor.read_u32(&w.offset);
    cursor.read_u16(&w.triangles);
    cursor.read_u16(&w.vertices);
  }
  return true;
}

GeometryFile read_geometry_file(std::vector<std::uint8_t> bytes, const Reporter& reporter) {
  GeometryFile file;
  // The bytes must be in their final vector before the chunks are opened, since the buffers point
  // into it. Returning or moving the file keeps them valid, as a moved vector hands over its
  // storage.
  file.bytes = std::move(bytes);
  const ChunkList chunks(file.bytes);
  // The header (chunk 1) is not read: the engine does not read it either.
  if (const auto vb = chunks.open(FSL_VB, reporter, true)) read_vertex_buffers(*vb, file, reporter);
  if (const auto ib = chunks.open(FSL_IB, reporter, true)) read_index_buffers(*ib, file, reporter);
  // Only level.geom's items are used; level.geomx carries an empty chunk.
  if (const auto swis = chunks.open(FSL_SWIS, reporter, false)) read_swis(*swis, file, reporter);
  return file;
}

}  // namespace level
