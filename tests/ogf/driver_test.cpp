// The driver and the chunk walker: command line, exit codes, version
// detection, the chunk tree with children chunks and nested models, and
// damaged containers.

#include <filesystem>
#include <fstream>

#include "common/little_endian.h"
#include "tests/ogf/model_tool_harness.h"
#include "tests/support/failing_streams.h"
#include "tests/support/reference_files.h"

namespace ogf {
namespace {

using DriverTest = ModelToolTest;

// With an empty argument list the run ends with status 1 and the console holds just the banner and
// usage text. Both text sets are run, so tool name, destination extension and banner date all have
// to come from the texts passed in and not from the shared driver.
TEST_F(DriverTest, NoArgumentsPrintsBannerAndUsageOfEachTool) {
  ToolRun r = run({}, VORTIG_TEXTS);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            "X-Ray OGF to X (DirectX) parser/converter [201310xx]\n\n"
            "usage: vortig srcfile.ogf [ destfile.x ]\nif destfile.x is omitted - only dump will be provided\n");
  r = run({}, VORTAN_TEXTS);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            "X-Ray OGF to POV-RAY (VORTAN) parser/converter [201308xx]\n\n"
            "usage: vortan srcfile.ogf [ destfile.pov ]\nif destfile.pov is omitted - only dump will be provided\n");
}

// The directory case matters because some platforms let a directory be opened for reading and fail
// only at the first read. The driver still has to give the same message as for an absent file,
// with no version line before it.
TEST_F(DriverTest, UnreadableSourceIsReportedWithStatusOne) {
  for (const std::string& source : {path("missing.ogf"), dir_.path().string()}) {  // absent; a directory
    ToolRun r = run({source});
    EXPECT_EQ(r.status, 1) << source;
    EXPECT_EQ(r.console, "X-Ray VORTIG: cannot open file for read.\n") << source;
    r = run({source}, VORTAN_TEXTS);
    EXPECT_EQ(r.console, "X-Ray VORTAN: cannot open file for read.\n") << source;
  }
}

// The source here is a valid model, so the failure can come only from the destination. The console
// has no version line and the writer has no calls: the destination is opened before the header is
// looked at and before the prologue is written.
TEST_F(DriverTest, UnwritableDestinationFailsBeforeTheSourceIsRead) {
  ChunkBuilder b;
  b.header_v4();
  ToolRun r = run({write_fixture(b.data()), path("no/such/dir/out.x")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, "OGF: cannot open file for write.\n");
  EXPECT_TRUE(writer.calls.empty());
}

// Covers a destination that opens normally but refuses the data. Without the final check on the
// destination such a run would end with status 0 and leave a truncated file.
TEST_F(DriverTest, DestinationThatCannotBeWrittenWholeFailsTheRun) {
  if (!full_device_present()) GTEST_SKIP() << FULL_DEVICE << " is absent";
  // The prologue is written by the test writer to its destination.
  struct FillingWriter : RecordingWriter {
    FillingWriter(WriterCalls& log, common::BufferedWriter& dest) : RecordingWriter(log), dest(dest) {}
    // 1 << 18 is 262144 bytes, put straight into the destination the writer was given. The calls
    // logged by RecordingWriter never reach a file, so this is what gives the device something to
    // refuse.
    void write_prologue() { dest.put(std::string(1 << 18, 'x')); }
    common::BufferedWriter& dest;
  };
  // The factory is called with the run's own destination, and the writer it makes logs into the
  // fixture's writer. The tool object has to stay alive during the run, because the ModelTool
  // below is built from its kinds.
  StreamingTool<FillingWriter> filling(
      [this](common::BufferedWriter& dest) { return std::make_unique<FillingWriter>(writer, dest); });
  ChunkBuilder b;
  b.header_v4();
  ToolRun r = run_model_tool_captured(ModelTool{VORTIG_TEXTS, filling.kinds}, {write_fixture(b.data()), FULL_DEVICE});
  EXPECT_EQ(r.status, 1);
  // The version line and the header line come before the error, so the write failure does not stop
  // the walk at the prologue; it is reported after the header chunk has been handled.
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, OGF: cannot write the destination file.\n");
}

// The full size counts chunk headers as well as payloads: 44 bytes of payload plus 8 bytes of id
// and size give 52, or 0x34. The type 0x03 has to show up both in the version line and in the
// decoded header.
TEST_F(DriverTest, HeaderOnlyFileDumpsItsChunkAndFullSize) {
  ChunkBuilder b;
  b.header_v4(0x03, 0x1A2);
  ToolRun r = dump(b.data());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            "X-Ray VORTIG: output to screen.\n"
            "X-Ray OGF v4 (type 0x03)\n"
            "Chunk #:0x0001, size is 0x0000002C (44)\n"
            " * 0x01 OGF_HEADER: version is 0x04, type: 0x03, shader_id: 0x01A2\n"
            " bbox (0.000000,0.000000,0.000000) - (0.000000,0.000000,0.000000)\n"
            " bsphere (0.000000 0.000000 0.000000), r = 0.000000\n"
            "Full size is 0x00000034 (52)\n");
}

