// The per-vertex dump lines: with a million vertices these are nearly all
// of a dump's output, so each layout has its own loop and every number goes
// straight into the console buffer.

#include <charconv>
#include <cstring>

#include "common/fixed_format.h"
#include "common/little_endian.h"
#include "ogf/model_printer.h"

namespace ogf {

namespace {

// Room for one line: eight floats below 10^9 take at most 17 bytes each;
// a larger one takes the general path and up to 47.
constexpr std::size_t MAX_LINE = 8 * 48 + 128;

// "%05d" of a vertex number below 2^32 read as signed.
char* put_vertex_number(char* p, std::uint32_t k) {
  auto number = static_cast<std::int32_t>(k);
  if (number >= 0 && number < 100000) {
    for (int i = 4; i >= 0; --i) {
      p[i] = static_cast<char>('0' + number % 10);
      number /= 10;
    }
    return p + 5;
  }
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  std::size_t n = static_cast<std::size_t>(end - digits);
  std::memcpy(p, digits, n);
  return p + n;  // five or more characters, or a sign and five or more
}

char* put_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// " v %f %f %f<normal_label>%f %f %f"
char* put_position_normal(char* p, const VertexView& v, std::string_view normal_label) {
  p = put_text(p, " v ");
  p = common::format_fixed6(p, v.position(0));
  *p++ = ' ';
  p = common::format_fixed6(p, v.position(1));
  *p++ = ' ';
  p = common::format_fixed6(p, v.position(2));
  p = put_text(p, normal_label);
  p = common::format_fixed6(p, v.normal(0));
  *p++ = ' ';
  p = common::format_fixed6(p, v.normal(1));
  *p++ = ' ';
  return common::format_fixed6(p, v.normal(2));
}

// "%05d v %f %f %f %f %f %f b %d\n"
void dump_signed_bone(common::BufferedWriter& out, const VertexBlock& block) {
  char line[MAX_LINE];
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    VertexView v = block.vertex(k);
    char* p = put_vertex_number(line, k);
    p = put_position_normal(p, v, " ");
    p = put_text(p, " b ");
    p = std::to_chars(p, p + 12, common::load_i32(v.record + block.layout->bone_offset)).ptr;
    *p++ = '\n';
    out.put(std::string_view(line, static_cast<std::size_t>(p - line)));
  }
}

// "%05d v %f %f %f vn %f %f %f vt %f %f[ b %u ...]\n" with bone_indices
// unsigned 16-bit bone indices (0, 2 or 3)
void dump_uv(common::BufferedWriter& out, const VertexBlock& block, int bone_indices) {
  char line[MAX_LINE];
  for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
    VertexView v = block.vertex(k);
    char* p = put_vertex_number(line, k);
    p = put_position_normal(p, v, " vn ");
    p = put_text(p, " vt ");
    p = common::format_fixed6(p, v.u());
    *p++ = ' ';
    p = common::format_fixed6(p, v.v());
    if (bone_indices > 0) {
      p = put_text(p, " b ");
      for (int i = 0; i < bone_indices; ++i) {
        if (i > 0) *p++ = ' ';
        p = std::to_chars(p, p + 6, common::load_u16(v.record + block.layout->bone_offset + 2 * i)).ptr;
      }
    }
    *p++ = '\n';
    out.put(std::string_view(line, static_cast<std::size_t>(p - line)));
  }
}

}  // namespace

void dump_vertex_lines(common::BufferedWriter& console, const VertexBlock& block, unsigned format_version) {
  switch (block.layout->bone_kind) {
    case BoneIndexKind::SIGNED_I32: dump_signed_bone(console, block); break;
    // Kept as designed: version 3 prints no bone indices for its 64-byte
    // records.
    case BoneIndexKind::U16_PAIR: dump_uv(console, block, format_version == 4 ? 2 : 0); break;
    case BoneIndexKind::U16_TRIPLE: dump_uv(console, block, 3); break;
    case BoneIndexKind::NONE: dump_uv(console, block, 0); break;
  }
}

}  // namespace ogf
