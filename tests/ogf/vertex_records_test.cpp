// The vertex record layouts, each built field by field at the offsets its
// format gives, written out here rather than taken from the layout table
// that the reader uses, so that a wrong offset in the table shows: the dump
// line of each record, and the fields the writers and converters read.

#include <cstdint>
#include <string>
#include <vector>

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
  // The bones that move the vertex and their weights.
  std::vector<std::int32_t> bones = {};
  std::vector<float> weights = {};
};

// Tangent and binormal, which nothing reads.
ByteBuilder& tangent_binormal(ByteBuilder& b) { return b.fill(24, UNUSED); }

const std::string UV_DUMP = "00000 v 1.500000 -2.000000 0.250000 vn 0.125000 1.000000 -0.500000 vt 0.750000 0.062500";

std::vector<RecordCase> record_cases() {
  std::vector<RecordCase> cases;
  {
    ByteBuilder b;  // Vertex60: position 0, normal 12, tangent 24, binormal 36, uv 48, bone (i32) 56
    position(b);
    tangent_binormal(normal(b));
    uv(b).i32(-7);
    cases.push_back({.layout_name = "Vertex60", .format_version = 4, .vertex_type_id = 0x12071980,
                     .record_size = 60, .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 0.125000 1.000000 -0.500000 b -7\n",
                     .bones = {-7}, .weights = {1}});
  }
  {
    // Vertex64: bones (u16) 0 and 2, position 4, normal 16, tangent 28,
    // binormal 40, weight 52 (the second bone's), uv 56
    ByteBuilder b;
    b.u16(3).u16(65535);
    position(b);
    tangent_binormal(normal(b)).f32(0.25f);
    uv(b);
    cases.push_back({.layout_name = "Vertex64", .format_version = 4, .vertex_type_id = 2, .record_size = 64,
                     .record = b.data(), .dump_line = UV_DUMP + " b 3 65535\n", .bones = {3, 65535},
                     .weights = {0.75f, 0.25f}});
    cases.push_back({.layout_name = "Vertex64", .format_version = 3, .vertex_type_id = 0x240E3300,
                     .record_size = 64, .record = b.data(), .dump_line = UV_DUMP + "\n", .bones = {3, 65535},
                     .weights = {0.75f, 0.25f}});
  }
  {
    // Vertex70, packed: bones (u16) 0, 2 and 4, position 6, normal 18,
    // tangent 30, binormal 42, weights 54 and 58, uv 62
    ByteBuilder b;
    b.u16(4).u16(5).u16(65534);
    position(b);
    tangent_binormal(normal(b)).f32(0.5f).f32(0.25f);
    uv(b);
    for (std::uint32_t type_id : {3u, 0x481C6600u})
      cases.push_back({.layout_name = "Vertex70", .format_version = 4, .vertex_type_id = type_id, .record_size = 70,
                       .record = b.data(), .dump_line = UV_DUMP + " b 4 5 65534\n", .bones = {4, 5, 65534},
                       .weights = {0.5f, 0.25f, 0.25f}});
  }
  {
    // Vertex72: bones (u16) 0, 2 and 4, 2 unused, position 8, normal 20,
    // tangent 32, binormal 44, weights 56 and 60, uv 64
    ByteBuilder b;
    b.u16(4).u16(5).u16(65534).fill(2, UNUSED);
    position(b);
    tangent_binormal(normal(b)).f32(0.5f).f32(0.25f);
    uv(b);
    for (std::uint32_t type_id : {3u, 0x481C6600u})
      cases.push_back({.layout_name = "Vertex72", .format_version = 4, .vertex_type_id = type_id, .record_size = 72,
                       .record = b.data(), .dump_line = UV_DUMP + " b 4 5 65534\n", .bones = {4, 5, 65534},
                       .weights = {0.5f, 0.25f, 0.25f}});
  }
  {
    // Vertex76: bones (u16) 0, 2, 4 and 6, position 8, normal 20, tangent
    // 32, binormal 44, weights 56, 60 and 64, uv 68
    ByteBuilder b;
    b.u16(9).u16(8).u16(7).u16(6);
    position(b);
    tangent_binormal(normal(b)).f32(0.5f).f32(0.125f).f32(0.25f);
    uv(b);
    for (std::uint32_t type_id : {4u, 0x5A237F80u})
      cases.push_back({.layout_name = "Vertex76", .format_version = 4, .vertex_type_id = type_id, .record_size = 76,
                       .record = b.data(), .dump_line = UV_DUMP + "\n", .bones = {9, 8, 7, 6},
                       .weights = {0.5f, 0.125f, 0.25f, 0.125f}});
  }
  {
    ByteBuilder b;  // Vertex32: position 0, normal 12, uv 24
    position(b);
    normal(b);
    uv(b);
    cases.push_back({.layout_name = "Vertex32", .format_version = 4, .vertex_type_id = 0x112, .record_size = 32,
                     .record = b.data(), .dump_line = UV_DUMP + "\n"});
  }
  {
    ByteBuilder b;  // Vertex36: position 0, normal 12, uv 24, bone (i32) 32
    position(b);
    normal(b);
    uv(b).i32(-9);
    cases.push_back({.layout_name = "Vertex36", .format_version = 3, .vertex_type_id = 1, .record_size = 36,
                     .record = b.data(),
                     .dump_line = "00000 v 1.500000 -2.000000 0.250000 0.125000 1.000000 -0.500000 b -9\n",
                     .bones = {-9}, .weights = {1}});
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
    const VertexLinks links = v.links();
    ASSERT_EQ(links.count, c.bones.size());
    for (std::uint32_t i = 0; i < links.count; ++i) {
      EXPECT_EQ(links.bones[i], c.bones[i]) << "link " << i;
      EXPECT_EQ(links.weights[i], c.weights[i]) << "link " << i;
    }

    // The dump line, bone indices included.
    ChunkBuilder chunks;
    chunks.vertices(c.format_version == 4 ? 3 : 7, c.vertex_type_id, 1, c.record);
    const std::string lines =
        decoder_lines(dump(c.format_version == 4 ? v4_file(chunks) : v3_file(chunks)).console);
    EXPECT_EQ(lines.substr(lines.find('\n', lines.find("verts=1")) + 1), c.dump_line);
  }
}