TEST_F(DriverTest, BothToolsPrintTheSameDumpAfterTheirOwnFirstLine) {
  std::string source = source_file("samples/models/sample_v4.ogf").string();
  ToolRun vortig = run({source}, VORTIG_TEXTS);
  ToolRun vortan = run({source}, VORTAN_TEXTS);
  // rfind with position 0 can match only at the start of the text, so this is a prefix test. It
  // must hold before the next comparison, which cuts off everything ahead of the first newline and
  // would otherwise hide a wrong first line.
  ASSERT_EQ(vortig.console.rfind("X-Ray VORTIG: output to screen.\n", 0), 0u);
  ASSERT_EQ(vortan.console.rfind("X-Ray VORTAN: output to screen.\n", 0), 0u);
  EXPECT_EQ(vortig.console.substr(vortig.console.find('\n')), vortan.console.substr(vortan.console.find('\n')));
}

TEST_F(DriverTest, FullSizeWrapsAndAChunkPastTheEndEndsTheWalk) {
  ChunkBuilder b;
  // The declared size covers everything up to the end of the file and beyond, so the texture chunk
  // behind it counts as payload of 0x13 and gives no line of its own. The oversized chunk is still
  // listed and decoded as unknown, and the status stays 0.
  b.header_v4().chunk_declaring(0x13, 0xFFFFFFFF).texture("never read");
  ToolRun r = dump(b.data());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(decoder_lines(r.console), DEFAULT_HEADER_V4_DUMP + " * 0x13 OGF_unknown_chunk\n");
  // 52 + (0xFFFFFFFF + 8) modulo 2^32
  EXPECT_NE(r.console.find("Chunk #:0x0013, size is 0xFFFFFFFF (4294967295)\n * 0x13 OGF_unknown_chunk\n"
                           "Full size is 0x0000003B (59)\n"),
            std::string::npos)
      << r.console;
}

TEST_F(DriverTest, UnknownVersionsAndShortSourcesEndWithUnknownType) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* version_line;
  };
  ChunkBuilder v2;
  // A header chunk of the usual 44 bytes: version, type and 42 bytes of filling. Only the version
  // number makes it unacceptable.
  v2.begin_chunk(1).u8(2).u8(7).fill(42).end_chunk();
  // Id 1 and size 44 take the first eight bytes, the version is at offset 8 and the type would be
  // at offset 9. One byte short, the type is reported as 0x00 and the run is refused although
  // version 4 is a known one.
  std::vector<std::uint8_t> nine = {1, 0, 0, 0, 44, 0, 0, 0, 4};
  const Case cases[] = {
      {"version 2", v2.data(), "X-Ray OGF v2 (type 0x07)\n"},
      {"empty file", {}, "X-Ray OGF v0 (type 0x00)\n"},
      {"nine bytes, version byte 4 but no type byte", nine, "X-Ray OGF v4 (type 0x00)\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = dump(c.bytes);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.console, std::string("X-Ray VORTIG: output to screen.\n") + c.version_line + "!!! unknown type\n")
        << c.name;
  }
}

