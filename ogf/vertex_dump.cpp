// The per-vertex dump lines: with a million vertices these are nearly all
// of a dump's output, so each layout has its own loop and every number goes
// straight into the console buffer.
//
// Built with OGF_PRINTF_BASELINE (benchmarks only), each line is formatted
// by one snprintf call with the printf format it stands for instead, so
// the two ways can be timed against each other on the same output.

#include <cstdio>

#include "ogf/chunk_decoders.h"

namespace {

#ifndef OGF_PRINTF_BASELINE

void put_position_normal(BufferedWriter& out, const VertexView& v, std::string_view normal_label) {
  out.put(" v ");
  out.put_f(v.position(0));
  out.put(" ");
  out.put_f(v.position(1));
  out.put(" ");
  out.put_f(v.position(2));
  out.put(normal_label);
  out.put_f(v.normal(0));
  out.put(" ");
  out.put_f(v.normal(1));
  out.put(" ");
  out.put_f(v.normal(2));
}

void put_uv(BufferedWriter& out, const VertexView& v) {
  out.put(" vt ");
  out.put_f(v.u());
  out.put(" ");
  out.put_f(v.v());
}

// "%05d v %f %f %f %f %f %f b %d\n"
void dump_signed_bone(BufferedWriter& out, const VertexBlock& block) {
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    VertexView v = block.vertex(k);
    out.put_int_padded(static_cast<std::int32_t>(k), 5);
    put_position_normal(out, v, " ");
    out.put(" b ");
    out.put_int(load_i32(v.record + block.layout->bone_offset));
    out.put("\n");
  }
}

// "%05d v %f %f %f vn %f %f %f vt %f %f[ b %u ...]\n" with bone_indices
// unsigned 16-bit bone indices (0, 2 or 3)
void dump_uv(BufferedWriter& out, const VertexBlock& block, int bone_indices) {
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    VertexView v = block.vertex(k);
    out.put_int_padded(static_cast<std::int32_t>(k), 5);
    put_position_normal(out, v, " vn ");
    put_uv(out, v);
    if (bone_indices > 0) {
      out.put(" b ");
      for (int i = 0; i < bone_indices; ++i) {
        if (i > 0) out.put(" ");
        out.put_uint(load_u16(v.record + block.layout->bone_offset + 2 * i));
      }
    }
    out.put("\n");
  }
}

#else  // OGF_PRINTF_BASELINE

void dump_signed_bone(BufferedWriter& out, const VertexBlock& block) {
  char line[1024];
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    VertexView v = block.vertex(k);
    int n = std::snprintf(line, sizeof line, "%05d v %f %f %f %f %f %f b %d\n", static_cast<int>(k),
                          v.position(0), v.position(1), v.position(2), v.normal(0), v.normal(1), v.normal(2),
                          load_i32(v.record + block.layout->bone_offset));
    out.put(std::string_view(line, static_cast<std::size_t>(n)));
  }
}

void dump_uv(BufferedWriter& out, const VertexBlock& block, int bone_indices) {
  char line[1024];
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    VertexView v = block.vertex(k);
    const std::uint8_t* bones = v.record + block.layout->bone_offset;
    int n;
    if (bone_indices == 2)
      n = std::snprintf(line, sizeof line, "%05d v %f %f %f vn %f %f %f vt %f %f b %u %u\n", static_cast<int>(k),
                        v.position(0), v.position(1), v.position(2), v.normal(0), v.normal(1), v.normal(2), v.u(),
                        v.v(), load_u16(bones), load_u16(bones + 2));
    else if (bone_indices == 3)
      n = std::snprintf(line, sizeof line, "%05d v %f %f %f vn %f %f %f vt %f %f b %u %u %u\n", static_cast<int>(k),
                        v.position(0), v.position(1), v.position(2), v.normal(0), v.normal(1), v.normal(2), v.u(),
                        v.v(), load_u16(bones), load_u16(bones + 2), load_u16(bones + 4));
    else
      n = std::snprintf(line, sizeof line, "%05d v %f %f %f vn %f %f %f vt %f %f\n", static_cast<int>(k),
                        v.position(0), v.position(1), v.position(2), v.normal(0), v.normal(1), v.normal(2), v.u(),
                        v.v());
    out.put(std::string_view(line, static_cast<std::size_t>(n)));
  }
}

#endif

}  // namespace

void dump_vertex_lines(BufferedWriter& console, const VertexBlock& block, unsigned format_version) {
  switch (block.layout->bone_kind) {
    case BoneIndexKind::SIGNED_I32: dump_signed_bone(console, block); break;
    // Version 3 prints no bone indices for its 64-byte records.
    case BoneIndexKind::U16_PAIR: dump_uv(console, block, format_version == 4 ? 2 : 0); break;
    case BoneIndexKind::U16_TRIPLE: dump_uv(console, block, 3); break;
    case BoneIndexKind::NONE: dump_uv(console, block, 0); break;
  }
}
