// Version 4 geometry chunks: header, texture, the five vertex formats,
// indices, the LOD table and the chunks that are only named, in dump and
// conversion mode, and counts that run past their payload.

#include <algorithm>

#include "tests/ogf/model_tool_harness.h"

namespace ogf {
namespace {

using GeometryTest = ModelToolTest;

TEST_F(GeometryTest, HeaderDumpAndShortForm) {
  ChunkBuilder b;
  // 3e9f is held exactly and lies above the 32-bit integer range, so it must be printed without
  // passing through an int. 123.456789f is not held exactly: the nearest float prints as
  // 123.456787.
  b.header_v4(0x0A, 0xBEEF, {-1.5f, -2.0f, -0.25f, 1.5f, 2.0f, 3e9f}, {0.5f, -0.5f, 1.0f, 123.456789f});
  ToolRun r = dump(b.data());
  EXPECT_EQ(decoder_lines(r.console),
            " * 0x01 OGF_HEADER: version is 0x04, type: 0x0A, shader_id: 0xBEEF\n"
            " bbox (-1.500000,-2.000000,-0.250000) - (1.500000,2.000000,3000000000.000000)\n"
            " bsphere (0.500000 -0.500000 1.000000), r = 123.456787\n");
  r = convert(b.data());
  // The short form packs the version into the high byte and the type into the low one: 4 and 0x0A
  // give 0x040A. It ends in a comma and a blank without a newline, because the following chunks
  // add to the same line.
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x0A)\nh: 0x040A, ");
}

TEST_F(GeometryTest, HeaderLongerThan44BytesIgnoresTheRestAndShorterShowsZeros) {
  ChunkBuilder longer;
  // 1 + 1 + 2 + 40 bytes make up the 44 of the header. The 12 bytes of 0xFF after them would show
  // as nan if they were read as floats, and the texture is found only if the declared chunk size
  // is skipped, not the 44 bytes.
  longer.begin_chunk(1).u8(4).u8(1).u16(2).fill(40).fill(12, 0xFF).end_chunk().texture("t");
  EXPECT_EQ(decoder_lines(dump(longer.data()).console),
            " * 0x01 OGF_HEADER: version is 0x04, type: 0x01, shader_id: 0x0002\n"
            " bbox (0.000000,0.000000,0.000000) - (0.000000,0.000000,0.000000)\n"
            " bsphere (0.000000 0.000000 0.000000), r = 0.000000\n"
            " * 0x02 OGF_TEXTURE: t.dds\n");
  ChunkBuilder shorter;
  // Only 8 bytes are here: version, type, shader id and the first float. That float still arrives
  // as the bbox minimum x, the other nine values show as zero, and the report comes after the
  // header's own lines.
  shorter.begin_chunk(1).u8(4).u8(1).u16(2).f32(1.0f).end_chunk().texture("t");
  EXPECT_EQ(decoder_lines(dump(shorter.data()).console),
            " * 0x01 OGF_HEADER: version is 0x04, type: 0x01, shader_id: 0x0002\n"
            " bbox (1.000000,0.000000,0.000000) - (0.000000,0.000000,0.000000)\n"
            " bsphere (0.000000 0.000000 0.000000), r = 0.000000\n"
            "!!! chunk 0x01: only 8 of 44 header bytes in the payload\n"
            " * 0x02 OGF_TEXTURE: t.dds\n");
}

TEST_F(GeometryTest, TextureNameUpToItsZeroCutAt1023Bytes) {
  // The default values let a case name only what matters to it; an empty message means that no
  // report is expected.
  struct Case {
    const char* name = "";
    std::vector<std::uint8_t> payload = {};
    std::string texture = "";
    const char* message = "";
  };
  auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // The first payload is built with an explicit length of 13 (8 characters, the zero, 4 of junk),
  // since a string made from the bare literal would end at the zero. The 1023-byte cases with and
  // without a zero differ only in the report, so the cut itself is silent and just the missing
  // zero is reported.
  const Case cases[] = {
      {.name = "bytes after the zero are not interpreted",
       .payload = bytes(std::string("act\\skin\0junk", 13)),
       .texture = "act\\skin"},
      {.name = "a name of 1023 bytes is kept whole",
       .payload = bytes(std::string(1023, 'n') + '\0'),
       .texture = std::string(1023, 'n')},
      {.name = "a longer name is cut at 1023 bytes",
       .payload = bytes(std::string(5000, 'n') + '\0'),
       .texture = std::string(1023, 'n')},
      {.name = "a name without its zero",
       .payload = bytes("abc"),
       .texture = "abc",
       .message = "!!! chunk 0x02: the texture name runs past the payload\n"},
      {.name = "a name of 1023 bytes without its zero",
       .payload = bytes(std::string(1023, 'n')),
       .texture = std::string(1023, 'n'),
       .message = "!!! chunk 0x02: the texture name runs past the payload\n"},
      {.name = "an empty payload", .message = "!!! chunk 0x02: the texture name runs past the payload\n"},
  };
  for (const Case& c : cases) {
    ChunkBuilder chunks;
    // The second texture shows that reading goes on at the chunk's declared end, however much of
    // the name was used.
    chunks.chunk(2, c.payload).texture("next");
    EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
              DEFAULT_HEADER_V4_DUMP + " * 0x02 OGF_TEXTURE: " + c.texture + ".dds\n" + c.message +
                  " * 0x02 OGF_TEXTURE: next.dds\n")
        << c.name;
    // The log lives as long as the test, so the calls of the case before would otherwise stay in
    // front of this one's.
    writer.calls.clear();
    ToolRun r = convert(v4_file(chunks));
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "texture " + c.texture, "texture next"})) << c.name;
    // A texture adds nothing to the short form in conversion, yet a report is still printed, right
    // after the header's entry on the same line.
    EXPECT_EQ(r.console, std::string("X-Ray OGF v4 (type 0x01)\nh: 0x0401, ") + c.message) << c.name;
  }
}