TEST_F(DriverTest, UnknownVersionInConversionLeavesOnlyThePrologue) {
  ChunkBuilder b;
  b.begin_chunk(1).u8(5).u8(1).fill(42).end_chunk();
  ToolRun r = convert(b.data());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, "X-Ray OGF v5 (type 0x01)\n!!! unknown type\n");
  // The prologue goes out before the version is judged, so a refused source still leaves that one
  // call in the log. No other writer call may follow it.
  EXPECT_EQ(writer.calls, std::vector<std::string>{"prologue"});
}

TEST_F(DriverTest, PathsLongerThan255CharactersWork) {
  std::string name(300, 'a');
  name += ".ogf";
  ChunkBuilder b;
  b.header_v4();
  std::string source = write_fixture(b.data(), name.substr(0, 200));
  // The length is spread over a directory and a file name, since common file systems limit a
  // single path component to 255 bytes. Here 150 characters, a slash and 204 more already give
  // 355, before the temporary directory is counted.
  std::string deep = path(std::string(150, 'd'));
  ASSERT_TRUE(std::filesystem::create_directory(deep));
  std::string long_source = deep + "/" + std::string(200, 's') + ".ogf";
  ASSERT_TRUE(write_file(long_source, b.data()));
  ASSERT_GT(long_source.size(), 255u);
  std::string long_dest = deep + "/" + std::string(200, 'o') + ".x";
  ToolRun r = run({long_source, long_dest});
  EXPECT_EQ(r.status, 0);
  // In conversion mode the header line ends with a comma and a space, without a newline. That is
  // why later expectations have damage lines and error messages directly behind it.
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, ");
  EXPECT_TRUE(std::ifstream(long_dest).good());
}

// A model of one header chunk and one texture chunk.
ChunkBuilder& nested_model(ChunkBuilder& b, std::uint32_t id, const char* texture) {
  // The payload is 52 bytes of header chunk, 8 bytes of texture chunk header, the name and its
  // zero byte. A one-letter name gives 62, which is the 0x3E in the expected dumps. The builder is
  // returned so that calls can be chained.
  return b.begin_chunk(id).header_v4().texture(texture).end_chunk();
}

