// Motion files (.omf) and the chunks that tie motions to bones: the motion
// parameters (0x0F) and the motion references of a model (0x13, 0x18).

#include <cstdio>
#include <filesystem>
#include <memory>

#include "ogf/chunk_readers.h"
#include "ogf/model.h"
#include "tests/ogf/model_tool_harness.h"
#include "tests/support/reference_files.h"

namespace ogf {
namespace {

using MotionFileTest = ModelToolTest;

// A source file opened for reading, closed when the test ends.
struct OpenFile {
  // Binary mode keeps offsets equal to those in the file on platforms that translate line ends. A
  // failed open leaves `file` null, so the test must check it before reading.
  explicit OpenFile(const std::filesystem::path& path) : file(std::fopen(path.string().c_str(), "rb")) {}
  ~OpenFile() {
    // Passing a null stream to fclose is undefined, hence the check for a failed open.
    if (file != nullptr) std::fclose(file);
  }
  // Owned by this struct. The sources built on it borrow the stream, so they must not be used
  // after the struct goes out of scope.
  std::FILE* file;
};

// Motion parameters of version 4: partitions of (bone name, track), then
// motion definitions without marks.
ChunkBuilder& smparams(ChunkBuilder& b, std::initializer_list<std::pair<const char*, std::uint32_t>> bones) {
  // The head is the version and the partition count, two bytes each. Bone counts are 16 bits wide
  // in this chunk, while tracks and flags take 32.
  b.begin_chunk(0x0F).u16(4).u16(1).stringz("default").u16(static_cast<std::uint16_t>(bones.size()));
  for (const auto& [name, track] : bones) b.stringz(name).u32(track);
  // One definition with a single mark. The mark's name ends in CR LF instead of a zero, then comes
  // its own count of float pairs, here one pair. With bones "root" and "tip" the payload adds up
  // to 31 bytes of partitions and 52 from here on, the 83 that the dump expects.
  b.u16(1).stringz("idle").u32(2).u16(65535).u16(0).f32s({1, 0.5f, 2, 2}).u32(1).text("hit\r\n").u32(1).f32s({0.25f, 0.5f});
  return b.end_chunk();
}

// The motions chunk as files hold it: sub-chunk 0 with the count, then one
// record per motion.
ChunkBuilder& held_pose_motions(ChunkBuilder& b, std::uint32_t bone_count) {
  // Twelve bytes: sub-chunk id 0, its size 4, and the motion count 1. Motion records follow as
  // sub-chunks with ids from 1, which is why the dump shows "[1]".
  b.begin_chunk(0x0E).u32(0).u32(4).u32(1);
  b.begin_chunk(1).stringz("idle").u32(2);
  // A track here is 21 bytes: the type byte 2, one rotation key of four 16-bit values and an
  // offset of three floats. The bone's index goes into the offset's x, so the printed position
  // tells which track was read.
  for (std::uint32_t bone = 0; bone < bone_count; ++bone)
    b.u8(2).i16(0).i16(0).i16(0).i16(32767).f32s({static_cast<float>(bone), 0, 0});
  // The first end_chunk closes the motion record, the second the motions chunk around it.
  return b.end_chunk().end_chunk();
}

// The tracks carry no bone count, so the motions cannot be split into bones until the parameters
// are known, even when those lie behind them in the file. The output must still follow the file's
// order.
TEST_F(MotionFileTest, DumpReadsTheParametersFirstWhereverTheyLie) {
  ChunkBuilder b;
  held_pose_motions(b, 2);
  smparams(b, {{"root", 0}, {"tip", 1}});
  // The fixture is saved under the default name model.ogf, so the expected "OMF motion file" line
  // depends on the content and not on the extension.
  ToolRun r = dump(b.data());
  EXPECT_EQ(r.status, 0);
  // The sizes can be checked by hand: the motion is 5 + 4 + 2 * 21 = 51 bytes, its chunk 12 + 8 +
  // 51 = 71, and the file 8 + 71 + 8 + 83 = 170 with the two chunk headers.
  EXPECT_EQ(r.console,
            "X-Ray VORTIG: output to screen.\n"
            "X-Ray OMF motion file\n"
            "Chunk #:0x000E, size is 0x00000047 (71)\n"
            " * 0x0E OGF_S_MOTIONS\n"
            " +++ motions = 1 +++\n"
            "[1] - name: 'idle', size = 51, frames = 2\n"
            "  bone 0, type = ST_SPHERE(2)\n"
            "  b[0]f[0] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[0]f[1] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[0] p(0.000000,0.000000,0.000000), p2(0, 0, 0)\n"
            "  bone 1, type = ST_SPHERE(2)\n"
            "  b[1]f[0] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[1]f[1] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[1] p(1.000000,0.000000,0.000000), p2(0, 0, 0)\n"
            "Chunk #:0x000F, size is 0x00000053 (83)\n"
            " * 0x0F OGF_S_SMPARAMS\n"
            " +++ version = 4, partitions = 1 +++\n"
            "[0] - partition: 'default', bones = 2\n"
            "  bone 'root', track 0\n"
            "  bone 'tip', track 1\n"
            " +++ motion params = 1 +++\n"
            "[0] - motion: 'idle', flags = 0x00000002, bone_or_part = 65535, motion = 0\n"
            "  speed 1.000000, power 0.500000, accrue 2.000000, falloff 2.000000, marks = 1\n"
            "  mark 'hit': (0.250000,0.500000)\n"
            "Full size is 0x000000AA (170)\n");
}

// Marks came with version 4: a version 3 definition ends with its falloff,
// and the next definition follows at once.
TEST_F(MotionFileTest, ParametersOfVersion3HaveNoMarks) {
  ChunkBuilder b;
  b.begin_chunk(0x0F).u16(3).u16(1).stringz("default").u16(1).stringz("root").u32(0);
  b.u16(2);
  // Nothing follows the four floats. A reader that expected a mark count here would take the bytes
  // of "run" and its zero as that count and lose the second definition.
  b.stringz("idle").u32(2).u16(65535).u16(0).f32s({1, 0.5f, 2, 2});
  b.stringz("run").u32(0).u16(0).u16(1).f32s({1.5f, 1, 4, 8});
  b.end_chunk();
  // Placed last so that the parameter lines come first in the output and can be cut off at the
  // next heading.
  held_pose_motions(b, 1);
  const std::string lines = decoder_lines(dump(b.data()).console);
  EXPECT_EQ(lines.substr(0, lines.find(" * 0x0E")),
            " * 0x0F OGF_S_SMPARAMS\n"
            " +++ version = 3, partitions = 1 +++\n"
            "[0] - partition: 'default', bones = 1\n"
            "  bone 'root', track 0\n"
            " +++ motion params = 2 +++\n"
            "[0] - motion: 'idle', flags = 0x00000002, bone_or_part = 65535, motion = 0\n"
            "  speed 1.000000, power 0.500000, accrue 2.000000, falloff 2.000000, marks = 0\n"
            "[1] - motion: 'run', flags = 0x00000000, bone_or_part = 0, motion = 1\n"
            "  speed 1.500000, power 1.000000, accrue 4.000000, falloff 8.000000, marks = 0\n");
}

// Whatever was read whole before the damage is still printed, then one line says how much of the
// declared count was there. A partition or definition that is cut inside is left out entirely,
// including the bones it did hold.
TEST_F(MotionFileTest, DamagedParametersAreReportedWhereTheyRunOut) {
  struct Case {
    const char* name;
    ChunkBuilder payload;
    std::string lines;
  };
  // In the second case partition 'b' declares three bones but the payload ends after the name of
  // the first, so 'b' counts as missing. In the last case the count of 60000 has no bytes behind
  // it, and the report must come without any definition being printed.
  Case cases[] = {
      {"no head", ChunkBuilder().u16(4), "!!! chunk 0x0F: only 2 of 4 head bytes in the payload\n"},
      {"a partition cut in its bones",
       ChunkBuilder().u16(4).u16(2).stringz("a").u16(1).stringz("x").u32(0).stringz("b").u16(3).stringz("y"),
       " +++ version = 4, partitions = 2 +++\n[0] - partition: 'a', bones = 1\n  bone 'x', track 0\n"
       "!!! chunk 0x0F: only 1 of 2 partitions in the payload\n"},
      {"a mark without its CR LF",
       ChunkBuilder().u16(4).u16(0).u16(1).stringz("m").u32(0).u16(0).u16(0).f32s({1, 1, 1, 1}).u32(1).text("mark"),
       " +++ version = 4, partitions = 0 +++\n +++ motion params = 1 +++\n"
       "!!! chunk 0x0F: only 0 of 1 motion params in the payload\n"},
      {"a forged motion count",
       ChunkBuilder().u16(4).u16(0).u16(60000),
       " +++ version = 4, partitions = 0 +++\n +++ motion params = 60000 +++\n"
       "!!! chunk 0x0F: only 0 of 60000 motion params in the payload\n"},
  };
  for (Case& c : cases) {
    ChunkBuilder b;
    b.chunk(0x0F, c.payload);
    // Comparing the complete decoder output also proves that nothing is printed after the damage
    // line.
    EXPECT_EQ(decoder_lines(dump(b.data()).console), " * 0x0F OGF_S_SMPARAMS\n" + c.lines) << c.name;
  }
}

// Refusal is an error with status 1, and it has to leave no trace: no output file and no call to
// the writer, not even the prologue.
TEST_F(MotionFileTest, AMotionFileIsNotConvertedAndNoFileIsMade) {
  ChunkBuilder b;
  smparams(b, {{"root", 0}});
  held_pose_motions(b, 1);
  // Both sets of texts must give the same message. The recorded calls pile up over the two rounds,
  // so the check for an empty list covers both.
  for (const ModelToolTexts* texts : {&VORTIG_TEXTS, &VORTAN_TEXTS}) {
    ToolRun r = run({write_fixture(b.data(), "anim.omf"), path("out.x")}, *texts);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "OGF: the source is a motion file (.omf), not a model: there is nothing to convert.\n");
    EXPECT_FALSE(std::filesystem::exists(path("out.x")));
    EXPECT_TRUE(writer.calls.empty());
  }
}

// Every motion of every real motion file ends exactly where its record
// says, with one whole track per bone that its parameters name.
TEST_F(MotionFileTest, EveryRealMotionEndsAtItsDeclaredEnd) {
  auto files = reference_files("real-motions", ".omf");
  const auto gamedata = reference_files_below("real-gamedata", ".omf");
  files.insert(files.end(), gamedata.begin(), gamedata.end());
  // Real files are optional. Without this the loop would run zero times and the test would pass
  // having checked nothing.
  if (files.empty()) GTEST_SKIP() << "no real motion files in " << reference_file("");
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.string());
    // Opened inside the loop, so each file is closed before the next one is opened.
    OpenFile source(path);
    ASSERT_NE(source.file, nullptr);
    const std::uint64_t size = std::filesystem::file_size(path);
    bool read_failed = false;
    // The parameters come first because they supply the bone count that read_motions needs. The
    // flag reports a failing stream apart from a file that has no usable parameters, and both end
    // the test here.
    const std::optional<MotionFileParams> params = read_motion_file_params(ByteSource(source.file, size), &read_failed);
    ASSERT_TRUE(params && !read_failed);
    // A second source over the same open stream, used to search from the top of the file again,
    // since the motions may lie before the parameters.
    std::optional<ChunkSource> chunk = find_top_level_chunk(ByteSource(source.file, size), OGF_S_MOTIONS);
    ASSERT_TRUE(chunk);
    const Motions motions = read_motions(*chunk, params->params.bone_count());
    EXPECT_EQ(params->params.short_at, MotionParams::Short::NONE);
    EXPECT_FALSE(motions.payload_short);
    // The number of records found is compared with the count in the chunk, and then with the
    // number of definitions in the parameters.
    EXPECT_EQ(motions.motions.size(), motions.motion_count);
    EXPECT_EQ(motions.motions.size(), params->params.motions.size());
    for (const Motion& motion : motions.motions) {
      SCOPED_TRACE(std::string(motion.name));
      EXPECT_EQ(motion.tracks.size(), params->params.bone_count());
      // Equality is the strong claim here: a wrong track layout would almost surely end short of
      // the declared size or past it. Files made in code may leave unused bytes at the end of a
      // record, but the real ones are expected to have none.
      EXPECT_EQ(motion.tracks_size, motion.size);
      EXPECT_FALSE(motion.tracks_overrun);
      for (const BoneTrack& track : motion.tracks) EXPECT_TRUE(track.complete && track.has_layout());
    }
  }
}

