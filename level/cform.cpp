/*
 * Reads a collision file in one forward pass of a cursor: version, counts and box, then vertices,
 * then triangles. A cut or a vertex that is not finite before the triangles yields no form, while
 * damage among the triangles is reported and the sound ones are kept. A returned form can
 * therefore still come with errors in the reporter.
 */
#include "level/cform.h"

#include <cmath>

#include "common/byte_cursor.h"
#include "level/level_format.h"

namespace level {

std::optional<CollisionForm> read_collision_form(std::span<const std::uint8_t> bytes, const Reporter& reporter) {
  common::ByteCursor cursor(bytes);
  std::uint32_t version = 0, vertex_count = 0, triangle_count = 0;
  CollisionForm form;
  if (!cursor.read_u32(&version)) {
    reporter.report(Fault::CUT, {0});
    return std::nullopt;
  }
  if (version != CFORM_VERSION) {
    reporter.report(Fault::VERSION, {version, CFORM_VERSION});
    return std::nullopt;
  }
  if (!cursor.read_u32(&vertex_count) || !cursor.read_u32(&triangle_count) ||
      !cursor.read_f32s(form.box.data(), form.box.size())) {
    reporter.report(Fault::CUT, {0});
    return std::nullopt;
  }
  // Dividing the bytes left, rather than multiplying the count, cannot overflow. It also bounds
  // the resize below by what the file really holds.
  if (vertex_count > cursor.remaining() / CFORM_VERTEX_SIZE) {
    reporter.report(Fault::CUT, {0});
    return std::nullopt;
  }
  form.vertices.resize(vertex_count);
  for (std::array<float, 3>& v : form.vertices) {
    cursor.read_f32s(v.data(), 3);
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
      reporter.report(Fault::NOT_FINITE);
      return std::nullopt;
    }
  }
  // The triangles there are read, when the file is cut among them.
  std::uint32_t there = triangle_count;
  if (triangle_count > cursor.remaining() / CFORM_TRIANGLE_SIZE) {
    reporter.report(Fault::CUT, {0});
    there = static_cast<std::uint32_t>(cursor.remaining() / CFORM_TRIANGLE_SIZE);
  }
  form.triangles.reserve(there);
  for (std::uint32_t t = 0; t < there; ++t) {
    CollisionTriangle triangle;
    std::uint32_t packed = 0;
    for (std::uint32_t& corner : triangle.corners) cursor.read_u32(&corner);
    // For example, 0x0005C003 unpacks to material 3, flags 3 (bits 14 and 15 both set) and sector
    // 5.
    cursor.read_u32(&packed);
    triangle.material = static_cast<std::uint16_t>(packed & CFORM_MATERIAL_MASK);
    triangle.flags = static_cast<std::uint8_t>((packed >> 14) & 3);
    triangle.sector = static_cast<std::uint16_t>(packed >> CFORM_SECTOR_SHIFT);
    bool inside = true;
    for (std::uint32_t corner : triangle.corners)
      if (corner >= vertex_count) {
        reporter.about(Subject::TRIANGLE, t).report(Fault::CORNER_BEYOND_VERTICES, {corner, vertex_count});
        inside = false;
        break;
      }
    // Leaving a triangle out shifts those after it, so a position in form.triangles can be lower
    // than the file's index t, which the reports use.
    if (inside) form.triangles.push_back(triangle);
  }
  // After a cut, the bytes left are a partial record already reported as CUT.
  if (there == triangle_count && cursor.remaining() > 0) reporter.report(Fault::TRAILING_BYTES, {cursor.remaining()});
  return form;
}

}  // namespace level