// A sub-chunk is taken as a nested model when its id equals the number of nested models met so
// far, and that count runs on from one children chunk to the next. Other ids are decoded as plain
// chunks and do not advance it.
TEST_F(DriverTest, ChildrenChunkHoldsNestedModelsNumberedAcrossChildrenChunks) {
  ChunkBuilder b;
  b.header_v4();
  b.begin_chunk(9);
  nested_model(b, 0, "a");
  nested_model(b, 1, "b");
  nested_model(b, 2, "c");
  b.end_chunk();
  // A second children chunk continues at model index 3: its sub-chunks 0
  // and 0x10000 are plain chunks, and 3 is a nested model again.
  b.begin_chunk(9).texture("plain").begin_chunk(0x10000).end_chunk();
  // The texture sub-chunk with id 2 and the empty one with id 0x10000 came before this while the
  // count stood at 3, so id 3 still matches. Restarting the count for each children chunk would
  // turn this model into an unknown chunk.
  nested_model(b, 3, "d");
  b.end_chunk();
  ToolRun r = dump(b.data());
  EXPECT_EQ(r.status, 0);
  const std::string nested_header =
      "----> Chunk #:0x0001, size is 0x0000002C (44)\n" + DEFAULT_HEADER_V4_DUMP;
  // Builds the dump of one nested model. The blank line after the SubChunk line is the break
  // printed before a nested model; plain sub-chunks have none. The longer arrow marks chunks
  // inside the nested model.
  auto nested = [&](const char* id, const char* size, const char* texture_size, const char* texture) {
    return std::string("--> SubChunk #:0x") + id + ", size is 0x000000" + size + "\n\n" + nested_header +
           "----> Chunk #:0x0002, size is 0x000000" + texture_size + "\n * 0x02 OGF_TEXTURE: " + texture +
           ".dds\n";
  };
  // The sizes can be checked by hand. Three nested models of 8 + 62 bytes give 210. The second
  // children chunk holds 14 for the texture, 8 for the empty chunk and 70 for the model, 92 in
  // all. With headers, 52 + 218 + 100 makes 370. Sub-chunks are not added again, as their children
  // chunk already counts them.
  std::string expected = "X-Ray VORTIG: output to screen.\nX-Ray OGF v4 (type 0x01)\n"
                         "Chunk #:0x0001, size is 0x0000002C (44)\n" + DEFAULT_HEADER_V4_DUMP +
                         "Chunk #:0x0009, size is 0x000000D2 (210)\n" +
                         nested("0000", "3E (62)", "02 (2)", "a") + nested("0001", "3E (62)", "02 (2)", "b") +
                         nested("0002", "3E (62)", "02 (2)", "c") +
                         "Chunk #:0x0009, size is 0x0000005C (92)\n"
                         "--> SubChunk #:0x0002, size is 0x00000006 (6)\n"
                         " * 0x02 OGF_TEXTURE: plain.dds\n"
                         "--> SubChunk #:0x10000, size is 0x00000000 (0)\n"
                         " * 0x10000 OGF_unknown_chunk\n" +
                         nested("0003", "3E (62)", "02 (2)", "d") + "Full size is 0x00000172 (370)\n";
  EXPECT_EQ(r.console, expected);
  // Ties the printed total to the real length of the built file, so that a wrong hand-computed
  // number above cannot pass unnoticed.
  EXPECT_EQ(b.size(), 0x172u);
}

TEST_F(DriverTest, ConversionModePrintsNoChunkLinesButTheNestedModelBreaks) {
  ChunkBuilder b;
  b.header_v4();
  b.begin_chunk(9);
  nested_model(b, 0, "a");
  nested_model(b, 1, "b");
  b.end_chunk();
  ToolRun r = convert(b.data());
  EXPECT_EQ(r.status, 0);
  // Three header lines appear, one for the outer model and one for each nested model, and a
  // newline comes before each nested one. Both textures reach the same writer, under a single
  // prologue.
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, \nh: 0x0401, \nh: 0x0401, ");
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "texture a", "texture b"}));
}

TEST_F(DriverTest, NestedModelsDoNotNestFurther) {
  ChunkBuilder b;
  b.header_v3();
  // In version 3 the children chunk is 0x11; inside a nested model another
  // 0x11 is decoded as an ordinary (unknown) chunk.
  b.begin_chunk(0x11).begin_chunk(0).begin_chunk(0x11).begin_chunk(1).end_chunk().end_chunk().end_chunk().end_chunk();
  ToolRun r = dump(b.data());
  EXPECT_EQ(decoder_lines(r.console), DEFAULT_HEADER_V3_DUMP + "\n * 0x11 OGF_unknown_chunk\n");
}