TEST_F(MotionFileTest, RealTestMotionFileDumpsItsKeysAndParameters) {
  const std::filesystem::path source = reference_file("real-motions/test_fmt.omf");
  if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is absent";
  // Rotation values are printed divided by 32767, so the stored 1343 shows as 0.040986. Some of
  // the expected strings span several lines, which also checks that those lines follow one another
  // directly.
  const std::string console = run({source.string()}).console;
  EXPECT_EQ(console.find("!!!"), std::string::npos);
  // Taken from the file's bytes: the first motion's record (220 bytes after
  // its id and size, 6 frames), its first bone's flags (1) and its second
  // rotation key (-2214, 1343, -2408, 32575), its first translation key
  // (-127 x 3); the second motion's flags 5 and 0; the partitions.
  for (const char* line : {
           "X-Ray VORTIG: output to screen.\nX-Ray OMF motion file\nChunk #:0x000E, size is 0x000002C0 (704)\n",
           "[1] - name: 'test_omf_locrot_1', size = 220, frames = 6\n  bone 0, type = ST_BOX(1)\n",
           "  b[0]f[1] q(-0.067568,0.040986,-0.073489,0.994140)\n",
           "  b[0]f[0] t(-127,-127,-127)\n",
           "[2] - name: 'test_omf_locrot_2', size = 160, frames = 4\n"
           "  bone 0, type = ST_BOX_T16(5)\n  bone 1, type = ST_NONE(0)\n",
           "[0] - partition: 'bonepart_first', bones = 1\n  bone 'test_omf_bone_01', track 0\n",
           "Full size is 0x000003E5 (997)\n",
       })
    EXPECT_NE(console.find(line), std::string::npos) << line;
}

