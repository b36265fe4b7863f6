// The yardstick of the dump benchmark: the per-vertex dump lines of
// ogf/vertex_dump.cpp as a printf-based dump would print them, each line by
// one fprintf call with its printf format, straight into the stream beneath
// the console (after whatever the console holds so far). The library
// ogf_printf_baseline is the reader built with this file in place of
// ogf/vertex_dump.cpp (bench/ogf_dump.cmake); both give the same bytes.

#include <cstdio>

#include "common/buffered_writer.h"
#include "common/little_endian.h"
#include "ogf/model_printer.h"

namespace ogf {

void dump_vertex_lines(common::BufferedWriter& console, const VertexBlock& block, unsigned format_version) {
  console.flush();
  std::FILE* file = console.file();
  const VertexLayout& layout = *block.layout;
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    const VertexView v = block.vertex(k);
    const std::uint8_t* bones = v.record + layout.bone_offset;
    const int number = static_cast<int>(k);
    const double x = v.position(0), y = v.position(1), z = v.position(2);
    const double nx = v.normal(0), ny = v.normal(1), nz = v.normal(2);
    const double tu = v.u(), tv = v.v();
    switch (layout.bone_kind) {
      case BoneIndexKind::SIGNED_I32:
        std::fprintf(file, "%05d v %f %f %f %f %f %f b %d\n", number, x, y, z, nx, ny, nz, common::load_i32(bones));
        break;
      case BoneIndexKind::U16_TRIPLE:
        std::fprintf(file, "%05d v %f %f %f vn %f %f %f vt %f %f b %u %u %u\n", number, x, y, z, nx, ny, nz, tu, tv,
                     common::load_u16(bones), common::load_u16(bones + 2), common::load_u16(bones + 4));
        break;
      case BoneIndexKind::U16_PAIR:
        // Version 3 prints no bone indices for its 64-byte records.
        if (format_version == 4) {
          std::fprintf(file, "%05d v %f %f %f vn %f %f %f vt %f %f b %u %u\n", number, x, y, z, nx, ny, nz, tu, tv,
                       common::load_u16(bones), common::load_u16(bones + 2));
          break;
        }
        [[fallthrough]];
      case BoneIndexKind::NONE:
        std::fprintf(file, "%05d v %f %f %f vn %f %f %f vt %f %f\n", number, x, y, z, nx, ny, nz, tu, tv);
        break;
    }
  }
}

}  // namespace ogf