TEST_F(DriverTest, CutFilesEndTheWalkCleanly) {
  ChunkBuilder b;
  b.header_v4();
  b.begin_chunk(9);
  nested_model(b, 0, "texture");
  b.begin_chunk(1).vertices(3, 2, 2, concat_records({make_vertex_record(VERTEX64, {1, 2, 3}),
                                                     make_vertex_record(VERTEX64, {4, 5, 6})}));
  b.end_chunk();
  b.end_chunk();
  b.begin_chunk(0x0D).u32(1).stringz("root").u8(0).fill(60).end_chunk();
  const auto& whole = b.data();
  // Tries every length from the whole file down to one byte, so cuts fall inside chunk headers,
  // sub-chunk headers, names and vertex data alike. The empty file has its own case in another
  // test.
  for (std::size_t length = whole.size(); length > 0; --length) {
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    for (bool conversion : {false, true}) {
      ToolRun r = conversion ? convert(cut) : dump(cut);
      // Version and type are the bytes at offsets 8 and 9. With fewer than 10 bytes at least one
      // of them is absent and the run is refused; from 10 on, a cut anywhere is accepted with
      // status 0.
      int expected_status = length < 10 ? 1 : 0;
      ASSERT_EQ(r.status, expected_status) << length;
      if (!conversion && length >= 10) {
        // "Full size" counts the declared sizes of the top-level chunks begun.
        std::uint32_t full = 52;
        // The second top-level chunk starts at 52 and its size field is at 56 to 59, so its
        // declared size counts once 60 bytes are there. The size is loaded from the uncut data, as
        // the number must not depend on how much payload survived.
        if (length >= 60) full += 8 + common::load_u32(whole.data() + 56);
        // The last chunk takes 78 bytes: 8 of header, 4 for the number, 5 for the name with its
        // zero byte, 1 for the flag and 60 of filling. It counts as begun as soon as its 8 header
        // bytes are present.
        if (length >= whole.size() - 78 + 8) full += 78;
        char expected[64];
        std::snprintf(expected, sizeof expected, "Full size is 0x%08X (%u)\n", full, full);
        ASSERT_NE(r.console.find(expected), std::string::npos) << length << "\n" << r.console;
      }
    }
    // The log belongs to the fixture and conversions add to it, so it is emptied for each length
    // instead of growing over the whole loop.
    writer.calls.clear();
  }
}

// The console up to and including the first line that begins with start.
std::string console_through_line(const std::string& console, const std::string& start) {
  for (std::size_t at = 0; at < console.size();) {
    std::size_t end = console.find('\n', at) + 1;
    // The text is compared at line starts only, so "Chunk #:0x0002" does not match the same words
    // behind an arrow. A start of "\n" matches the first empty line.
    if (console.compare(at, start.size(), start) == 0) return console.substr(0, end);
    at = end;
  }
  return "<no line begins with " + start + ">";
}

// An I/O error on the source, wherever the walk meets it, ends the run with
// the read failure instead of a damage line, keeping the console lines that
// came before it.
TEST_F(DriverTest, SourceReadErrorEndsTheRunWithStatusOne) {
  ChunkBuilder b;
  b.header_v4();
  const std::size_t texture_at = b.size();
  b.texture("wood");
  const std::size_t children_at = b.size();
  b.begin_chunk(9);
  nested_model(b, 0, "next");
  b.end_chunk();
  // Skips the children chunk's header and the sub-chunk's header, 8 bytes each, and then the
  // nested header chunk of 52. With the texture chunk at 52 and the children chunk at 65, this
  // gives 133.
  const std::size_t nested_texture_at = children_at + 16 + 52;
  const std::vector<std::uint8_t>& bytes = b.data();
  if (!FAILING_STREAMS_AVAILABLE) GTEST_SKIP() << "this C runtime cannot make a stream whose reads fail";
  auto run_failing_at = [&](std::size_t readable_bytes, const char* dest) {
    std::FILE* source = open_source_failing_at(bytes, readable_bytes);
    EXPECT_NE(source, nullptr);
    // The full size is passed even though fewer bytes can be read. The walk therefore expects the
    // missing bytes to be there, which makes this a read error and not a file that was cut short.
    ToolRun r = run_on_source(source, bytes.size(), dest);
    std::fclose(source);
    return r;
  };

  // The control run, with every byte readable. Its dump serves as the reference from which the
  // expected beginnings below are cut, so it has to be complete first.
  const ToolRun whole = run_failing_at(bytes.size(), nullptr);
  ASSERT_EQ(whole.status, 0);
  ASSERT_NE(whole.console.find("Full size is"), std::string::npos) << whole.console;
  struct Case {
    const char* name;
    std::size_t readable_bytes;
    const char* last_line_kept;
  };
  // Each limit falls inside the item named: for example texture_at + 4 is byte 56, halfway through
  // the chunk header at 52, and texture_at + 8 + 2 leaves two bytes of "wood" readable. A chunk's
  // own line is kept when its payload fails, since it is printed once the header has been read.
  const Case cases[] = {
      {"version bytes", 0, "X-Ray VORTIG: output to screen."},
      {"a chunk header", texture_at + 4, " bsphere"},
      {"a payload", texture_at + 8 + 2, "Chunk #:0x0002"},
      {"a sub-chunk header", children_at + 8 + 4, "Chunk #:0x0009"},
      {"a nested chunk header", children_at + 16 + 4, "\n"},
      {"a nested payload", nested_texture_at + 8 + 1, "----> Chunk #:0x0002"},
  };
  for (const Case& c : cases) {
    ToolRun r = run_failing_at(c.readable_bytes, nullptr);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.console, console_through_line(whole.console, c.last_line_kept) + "OGF: cannot read the source file.\n")
        << c.name;
  }

  // In conversion mode the destination that was there before stays as it
  // was, whatever the writer had written when the read failed.
  std::string dest = path("out.x");
  ASSERT_TRUE(write_file(dest, std::string_view("earlier")));
  // One byte of the nested name can be read. The outer texture has already gone to the writer by
  // then, while a partly read name must not be passed on, so "next" is absent from the calls.
  ToolRun r = run_failing_at(nested_texture_at + 8 + 1, dest.c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, \nh: 0x0401, OGF: cannot read the source file.\n");
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "texture wood"}));
  EXPECT_EQ(read_file(dest), "earlier");
}