TEST_F(GeometryTest, EachVertexFormatDumpsItsOwnLine) {
  // Two type ids may share a layout: 1 and 0x12071980 both use VERTEX60, 2 and 0x240E3300 both use
  // VERTEX64. The expected lines differ by layout: VERTEX60 prints its normal without "vn" and has
  // no "vt", and the number of bones after "b" goes from none to three. The normal's -0.0f must
  // keep its sign in the text.
  struct Case {
    std::uint32_t type_id;
    const VertexLayout* layout;
    const char* first_line;
  };
  // Position (1.5, -2, 0.25), normal (0, 1, -0), uv (0.125, 0.875), bones 7, 65535, 3.
  const Case cases[] = {
      {1, &VERTEX60, "00000 v 1.500000 -2.000000 0.250000 0.000000 1.000000 -0.000000 b 7\n"},
      {0x12071980, &VERTEX60, "00000 v 1.500000 -2.000000 0.250000 0.000000 1.000000 -0.000000 b 7\n"},
      {2, &VERTEX64,
       "00000 v 1.500000 -2.000000 0.250000 vn 0.000000 1.000000 -0.000000 vt 0.125000 0.875000 b 7 65535\n"},
      {0x240E3300, &VERTEX64,
       "00000 v 1.500000 -2.000000 0.250000 vn 0.000000 1.000000 -0.000000 vt 0.125000 0.875000 b 7 65535\n"},
      {3, &VERTEX72,
       "00000 v 1.500000 -2.000000 0.250000 vn 0.000000 1.000000 -0.000000 vt 0.125000 0.875000 b 7 65535 3\n"},
      {4, &VERTEX76, "00000 v 1.500000 -2.000000 0.250000 vn 0.000000 1.000000 -0.000000 vt 0.125000 0.875000\n"},
      {0x112, &VERTEX32, "00000 v 1.500000 -2.000000 0.250000 vn 0.000000 1.000000 -0.000000 vt 0.125000 0.875000\n"},
  };
  for (const Case& c : cases) {
    auto first = make_vertex_record(*c.layout, {1.5f, -2.0f, 0.25f}, {0.0f, 1.0f, -0.0f}, {0.125f, 0.875f},
                                    {7, 65535, 3}, 0xAB);
    // The second record starts with 9 so that a wrong record size shows: its position reads as 9
    // only if the first record was stepped over by exactly the layout's size.
    auto second = make_vertex_record(*c.layout, {9, 9, 9}, {}, {}, {-1, 0, 0}, 0xAB);
    ChunkBuilder chunks;
    chunks.vertices(3, c.type_id, 2, concat_records({first, second}));
    std::string lines = decoder_lines(dump(v4_file(chunks)).console);
    char head[80];
    std::snprintf(head, sizeof head, " * 0x03 OGF_VERTICES: id=0x%08X, verts=2\n", c.type_id);
    // The second vertex is compared only up to its x value; the count of lines below covers what
    // follows it.
    std::string expected_start = DEFAULT_HEADER_V4_DUMP + head + c.first_line + "00001 v 9.000000";
    EXPECT_EQ(lines.substr(0, expected_start.size()), expected_start) << c.layout->name;
    // Three lines for the header, one for the chunk and one for each of the two vertices.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3 + 1 + 2) << c.layout->name;

    writer.calls.clear();
    ToolRun r = convert(v4_file(chunks));
    char short_form[64];
    std::snprintf(short_form, sizeof short_form, "t=0x%08X, v=2, ", c.type_id);
    EXPECT_EQ(r.console, std::string("X-Ray OGF v4 (type 0x01)\nh: 0x0401, ") + short_form);
    // Call 0 is the prologue, so the vertices are call 1. The recorder writes the type id in
    // decimal and each x cut to an int, so 1.5 appears as 1.
    EXPECT_EQ(writer.calls.at(1), "vertices " + std::to_string(c.type_id) + " 2 " + c.layout->name + " 1 9");
  }
}