// The readers of the references, given a payload.
class PayloadFile {
 public:
  // Keeps its own copy of the bytes, so that a fixture's payload outlives the statement that built
  // it. The object must stay alive while its ChunkSource is in use.
  explicit PayloadFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  ChunkSource source() const {
    // The payload starts at offset zero and fills the whole source, so there is no chunk header in
    // front of it to skip.
    return ChunkSource(ByteSource(bytes_), 0, static_cast<std::uint32_t>(bytes_.size()), bytes_.size());
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The two chunk ids hold the same information in different layouts: 0x13 is one string with names
// separated by commas, 0x18 a 32-bit count followed by strings that end in a zero.
TEST(MotionRefs, NamesFromTheListAndTheCountedChunk) {
  struct Case {
    const char* name;
    std::uint32_t chunk_id;
    ChunkBuilder payload;
    std::vector<std::string> names;
    // Set when the payload ended early. It does not mean that no names were read: the list without
    // its zero still yields both of its names.
    bool payload_short;
  };
  // Blanks around a name are dropped and the empty name between two commas is skipped, while
  // backslashes and the star stay as they are. A count of 3 over two names keeps those two, but a
  // count of 0xFFFFFFFF yields none, although one whole name is there.
  Case cases[] = {
      {"a list with blanks around names", 0x13, ChunkBuilder().stringz(" a\\b , c\\d\\*,,e "), {"a\\b", "c\\d\\*", "e"},
       false},
      {"a list without its zero", 0x13, ChunkBuilder().text("a,b"), {"a", "b"}, true},
      {"counted names", 0x18, ChunkBuilder().u32(2).stringz("x\\y").stringz("z"), {"x\\y", "z"}, false},
      {"a count past the names", 0x18, ChunkBuilder().u32(3).stringz("x").stringz("y"), {"x", "y"}, true},
      {"a forged count", 0x18, ChunkBuilder().u32(0xFFFFFFFF).stringz("x"), {}, true},
  };
  for (Case& c : cases) {
    PayloadFile file(c.payload.data());
    ChunkSource source = file.source();
    // The id has to be passed along because it selects the layout; the payload itself does not say
    // which one it uses.
    const MotionRefs refs = read_motion_refs(source, c.chunk_id);
    EXPECT_EQ(refs.names, c.names) << c.name;
    EXPECT_EQ(refs.payload_short, c.payload_short) << c.name;
  }
}

}  // namespace
}  // namespace ogf
