// Version 3 chunks: the 4-byte header, the bounding box chunk, the vertex
// container with its two layouts, indices under id 8, and the chunks that
// are only named.

#include "tests/ogf/model_tool_harness.h"

namespace ogf {
namespace {

using V3Test = ModelToolTest;

// Builds small version 3 files in memory and runs each through the tool as a dump and, nearly
// always, as a conversion, comparing console text exactly. A dump names each chunk it meets, while
// a conversion prints little beyond the header and passes geometry on to a recording writer, whose
// calls two of the tests inspect. The texture chunk appended last in several files shows that the
// reader went on at the right place after an odd or skipped chunk. The size line of the first dump
// counts 4 bytes of id, 4 of size and 4 of payload, hence 12.
TEST_F(V3Test, HeaderDumpShortFormAndIncorrectSize) {
  ChunkBuilder b;
  b.header_v3(1);
  ToolRun r = dump(b.data());
  EXPECT_EQ(r.console, "X-Ray VORTIG: output to screen.\nX-Ray OGF v3 (type 0x01)\n"
                       "Chunk #:0x0001, size is 0x00000004 (4)\n"
                       " * 0x01 OGF_HEADER: version is 0x03, type: 0x01\n"
                       "Full size is 0x0000000C (12)\n");
  EXPECT_EQ(convert(b.data()).console, "X-Ray OGF v3 (type 0x01)\nh: 0x0301, ");

  // The payload is 1 + 1 + 4 = 6 bytes where a version 3 header has 4. Type and version still
  // appear in the conversion's first line, the block itself is refused, and the dump goes on to
  // the texture.
  ChunkBuilder six;
  six.begin_chunk(1).u8(3).u8(1).fill(4).end_chunk().texture("next");
  EXPECT_EQ(decoder_lines(dump(six.data()).console), "!!! incorrect header block\n * 0x02 OGF_TEXTURE: next.dds\n");
  EXPECT_EQ(convert(six.data()).console, "X-Ray OGF v3 (type 0x01)\n!!! incorrect header block\n");
}

TEST_F(V3Test, BoundingBoxOnOneLineInDumpNothingInConversion) {
  ChunkBuilder chunks;
  chunks.begin_chunk(6).f32s({-1, -2, -3, 1, 2, 3.5f}).end_chunk();
  // One float where six are due: the dump prints the missing five as zeros, then reports 4 of 24
  // bytes. In the conversion the report follows "h: 0x0301, " on the same line, because that text
  // ends without a line break.
  chunks.begin_chunk(6).f32s({7}).end_chunk();
  EXPECT_EQ(decoder_lines(dump(v3_file(chunks)).console),
            DEFAULT_HEADER_V3_DUMP +
                " * 0x06 OGF3_BBOX bbox (-1.000000,-2.000000,-3.000000) - (1.000000,2.000000,3.500000)\n"
                " * 0x06 OGF3_BBOX bbox (7.000000,0.000000,0.000000) - (0.000000,0.000000,0.000000)\n"
                "!!! chunk 0x06: only 4 of 24 bbox bytes in the payload\n");
  EXPECT_EQ(convert(v3_file(chunks)).console,
            "X-Ray OGF v3 (type 0x01)\nh: 0x0301, !!! chunk 0x06: only 4 of 24 bbox bytes in the payload\n");
}

TEST_F(V3Test, VertexContainerLayoutsOfVersion3) {
  // One vertex type id with what version 3 makes of it; lines holds the dump of both records and
  // is empty where the type has no layout.
  struct Case {
    std::uint32_t type_id;
    const VertexLayout* layout;  // null: no layout in version 3
    const char* lines;
  };
  // Each layout answers to a small id and a large one. The last three ids do have layouts in
  // version 4, so they show that the lookup depends on the version.
  const Case cases[] = {
      {1, &VERTEX36,
       "00000 v 1.000000 2.000000 3.000000 0.000000 0.000000 1.000000 b -3\n"
       "00001 v 4.000000 5.000000 6.000000 0.000000 0.000000 1.000000 b -3\n"},
      {0x12071980, &VERTEX36,
       "00000 v 1.000000 2.000000 3.000000 0.000000 0.000000 1.000000 b -3\n"
       "00001 v 4.000000 5.000000 6.000000 0.000000 0.000000 1.000000 b -3\n"},
      {2, &VERTEX64,
       "00000 v 1.000000 2.000000 3.000000 vn 0.000000 0.000000 1.000000 vt 0.500000 0.250000\n"
       "00001 v 4.000000 5.000000 6.000000 vn 0.000000 0.000000 1.000000 vt 0.500000 0.250000\n"},
      {0x240E3300, &VERTEX64,
       "00000 v 1.000000 2.000000 3.000000 vn 0.000000 0.000000 1.000000 vt 0.500000 0.250000\n"
       "00001 v 4.000000 5.000000 6.000000 vn 0.000000 0.000000 1.000000 vt 0.500000 0.250000\n"},
      {3, nullptr, ""},
      {4, nullptr, ""},
      {0x112, nullptr, ""},
  };
  for (const Case& c : cases) {
    // A type without a layout still needs some payload to be skipped, so its records are built as
    // VERTEX72.
    const VertexLayout& layout = c.layout != nullptr ? *c.layout : VERTEX72;
    ChunkBuilder chunks;
    chunks.vertices(7, c.type_id, 2,
                    concat_records({make_vertex_record(layout, {1, 2, 3}, {0, 0, 1}, {0.5f, 0.25f}, {-3, 8, 9}),
                                    make_vertex_record(layout, {4, 5, 6}, {0, 0, 1}, {0.5f, 0.25f}, {-3, 8, 9})}));
    chunks.texture("next");
    char head[80];
    std::snprintf(head, sizeof head, " * 0x07 OGF_VCONTAINER: id=0x%08X, verts=2\n", c.type_id);
    EXPECT_EQ(decoder_lines(dump(v3_file(chunks)).console),
              DEFAULT_HEADER_V3_DUMP + head + c.lines + " * 0x02 OGF_TEXTURE: next.dds\n")
        << c.type_id;
    // The writer outlives the loop pass, so its earlier calls must go before at(1) can mean the
    // call after the prologue.
    writer.calls.clear();
    convert(v3_file(chunks));
    // The call is made even without a layout, with the id in decimal: 0x112 gives "vertices 274
    // 2". With a layout, its name and the x of both records follow.
    std::string expected_call = "vertices " + std::to_string(c.type_id) + " 2";
    if (c.layout != nullptr) expected_call += std::string(" ") + c.layout->name + " 1 4";
    EXPECT_EQ(writer.calls.at(1), expected_call);
  }
}

TEST_F(V3Test, IndicesComeInChunk8AndChunk4IsUnknown) {
  ChunkBuilder chunks;
  // Chunk 8 is dumped under the label 0x04 OGF_INDICES, whereas a real chunk 4 is unknown here and
  // must not reach the writer.
  chunks.indices(8, {2, 1, 0}).indices(4, {5, 5, 5});
  EXPECT_EQ(decoder_lines(dump(v3_file(chunks)).console),
            DEFAULT_HEADER_V3_DUMP + " * 0x04 OGF_INDICES: indices=3\n * 0x04 OGF_unknown_chunk\n");
  EXPECT_EQ(convert(v3_file(chunks)).console, "X-Ray OGF v3 (type 0x01)\nh: 0x0301, ");
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "indices 3 2 1 0"}));
}