TEST_F(DriverTest, SubChunkHeaderPastTheChildrenChunkIsReported) {
  ChunkBuilder b;
  b.header_v4();
  // The children chunk declares 4 bytes more than its one sub-chunk: too
  // few for another header, so the walk leaves it and goes on after it.
  b.begin_chunk(9).texture("x").fill(4).end_chunk();
  b.texture("after");
  ToolRun r = dump(b.data());
  EXPECT_EQ(decoder_lines(r.console),
            DEFAULT_HEADER_V4_DUMP + " * 0x02 OGF_TEXTURE: x.dds\n"
                                     "!!! chunk 0x09: only 4 of 8 chunk header bytes in the payload\n"
                                     " * 0x02 OGF_TEXTURE: after.dds\n");
}

TEST_F(DriverTest, SubChunkLargerThanItsChildrenChunkReadsNoFurther) {
  ChunkBuilder b;
  b.header_v4();
  // The index sub-chunk declares 400 bytes but its children chunk ends after
  // 6; the decoder sees only those and reports the indices it did not get.
  b.begin_chunk(9).u32(4).u32(400).u32(100).u16(7).end_chunk();
  b.u32(2).u32(0);  // bytes the oversized sub-chunk claims
  ToolRun r = convert(b.data());
  EXPECT_EQ(r.console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, !!! chunk 0x04: only 1 of 100 indices in the payload\n");
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "indices 1 7"}));
}

