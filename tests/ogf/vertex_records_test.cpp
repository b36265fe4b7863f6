// The six vertex record layouts, each built field by field at the offsets
// its format gives, written out here rather than taken from the layout
// table that the reader uses, so that a wrong offset in the table shows:
// the dump line of each record, and the fields the writers read.

#include <cstdint>
#include <string>
#include <vector>

#include "ogf/model_writer.h"
#include "ogf/vertex_records.h"
#include "tests/ogf/model_tool_harness.h"
#include "tests/support/byte_builder.h"

namespace ogf {
namespace {

using VertexRecordTest = ModelToolTest;

// Every record holds position (1.5, -2, 0.25), normal (0.125, 1, -0.5) and
// texture coordinates (0.75, 0.0625); the bytes that are not interpreted
// hold 0xAB, which read as a float give nothing like these.
constexpr std::uint8_t UNUSED = 0xAB;
ByteBuilder& position(ByteBuilder& b) { return b.f32(1.5f).f32(-2.0f).f32(0.25f); }
ByteBuilder& normal(ByteBuilder& b) { return b.f32(0.125f).f32(1.0f).f32(-0.5f); }
ByteBuilder& uv(ByteBuilder& b) { return b.f32(0.75f).f32(0.0625f); }

struct RecordCase {
  const char* layout_name;
  unsigned format_version;
  std::uint32_t vertex_type_id;
  std::size_t record_size;
  std::vector<std::uint8_t> record;
  std::string dump_line;
};

std::vector<RecordCase> record_cases() {
  std::vector<RecordCase> cases;
  {
    ByteBuilder b;  // Vertex60: position 0, normal 12, 24 unused, uv 48, bone (i32) 56
    position(b);
    normal(b).fill(24, UNUSED);
    uv(b).i32(-7);
    cases.push_back({.layout_name = "Vertex60", .format_version = 4, .vertex_type_id = 0x12071980,
                     .record_size = 60, .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 0.125000 1.000000 -0.500000 b -7\n"});
  }
  {
    ByteBuilder b;  // Vertex64: bones (u16) 0 and 2, position 4, normal 16, 28 unused, uv 56
    b.u16(3).u16(65535);
    position(b);
    normal(b).fill(28, UNUSED);
    uv(b);
    cases.push_back({.layout_name = "Vertex64", .format_version = 4, .vertex_type_id = 2, .record_size = 64,
                     .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 vn 0.125000 1.000000 -0.500000 "
                                  "vt 0.750000 0.062500 b 3 65535\n"});
    cases.push_back({.layout_name = "Vertex64", .format_version = 3, .vertex_type_id = 0x240E3300,
                     .record_size = 64, .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 vn 0.125000 1.000000 -0.500000 "
                                  "vt 0.750000 0.062500\n"});
  }
  {
    ByteBuilder b;  // Vertex72: bones (u16) 0, 2 and 4, 2 unused, position 8, normal 20, 32 unused, uv 64
    b.u16(4).u16(5).u16(65534).fill(2, UNUSED);
    position(b);
    normal(b).fill(32, UNUSED);
    uv(b);
    cases.push_back({.layout_name = "Vertex72", .format_version = 4, .vertex_type_id = 3, .record_size = 72,
                     .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 vn 0.125000 1.000000 -0.500000 "
                                  "vt 0.750000 0.062500 b 4 5 65534\n"});
  }
  {
    ByteBuilder b;  // Vertex76: 8 unused, position 8, normal 20, 36 unused, uv 68
    b.fill(8, UNUSED);
    position(b);
    normal(b).fill(36, UNUSED);
    uv(b);
    cases.push_back({.layout_name = "Vertex76", .format_version = 4, .vertex_type_id = 4, .record_size = 76,
                     .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 vn 0.125000 1.000000 -0.500000 "
                                  "vt 0.750000 0.062500\n"});
  }
  {
    ByteBuilder b;  // Vertex32: position 0, normal 12, uv 24
    position(b);
    normal(b);
    uv(b);
    cases.push_back({.layout_name = "Vertex32", .format_version = 4, .vertex_type_id = 0x112, .record_size = 32,
                     .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 vn 0.125000 1.000000 -0.500000 "
                                  "vt 0.750000 0.062500\n"});
  }
  {
    ByteBuilder b;  // Vertex36: position 0, normal 12, uv 24, bone (i32) 32
    position(b);
    normal(b);
    uv(b).i32(-9);
    cases.push_back({.layout_name = "Vertex36", .format_version = 3, .vertex_type_id = 1, .record_size = 36,
                     .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 0.125000 1.000000 -0.500000 b -9\n"});
  }
  return cases;
}

TEST_F(VertexRecordTest, EachLayoutReadsItsFieldsAtTheirOffsets) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(std::string(c.layout_name) + " in version " + std::to_string(c.format_version));
    ASSERT_EQ(c.record.size(), c.record_size);
    const VertexLayout* layout =
        find_vertex_layout(c.format_version, c.vertex_type_id, 1, VERTEX_BLOCK_HEADER_SIZE + c.record_size);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(std::string(layout->name), c.layout_name);
    EXPECT_EQ(layout->record_size, c.record_size);

    // The fields the writers read.
    const VertexView v{layout, c.record.data()};
    EXPECT_EQ(v.position(0), 1.5f);
    EXPECT_EQ(v.position(1), -2.0f);
    EXPECT_EQ(v.position(2), 0.25f);
    EXPECT_EQ(v.normal(0), 0.125f);
    EXPECT_EQ(v.normal(1), 1.0f);
    EXPECT_EQ(v.normal(2), -0.5f);
    EXPECT_EQ(v.u(), 0.75f);
    EXPECT_EQ(v.v(), 0.0625f);

    // The dump line, bone indices included.
    ChunkBuilder chunks;
    chunks.vertices(c.format_version == 4 ? 3 : 7, c.vertex_type_id, 1, c.record);
    const std::string lines =
        decoder_lines(dump(c.format_version == 4 ? v4_file(chunks) : v3_file(chunks)).console);
    EXPECT_EQ(lines.substr(lines.find('\n', lines.find("verts=1")) + 1), c.dump_line);
  }
}

}  // namespace
}  // namespace ogf