TEST_F(V3Test, NamedAndUnknownChunksAreSkipped) {
  ChunkBuilder chunks;
  // Taken as a nested chunk header, this payload would mean id 1 with a size of 0xFFFFFFFF, so a
  // reader that went into one of these chunks instead of skipping it would not reach the texture
  // properly.
  for (std::uint32_t id : {3u, 5u, 9u, 0x0Eu, 0x10u, 0x0Au, 0x12u, 0x18u, 0x1Bu, 0x1Du})
    chunks.begin_chunk(id).u32(1).u32(0xFFFFFFFF).end_chunk();
  chunks.texture("next");
  EXPECT_EQ(decoder_lines(dump(v3_file(chunks)).console),
            DEFAULT_HEADER_V3_DUMP +
                " * 0x03 OGF3_TEXTURE_L\n"
                " * 0x05 OGF3_CHILD_REFS\n"
                " * 0x09 OGF3_LODDATA???\n"
                " * 0x0E OGF3_S_MOTIONS\n"
                " * 0x10 OGF3_LODS\n"
                " * 0x0A OGF_unknown_chunk\n"
                " * 0x12 OGF_unknown_chunk\n"
                " * 0x18 OGF_unknown_chunk\n"
                " * 0x1B OGF_unknown_chunk\n"
                " * 0x1D OGF_unknown_chunk\n"
                " * 0x02 OGF_TEXTURE: next.dds\n");
  EXPECT_EQ(convert(v3_file(chunks)).console, "X-Ray OGF v3 (type 0x01)\nh: 0x0301, ");
}

}  // namespace
}  // namespace ogf