TEST_F(GeometryTest, VertexNumbersPastFiveDigitsPrintWhole) {
  // 100,001 records of the smallest layout (about 3 MB): the last vertex
  // number needs six digits.
  const std::vector<std::uint8_t> record = make_vertex_record(VERTEX32, {1, 2, 3});
  std::vector<std::uint8_t> records;
  records.reserve(record.size() * 100001);
  for (int k = 0; k < 100001; ++k) records.insert(records.end(), record.begin(), record.end());
  ChunkBuilder chunks;
  chunks.vertices(3, 0x112, 100001, records);
  const std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  const std::string tail =
      "99999 v 1.000000 2.000000 3.000000 vn 0.000000 0.000000 0.000000 vt 0.000000 0.000000\n"
      "100000 v 1.000000 2.000000 3.000000 vn 0.000000 0.000000 0.000000 vt 0.000000 0.000000\n";
  const std::string head = DEFAULT_HEADER_V4_DUMP +
                           " * 0x03 OGF_VERTICES: id=0x00000112, verts=100001\n"
                           "00000 v 1.000000 2.000000 3.000000 vn 0.000000 0.000000 0.000000 vt 0.000000 0.000000\n"
                           "00001 v ";
  // Only the two ends and the number of lines are compared, which keeps a failure from printing
  // megabytes of text.
  EXPECT_EQ(lines.substr(0, head.size()), head);
  // The length is asserted first, because the subtraction below would wrap around on a shorter
  // text and make substr throw.
  ASSERT_GE(lines.size(), tail.size() + 1);
  // The newline in front of the tail proves that 99999 begins its line, with no further digit or
  // padding before it.
  EXPECT_EQ(lines.substr(lines.size() - tail.size() - 1), "\n" + tail);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3 + 1 + 100001);
}

TEST_F(GeometryTest, UnknownTypeIdAndZeroCount) {
  ChunkBuilder chunks;
  // Type id 5 has no layout, so there is no record size to measure the 100 bytes against: no
  // vertex is printed and no shortage reported. Type 2 with a count of zero is a known layout with
  // nothing in it, and that is no error either.
  chunks.vertices(3, 5, 3, std::vector<std::uint8_t>(100, 0xCD)).vertices(3, 2, 0, {}).texture("next");
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP +
                " * 0x03 OGF_VERTICES: id=0x00000005, verts=3\n"
                " * 0x03 OGF_VERTICES: id=0x00000002, verts=0\n"
                " * 0x02 OGF_TEXTURE: next.dds\n");
  ToolRun r = convert(v4_file(chunks));
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, t=0x00000005, v=3, t=0x00000002, v=0, ");
  // The unknown block reaches the writer with its claimed count of 3 but without layout or
  // records, so a writer must check the layout before it touches a vertex. The empty block of type
  // 2 still carries its layout.
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "vertices 5 3", "vertices 2 0 Vertex64", "texture next"}));
}