// A 3-link block is read with the packed 70-byte record when its payload
// holds exactly its records of that size, and with the padded 72-byte one
// otherwise; the second vertex shows which.
TEST_F(VertexRecordTest, ThreeLinkBlocksAreReadPackedOrPaddedByTheirPayloadSize) {
  const auto record = [](bool packed, float x, std::uint16_t bone) {
    ByteBuilder b;
    b.u16(bone).u16(1).u16(2);
    if (!packed) b.fill(2, UNUSED);
    b.f32(x).f32(0).f32(0).f32(0).f32(1).f32(0);
    tangent_binormal(b).f32(0.5f).f32(0.5f).f32(0.25f).f32(0.5f);
    return b.data();
  };
  const std::string lines =
      "00000 v 1.000000 0.000000 0.000000 vn 0.000000 1.000000 0.000000 vt 0.250000 0.500000 b 7 1 2\n"
      "00001 v 2.000000 0.000000 0.000000 vn 0.000000 1.000000 0.000000 vt 0.250000 0.500000 b 8 1 2\n";
  for (std::uint32_t type_id : {3u, 0x481C6600u}) {
    for (bool packed : {true, false}) {
      SCOPED_TRACE(std::to_string(type_id) + (packed ? " packed" : " padded"));
      ChunkBuilder chunks;
      chunks.vertices(3, type_id, 2, concat_records({record(packed, 1, 7), record(packed, 2, 8)}));
      const std::string dumped = decoder_lines(dump(v4_file(chunks)).console);
      EXPECT_EQ(dumped.substr(dumped.find('\n', dumped.find("verts=2")) + 1), lines);
    }
  }
}

}  // namespace
}  // namespace ogf