// What a conversion's reading finds damaged is a value of its kind with its
// fields, in file order; the lines conversion mode prints are those values.
TEST(DamageValues, AsTheLinesOfConversionModeSayThem) {
  const auto damage = [](Damage::Kind kind, std::uint32_t chunk_id, std::uint64_t got, std::uint64_t wanted,
                         std::string_view item) {
    Damage d;
    d.kind = kind;
    d.chunk_id = chunk_id;
    d.got = got;
    d.wanted = wanted;
    d.item = item;
    return d;
  };
  ChunkBuilder past_container;  // the children chunk is 4 bytes longer than its one sub-chunk
  past_container.header_v4().begin_chunk(9).texture("x").fill(4).end_chunk().texture("after");
  ChunkBuilder oversized;  // an index sub-chunk of 400 bytes in a children chunk of 12
  oversized.header_v4().begin_chunk(9).u32(4).u32(400).u32(100).u16(7).end_chunk();
  ChunkBuilder unterminated;  // a texture name without its zero byte
  unterminated.header_v4().begin_chunk(2).text("wood").end_chunk();
  ChunkBuilder wrong_header;  // a version 3 header of 3 bytes
  // The damage expected for this one carries neither chunk id nor counts, only its kind.
  wrong_header.begin_chunk(1).u8(3).u8(1).u8(0).end_chunk();
  const struct {
    const char* what;
    // A reference, so the builders have to be declared before the table and outlive it.
    const ChunkBuilder& model;
    std::vector<Damage> damage;
    std::string lines;
  } cases[] = {
      {"a header past its container", past_container,
       {damage(Damage::Kind::SHORT_PAYLOAD, 0x09, 4, 8, "chunk header bytes")},
       "!!! chunk 0x09: only 4 of 8 chunk header bytes in the payload\n"},
      {"a sub-chunk larger than its container", oversized,
       {damage(Damage::Kind::SHORT_PAYLOAD, 0x04, 1, 100, "indices")},
       "!!! chunk 0x04: only 1 of 100 indices in the payload\n"},
      {"a name past the payload", unterminated, {damage(Damage::Kind::STRING_PAST_PAYLOAD, 0x02, 0, 0, "texture name")},
       "!!! chunk 0x02: the texture name runs past the payload\n"},
      {"a header of another size", wrong_header, {damage(Damage::Kind::INCORRECT_HEADER_BLOCK, 0, 0, 0, {})},
       "!!! incorrect header block\n"},
  };
  for (const auto& c : cases) {
    Model from_memory;
    std::vector<Damage> found;
    // Damage does not make the reading fail: the result is still MODEL and the findings arrive
    // separately. The same bytes are then read from a file, where the findings come out as printed
    // lines, so the two ways of reading are held to the same cases.
    EXPECT_EQ(read_model_for_conversion(ByteSource(c.model.data()), &from_memory, &found), ModelReading::MODEL)
        << c.what;
    EXPECT_EQ(found, c.damage) << c.what;
    CapturedFile source;
    ASSERT_EQ(std::fwrite(c.model.data().data(), 1, c.model.data().size(), source.file()), c.model.data().size());
    // Gets the bytes out of the stream's buffer, which C also requires between writing to a stream
    // and reading from it. The position is left at the end, so the reader has to go to the start
    // by itself.
    std::fflush(source.file());
    Model from_file;
    std::string lines;
    {
      // The writer lives in a block of its own so that it is gone before lines is compared, as a
      // buffered writer may still be holding text.
      common::BufferedWriter printed(lines);
      EXPECT_EQ(read_model_for_conversion(source.file(), c.model.data().size(), &from_file, printed),
                ModelReading::MODEL);
    }
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

// Bytes in memory at an odd address: the payloads that 16-bit indices are
// read from in place are copied, and the model is the one the file gives.
TEST(ByteSourceInMemory, APayloadAtAnOddAddressGivesTheSameModel) {
  ChunkBuilder b;
  b.header_v4().texture("t");
  b.vertices(3, 2, 2, concat_records({make_vertex_record(VERTEX64, {1, 2, 3}), make_vertex_record(VERTEX64, {4, 5, 6})}));
  b.indices(4, {0, 1, 1, 1, 0, 0});
  const std::vector<std::uint8_t>& bytes = b.data();
  std::vector<std::uint8_t> shifted(bytes.size() + 1);
  // A vector's storage starts at an even address, so the copy from its second byte on starts at an
  // odd one. Each payload is then at opposite parity in the two spans, and one of the two runs
  // must meet the indices misaligned.
  std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
  for (const std::span<const std::uint8_t> source :
       {std::span<const std::uint8_t>(bytes), std::span<const std::uint8_t>(shifted).subspan(1)}) {
    Model model;
    ASSERT_TRUE(read_model(ByteSource(source), &model));
    ASSERT_EQ(model.meshes.size(), 1u);
    // The indices name only vertices 0 and 1, the two that exist. Both runs must give these exact
    // values, so a read shifted by one byte would show up here or in the positions.
    EXPECT_EQ(model.meshes[0].indices, (std::vector<std::uint16_t>{0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(model.meshes[0].positions, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  }
}

}  // namespace
}  // namespace ogf