TEST_F(GeometryTest, IndicesDumpOnlyTheirCountAndGoToTheWriter) {
  ChunkBuilder chunks;
  // 65535 is the largest 16-bit index and has to reach the writer unsigned, not as -1.
  chunks.indices(4, {0, 1, 2, 2, 1, 65535});
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP + " * 0x04 OGF_INDICES: indices=6\n");
  ToolRun r = convert(v4_file(chunks));
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, ");
  EXPECT_EQ(writer.calls.at(1), "indices 6 0 1 2 2 1 65535");
}

TEST_F(GeometryTest, CountsPastThePayloadUseOnlyWholeRecords) {
  // Each chunk claims more than it holds; the last has a count that would
  // need gigabytes. The next chunk is still read from the declared end.
  ChunkBuilder chunks;
  // The records take 64 + 64 + 63 = 191 bytes, which is two whole vertices of 64; the last one
  // lacks a single byte and is dropped.
  chunks.vertices(3, 2, 3, concat_records({make_vertex_record(VERTEX64, {1, 0, 0}),
                                           make_vertex_record(VERTEX64, {2, 0, 0}), std::vector<std::uint8_t>(63)}));
  // Five bytes follow the count, enough for two 16-bit indices; the odd byte is left out.
  chunks.begin_chunk(4).u32(5).u16(10).u16(11).u8(12).end_chunk();
  chunks.vertices(3, 0x240E3300, 0xFFFFFFFF, std::vector<std::uint8_t>(40));
  chunks.begin_chunk(4).u32(0xFFFFFFFF).end_chunk();
  // These last two chunks end inside their head (type id and count for vertices, count alone for
  // indices), so no name line is printed for them, just the report.
  chunks.begin_chunk(3).u32(2).u8(1).end_chunk();
  chunks.begin_chunk(4).end_chunk();
  chunks.texture("next");
  ToolRun r = dump(v4_file(chunks));
  // The chunk's own line prints the count as signed, the report as unsigned, so 0xFFFFFFFF shows
  // as -1 in one and as 4294967295 in the other.
  EXPECT_EQ(decoder_lines(r.console),
            DEFAULT_HEADER_V4_DUMP +
                " * 0x03 OGF_VERTICES: id=0x00000002, verts=3\n"
                "00000 v 1.000000 0.000000 0.000000 vn 0.000000 0.000000 0.000000 vt 0.000000 0.000000 b 0 0\n"
                "00001 v 2.000000 0.000000 0.000000 vn 0.000000 0.000000 0.000000 vt 0.000000 0.000000 b 0 0\n"
                "!!! chunk 0x03: only 2 of 3 vertices in the payload\n"
                " * 0x04 OGF_INDICES: indices=5\n"
                "!!! chunk 0x04: only 2 of 5 indices in the payload\n"
                " * 0x03 OGF_VERTICES: id=0x240E3300, verts=-1\n"
                "!!! chunk 0x03: only 0 of 4294967295 vertices in the payload\n"
                " * 0x04 OGF_INDICES: indices=-1\n"
                "!!! chunk 0x04: only 0 of 4294967295 indices in the payload\n"
                "!!! chunk 0x03: only 5 of 8 head bytes in the payload\n"
                "!!! chunk 0x04: only 0 of 4 head bytes in the payload\n"
                " * 0x02 OGF_TEXTURE: next.dds\n");
  writer.calls.clear();
  convert(v4_file(chunks));
  // The writer is given the number of whole records, 2 and not the claimed 3, and the recorder
  // checks that count against the size of the records. Blocks with a whole head but no whole
  // record still arrive, with a count of 0; the two chunks with a cut head make no call.
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "vertices 2 2 Vertex64 1 2", "indices 2 10 11",
                                                    "vertices 604910336 0 Vertex64", "indices 0", "texture next"}));
}

TEST_F(GeometryTest, LodTableDumpsEachRecordAndNothingInConversion) {
  ChunkBuilder chunks;
  // The head is 16 bytes that are not shown plus the count, 20 in all. Each record of 8 bytes
  // holds offset, triangles, vertices, while the dump prints them the other way round: -4, 10, 20
  // becomes verts=20, tris=10, offset=-4. The offset is signed, the two 16-bit counts are not.
  chunks.begin_chunk(6).fill(16, 0xEE).u32(2).i32(-4).u16(10).u16(20).i32(70000).u16(65535).u16(1).end_chunk();
  chunks.begin_chunk(6).fill(16).u32(3).i32(1).u16(2).u16(3).end_chunk();
  chunks.begin_chunk(6).fill(10).end_chunk();
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP +
                " * 0x06 OGF_SWIDATA, LOD count = 2\n"
                "lod[0]: verts=20, tris=10, offset=-4\n"
                "lod[1]: verts=1, tris=65535, offset=70000\n"
                " * 0x06 OGF_SWIDATA, LOD count = 3\n"
                "lod[0]: verts=3, tris=2, offset=1\n"
                "!!! chunk 0x06: only 1 of 3 LODs in the payload\n"
                "!!! chunk 0x06: only 10 of 20 head bytes in the payload\n");
  // The intact table leaves no trace in conversion, but shortages are reported in both modes.
  EXPECT_EQ(convert(v4_file(chunks)).console,
            "X-Ray OGF v4 (type 0x01)\nh: 0x0401, !!! chunk 0x06: only 1 of 3 LODs in the payload\n"
            "!!! chunk 0x06: only 10 of 20 head bytes in the payload\n");
}

TEST_F(GeometryTest, NamedAndUnknownChunksAreSkipped) {
  ChunkBuilder chunks;
  // Each chunk has 8 bytes of payload that must be stepped over by size. 0x0F and 0x13 have no
  // name inside a model, and an id above two hex digits, 0x1234, prints whole.
  for (std::uint32_t id : {5u, 7u, 8u, 0x11u, 0x12u, 0u, 0x0Au, 0x0Fu, 0x13u, 0x1234u})
    chunks.begin_chunk(id).u32(2).u32(0x12345678).end_chunk();
  chunks.texture("next");
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP +
                " * 0x05 OGF4_P_MAP\n"
                " * 0x07 OGF_VCONTAINER\n"
                " * 0x08 OGF_ICONTAINER\n"
                " * 0x11 OGF_S_USERDATA\n"
                " * 0x12 OGF_S_DESC\n"
                " * 0x00 OGF_unknown_chunk\n"
                " * 0x0A OGF_unknown_chunk\n"
                " * 0x0F OGF_unknown_chunk\n"
                " * 0x13 OGF_unknown_chunk\n"
                " * 0x1234 OGF_unknown_chunk\n"
                " * 0x02 OGF_TEXTURE: next.dds\n");
  // The console holds "o: ?, " once for all ten chunks, and no unknown id is mentioned.
  EXPECT_EQ(convert(v4_file(chunks)).console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, o: ?, ");
}

TEST_F(GeometryTest, ConversionOfOneModelPrintsItsShortFormsOnOneLine) {
  ChunkBuilder b;
  // Only the header and the vertices have a short form here; the texture and the indices show up
  // in the writer's calls alone, in file order. 0x112 is 274 in the recorder's decimal.
  b.header_v4(2).texture("tex").vertices(3, 0x112, 1, make_vertex_record(VERTEX32, {4, 5, 6})).indices(4, {0, 0, 0});
  ToolRun r = convert(b.data());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x02)\nh: 0x0402, t=0x00000112, v=1, ");
  EXPECT_EQ(writer.calls,
            (std::vector<std::string>{"prologue", "texture tex", "vertices 274 1 Vertex32 4", "indices 3 0 0 0"}));
}

}  // namespace
}  // namespace ogf
