// Skeleton chunks: bone names with their boxes, motions with the four track
// types and their keys, and the IK data of both versions; printed in both
// modes, with counts that run past their payload.

#include <cstring>
#include <functional>

#include "tests/ogf/model_tool_harness.h"
#include "tests/support/failing_streams.h"

namespace ogf {
namespace {

using SkeletonTest = ModelToolTest;

// Nine rotation values, three for the translation and three half sizes, 60 bytes in a file. These
// values survive rounding to two places unchanged.
const std::initializer_list<float> BOX_A = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, -0.25f, 2, 0.75f, 1, 1.5f};
// The half sizes lie on both sides of the rounding limit: 0.004 prints as 0.00, 0.006 as 0.01 and
// -0.006 as -0.01. The rotation is not the identity, so swapped rows and columns would show.
const std::initializer_list<float> BOX_B = {0, -1, 0, 1, 0, 0, 0, 0, 1, 10, 20, 30, 0.004f, 0.006f, -0.006f};
const std::string BOX_A_LINES =
    " rot33(1.00,0.00,0.00)x(0.00,1.00,0.00)x(0.00,0.00,1.00)\n trans(0.50,-0.25,2.00) half(0.75,1.00,1.50)\n";
const std::string BOX_B_LINES =
    " rot33(0.00,-1.00,0.00)x(1.00,0.00,0.00)x(0.00,0.00,1.00)\n trans(10.00,20.00,30.00) half(0.00,0.01,-0.01)\n";

// The root has a single byte where its parent's name would be, and the second bone names "root"
// there. The dump leaves the parent out for the first and prints it for the second.
ChunkBuilder& two_bones(ChunkBuilder& b, std::uint32_t chunk_id = 0x0D) {
  return b.begin_chunk(chunk_id).u32(2).stringz("root").u8(0).f32s(BOX_A).stringz("child").stringz("root").f32s(BOX_B)
      .end_chunk();
}
// Built from the two box strings above while the program starts. Namespace-scope objects of one
// file are initialised from top to bottom, so this has to stay below them.
const std::string TWO_BONES_LINES = " +++ bone count=2\n[0] - name: 'root'\n" + BOX_A_LINES +
                                    "[1] - name: 'child', parent_name: 'root'\n" + BOX_B_LINES;

// The bone lines are the same in both modes; the chunk heading belongs to the dump. Conversion
// prints its own two-part summary of the file in its place.
TEST_F(SkeletonTest, BoneNamesPrintInBothModesWithTheHeadingOnlyInDump) {
  ChunkBuilder chunks;
  two_bones(chunks);
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP + " * 0x0D OGF_S_BONE_NAMES\n" + TWO_BONES_LINES);
  EXPECT_EQ(convert(v4_file(chunks)).console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, " + TWO_BONES_LINES);
  // The log holds the calls of both runs so far. A single prologue therefore shows that the
  // conversion passed no bone data to the writer and that the dump before it made no call at all.
  EXPECT_EQ(writer.calls, std::vector<std::string>{"prologue"});
  // The same payload is read in a version 3 file; the heading differs in its prefix.
  EXPECT_EQ(decoder_lines(dump(v3_file(chunks)).console),
            DEFAULT_HEADER_V3_DUMP + " * 0x0D OGF3_S_BONE_NAMES\n" + TWO_BONES_LINES);
}

TEST_F(SkeletonTest, RootParentNameIsOneByteSteppedOverUnread) {
  ChunkBuilder chunks;
  // The byte in place of the root's parent name is not a zero here; it is
  // skipped all the same and the box follows it.
  chunks.begin_chunk(0x0D).u32(1).stringz("root").u8('x').f32s(BOX_A).end_chunk();
  // If the reader took the 'x' as the start of a string, it would search on into the box for a
  // zero and the numbers printed here would be wrong.
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP + " * 0x0D OGF_S_BONE_NAMES\n +++ bone count=1\n[0] - name: 'root'\n" + BOX_A_LINES);
}

// A bone counts when its name, its parent field and its 60 box bytes are all there. A partial bone
// prints nothing, and the damage line gives whole bones against the declared count.
TEST_F(SkeletonTest, BoneNamesThatRunPastThePayloadStopAtTheLastWholeBone) {
  struct Case {
    const char* name;
    ChunkBuilder payload;
    std::string lines;
  };
  // The box case has 59 of the 60 bytes. The huge count prints as -1 in the heading, where it is
  // shown as a signed number, and as 4294967295 in the damage line. With zero bones the 100 bytes
  // left over are not reported as damage.
  Case cases[] = {
      {"count larger than the bones", ChunkBuilder().u32(3).stringz("root").u8(0).f32s(BOX_A),
       " +++ bone count=3\n[0] - name: 'root'\n" + BOX_A_LINES + "!!! chunk 0x0D: only 1 of 3 bones in the payload\n"},
      {"name without its zero", ChunkBuilder().u32(1).text("ro"),
       " +++ bone count=1\n!!! chunk 0x0D: only 0 of 1 bones in the payload\n"},
      {"box cut short", ChunkBuilder().u32(1).stringz("root").u8(0).fill(59),
       " +++ bone count=1\n!!! chunk 0x0D: only 0 of 1 bones in the payload\n"},
      {"huge count", ChunkBuilder().u32(0xFFFFFFFF),
       " +++ bone count=-1\n!!! chunk 0x0D: only 0 of 4294967295 bones in the payload\n"},
      {"no count", ChunkBuilder().u16(1), "!!! chunk 0x0D: only 2 of 4 head bytes in the payload\n"},
      {"zero bones", ChunkBuilder().u32(0).fill(100), " +++ bone count=0\n"},
  };
  for (Case& c : cases) {
    ChunkBuilder chunks;
    // The texture chunk behind the damaged one shows that the walk over the file continues at the
    // next chunk, wherever the decoder stopped.
    chunks.chunk(0x0D, c.payload).texture("next");
    EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
              DEFAULT_HEADER_V4_DUMP + " * 0x0D OGF_S_BONE_NAMES\n" + c.lines + " * 0x02 OGF_TEXTURE: next.dds\n")
        << c.name;
  }
}

// Motion fixtures: the chunk head, then records made with motion().
ChunkBuilder& motions_head(ChunkBuilder& b, std::uint32_t motion_count) {
  // The eight filler bytes stand where a real file has the id and size of sub-chunk 0. They are
  // deliberately not a valid header, which shows that the reader steps over them. The chunk is
  // left open for the records, and the caller closes it.
  return b.begin_chunk(0x0E).fill(8, 0x77).u32(motion_count);
}
// Opens a motion record; its size is filled in by end_chunk().
ChunkBuilder& motion(ChunkBuilder& b, std::uint32_t id, const char* name, std::uint32_t frames) {
  // The record stays open so that tracks can be appended; it needs its own end_chunk before the
  // one that closes the motions chunk.
  return b.begin_chunk(id).stringz(name).u32(frames);
}
// One rotation key, eight bytes. The dump shows the stored values divided by 32767.
ChunkBuilder& quat(ChunkBuilder& b, std::int16_t q0, std::int16_t q1, std::int16_t q2, std::int16_t q3) {
  return b.i16(q0).i16(q1).i16(q2).i16(q3);
}
// One translation key of three signed bytes, printed as whole numbers without scaling.
ChunkBuilder& trans(ChunkBuilder& b, std::int8_t t0, std::int8_t t1, std::int8_t t2) {
  return b.i8(t0).i8(t1).i8(t2);
}

// One bone with an ST_NONE track of two keys that show the key scaling.
ChunkBuilder one_bone() {
  // Makes the bone names chunk and nothing else. Without it the motions would be read with a bone
  // count of zero, so tests append their motions behind it.
  ChunkBuilder b;
  b.begin_chunk(0x0D).u32(1).stringz("root").u8(0).f32s(BOX_A).end_chunk();
  return b;
}
const std::string ONE_BONE_LINES = " +++ bone count=1\n[0] - name: 'root'\n" + BOX_A_LINES;

TEST_F(SkeletonTest, EachTrackTypePrintsItsKeysForTheFirstMotion) {
  ChunkBuilder chunks;
  // Four bones, so the reader expects four tracks in each motion, one for each of the types 0 to
  // 3.
  chunks.begin_chunk(0x0D).u32(4).stringz("b0").u8(0).f32s(BOX_A);
  for (const char* name : {"b1", "b2", "b3"}) chunks.stringz(name).stringz("b0").f32s(BOX_A);
  chunks.end_chunk();
  motions_head(chunks, 1);
  // The record size printed below is 161: name and frame count 9, then tracks of 33, 55, 21 and 43
  // bytes with their type bytes. Changing a track here changes that number.
  motion(chunks, 7, "walk", 2);
  // bone 0, ST_NONE: the key scaling at its limits
  chunks.u8(0).fill(4, 0x55);
  // The divisor is 32767, so that value gives exactly 1 while -32768 goes slightly past the range
  // and prints as -1.000031. 16384 gives 0.500015, not one half.
  quat(chunks, 32767, -32767, -32768, 16384);
  quat(chunks, 1, 0, -1, 0);
  chunks.f32s({1, 2, 3});
  // bone 1, ST_BOX
  chunks.u8(1).fill(4);
  quat(chunks, 0, 0, 0, 32767);
  quat(chunks, 0, 0, 32767, 0);
  // Translation keys have four bytes of their own in front, separate from the four before the
  // rotation keys.
  chunks.fill(4);
  // The two ends of the signed byte range, to catch a reader that treats the values as unsigned.
  trans(chunks, -128, 127, 0);
  trans(chunks, 1, -1, 5);
  // The first three floats are the scale, printed as p2, and the last three the offset, printed as
  // p. Tracks without translation keys store the offset alone and print p2 as zeros.
  chunks.f32s({0.5f, 0.25f, 0.125f}).f32s({-1, -2, -3});
  // bone 2, ST_SPHERE: one key shown for every frame
  chunks.u8(2);
  // With two frames declared the file still holds a single key, which the dump repeats for both. A
  // reader that took one key per frame would swallow the first eight bytes of the offset.
  quat(chunks, 16384, -16384, 1, 0);
  chunks.f32s({4, 5, 6});
  // bone 3, ST_CYLINDER: one rotation key, then translation keys
  chunks.u8(3);
  // This type has no four bytes in front of its rotation key, but it has them in front of its
  // translation keys.
  quat(chunks, 32767, 0, 0, 0);
  chunks.fill(4);
  trans(chunks, 2, 3, 4);
  trans(chunks, -2, -3, -4);
  chunks.f32s({7, 8, 9}).f32s({10, 11, 12});
  chunks.end_chunk().end_chunk();
  const std::string motion_lines =
      " +++ motions = 1 +++\n"
      "[7] - name: 'walk', size = 161, frames = 2\n"
      "  bone 0, type = ST_NONE(0)\n"
      "  b[0]f[0] q(1.000000,-1.000000,-1.000031,0.500015), t(1,1,1)\n"
      "  b[0]f[1] q(0.000031,0.000000,-0.000031,0.000000), t(1,1,1)\n"
      "  b[0] p(1.000000,2.000000,3.000000), p2(0, 0, 0)\n"
      "  bone 1, type = ST_BOX(1)\n"
      "  b[1]f[0] q(0.000000,0.000000,0.000000,1.000000)\n"
      "  b[1]f[1] q(0.000000,0.000000,1.000000,0.000000)\n"
      "  b[1]f[0] t(-128,127,0)\n"
      "  b[1]f[1] t(1,-1,5)\n"
      "  b[1] p2(0.500000,0.250000,0.125000)   p(-1.000000,-2.000000,-3.000000)\n"
      "  bone 2, type = ST_SPHERE(2)\n"
      "  b[2]f[0] q(0.500015,-0.500015,0.000031,0.000000), t(1,1,1)\n"
      "  b[2]f[1] q(0.500015,-0.500015,0.000031,0.000000), t(1,1,1)\n"
      "  b[2] p(4.000000,5.000000,6.000000), p2(0, 0, 0)\n"
      "  bone 3, type = ST_CYLINDER(3)\n"
      "  b[3]f[0] q(1.000000,0.000000,0.000000,0.000000), t(1,1,1)\n"
      "  b[3]f[1] q(1.000000,0.000000,0.000000,0.000000), t(1,1,1)\n"
      "  b[3] t(2,3,4)\n"
      "  b[3] t(-2,-3,-4)\n"
      "  b[3] p2(7.000000,8.000000,9.000000)   p(10.000000,11.000000,12.000000)\n";
  // The dump also has header and bone lines, which other tests cover, so the comparison starts at
  // the motions heading. The motions are the last chunk, so the rest of the text belongs to them.
  std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  std::size_t at = lines.find(" * 0x0E OGF_S_MOTIONS\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(lines.substr(at), " * 0x0E OGF_S_MOTIONS\n" + motion_lines);
  std::string console = convert(v4_file(chunks)).console;
  // Conversion prints no heading to search for, so the same lines are compared as the tail of its
  // output.
  EXPECT_EQ(console.substr(console.size() - motion_lines.size()), motion_lines);
}

// The byte in front of a track is a set of flags: bit 0 translation keys
// present, bit 1 one rotation key in place of a key per frame, bit 2
// translation keys of 16 bits. Each track below is laid out as the files
// hold it and is followed by a second bone, whose keys show that the first
// track was read to its last byte.
TEST_F(SkeletonTest, TrackFlagsSelectTheLayoutOfEachTrack) {
  // The two frames differ in which component is one, so a key that is repeated or read at the
  // wrong offset shows.
  const auto two_keys = [](ChunkBuilder& b) {
    quat(b, 32767, 0, 0, 0);
    quat(b, 0, 32767, 0, 0);
  };
  // Six different values with mixed signs, so swapped components or frames cannot go unnoticed.
  const auto two_s8_keys = [](ChunkBuilder& b) {
    trans(b, 1, -2, 3);
    trans(b, -4, 5, -6);
  };
  // Values such as 1000 and -2000 do not fit in a byte, and -32768 is the lowest 16-bit value. Two
  // frames take 12 bytes here instead of the 6 of byte-sized keys.
  const auto two_s16_keys = [](ChunkBuilder& b) { b.i16(1000).i16(-2000).i16(300).i16(-4).i16(5).i16(-32768); };
  // The fixed t(1,1,1) is printed on rotation lines of tracks that have no translation keys to
  // show.
  const std::string keys_with_t =
      "  b[0]f[0] q(1.000000,0.000000,0.000000,0.000000), t(1,1,1)\n"
      "  b[0]f[1] q(0.000000,1.000000,0.000000,0.000000), t(1,1,1)\n";
  // With a rotation key per frame and translation keys present, the fixed part is absent, as the
  // real translations follow on lines of their own.
  const std::string keys_without_t =
      "  b[0]f[0] q(1.000000,0.000000,0.000000,0.000000)\n"
      "  b[0]f[1] q(0.000000,1.000000,0.000000,0.000000)\n";
  // 16384 / 32767 = 0.5000153, the same in single precision to six places.
  const std::string held_key =
      "  b[0]f[0] q(0.500015,0.000000,0.000000,0.000000), t(1,1,1)\n"
      "  b[0]f[1] q(0.500015,0.000000,0.000000,0.000000), t(1,1,1)\n";
  const std::string position = "  b[0] p(1.000000,2.000000,3.000000), p2(0, 0, 0)\n";
  const std::string p2_p = "  b[0] p2(0.500000,0.250000,0.125000)   p(-1.000000,-2.000000,-3.000000)\n";
  struct Case {
    // The byte written in front of the track. The body writes what follows it, and the lines are
    // the output for this bone alone.
    std::uint8_t flags;
    std::function<void(ChunkBuilder&)> body;
    std::string lines;
  };
  // Bit 2 matters only together with bit 0. Flags 4 and 6 therefore have the same bytes as 0 and 2
  // and differ just in the printed type name, while 5 and 7 widen the translation keys.
  const Case cases[] = {
      {.flags = 0,
       .body = [&](ChunkBuilder& b) { two_keys(b.fill(4, 0xC5)); b.f32s({1, 2, 3}); },
       .lines = "  bone 0, type = ST_NONE(0)\n" + keys_with_t + position},
      {.flags = 1,
       .body = [&](ChunkBuilder& b) {
         // The inner fill runs before the helper writes its keys, since an argument is evaluated
         // before the call. That puts the four bytes in front of the keys. They are not zero, so
         // reading them as key data would change the output.
         two_keys(b.fill(4, 0xC5));
         two_s8_keys(b.fill(4, 0xC5));
         b.f32s({0.5f, 0.25f, 0.125f}).f32s({-1, -2, -3});
       },
       .lines = "  bone 0, type = ST_BOX(1)\n" + keys_without_t + "  b[0]f[0] t(1,-2,3)\n  b[0]f[1] t(-4,5,-6)\n" +
                p2_p},
      {.flags = 2,
       .body = [&](ChunkBuilder& b) { quat(b, 16384, 0, 0, 0).f32s({1, 2, 3}); },
       .lines = "  bone 0, type = ST_SPHERE(2)\n" + held_key + position},
      {.flags = 3,
       .body = [&](ChunkBuilder& b) {
         // A single rotation key comes directly after the flag byte. The held form keeps its
         // t(1,1,1) in the output even though translation keys follow.
         quat(b, 16384, 0, 0, 0);
         two_s8_keys(b.fill(4, 0xC5));
         b.f32s({0.5f, 0.25f, 0.125f}).f32s({-1, -2, -3});
       },
       .lines = "  bone 0, type = ST_CYLINDER(3)\n" + held_key + "  b[0] t(1,-2,3)\n  b[0] t(-4,5,-6)\n" + p2_p},
      {.flags = 4,
       .body = [&](ChunkBuilder& b) { two_keys(b.fill(4, 0xC5)); b.f32s({1, 2, 3}); },
       .lines = "  bone 0, type = ST_NONE_T16(4)\n" + keys_with_t + position},
      {.flags = 5,
       .body = [&](ChunkBuilder& b) {
         two_keys(b.fill(4, 0xC5));
         two_s16_keys(b.fill(4, 0xC5));
         b.f32s({0.5f, 0.25f, 0.125f}).f32s({-1, -2, -3});
       },
       .lines = "  bone 0, type = ST_BOX_T16(5)\n" + keys_without_t +
                "  b[0]f[0] t(1000,-2000,300)\n  b[0]f[1] t(-4,5,-32768)\n" + p2_p},
      {.flags = 6,
       .body = [&](ChunkBuilder& b) { quat(b, 16384, 0, 0, 0).f32s({1, 2, 3}); },
       .lines = "  bone 0, type = ST_SPHERE_T16(6)\n" + held_key + position},
      {.flags = 7,
       .body = [&](ChunkBuilder& b) {
         quat(b, 16384, 0, 0, 0);
         two_s16_keys(b.fill(4, 0xC5));
         b.f32s({0.5f, 0.25f, 0.125f}).f32s({-1, -2, -3});
       },
       .lines = "  bone 0, type = ST_CYLINDER_T16(7)\n" + held_key + "  b[0] t(1000,-2000,300)\n  b[0] t(-4,5,-32768)\n" +
                p2_p},
  };
  // The bone behind the track under test. If that track were read one byte too short or too long,
  // this one would start at the wrong place and its type or values would differ.
  const std::string second_bone =
      "  bone 1, type = ST_SPHERE(2)\n"
      "  b[1]f[0] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
      "  b[1]f[1] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
      "  b[1] p(7.000000,8.000000,9.000000), p2(0, 0, 0)\n";
  for (const Case& c : cases) {
    // Converted to int because a std::uint8_t would be written to the trace as a character.
    SCOPED_TRACE(static_cast<int>(c.flags));
    ChunkBuilder chunks;
    chunks.begin_chunk(0x0D).u32(2).stringz("b0").u8(0).f32s(BOX_A).stringz("b1").stringz("b0").f32s(BOX_A)
        .end_chunk();
    motions_head(chunks, 2);
    // Two frames, then the flag byte; the case's body must supply the rest of this track exactly.
    motion(chunks, 1, "m", 2).u8(c.flags);
    c.body(chunks);
    chunks.u8(2);
    quat(chunks, 0, 0, 0, 32767).f32s({7, 8, 9});
    chunks.end_chunk();
    // A second motion, found where the first one's size says it ends.
    motion(chunks, 2, "n", 2).u8(6);
    // Flags 6 and 2 give two tracks of 21 bytes, so the size is 2 + 4 + 42 = 48. Keys are printed
    // for the first motion of a chunk, so here the expected output has just the type lines.
    quat(chunks, 0, 0, 0, 0).f32s({0, 0, 0}).u8(2);
    quat(chunks, 0, 0, 0, 0).f32s({0, 0, 0});
    chunks.end_chunk().end_chunk();
    const std::string lines = decoder_lines(dump(v4_file(chunks)).console);
    const std::size_t at = lines.find("[1] - name: 'm'");
    ASSERT_NE(at, std::string::npos) << lines;
    // Skips the name line of the first motion, since the size in it changes with the layout under
    // test.
    const std::size_t keys = lines.find('\n', at) + 1;
    EXPECT_EQ(lines.substr(keys), c.lines + second_bone +
                                      "[2] - name: 'n', size = 48, frames = 2\n"
                                      "  bone 0, type = ST_SPHERE_T16(6)\n  bone 1, type = ST_SPHERE(2)\n");
  }
}

// Both quotients, near 0.0593585 and -0.0626545, lie almost exactly halfway between two values of
// six decimals. The small error of single precision is therefore enough to change the last printed
// digit, which makes the two ways of calculating visible.
TEST_F(SkeletonTest, SphereKeyIsRoundedToSinglePrecisionButOtherKeysAreNot) {
  // 1945 * K is 0.0593589... in double and 0.0593584... as a float.
  ChunkBuilder chunks = one_bone();
  motions_head(chunks, 1);
  motion(chunks, 0, "m", 1).u8(2);
  quat(chunks, 1945, -2053, 0, 0);
  chunks.f32s({0, 0, 0}).end_chunk().end_chunk();
  std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  EXPECT_NE(lines.find("  b[0]f[0] q(0.059358,-0.062655,0.000000,0.000000), t(1,1,1)\n"), std::string::npos)
      << lines;

  // The same stored values in a track of type 0, which has four extra bytes before its key. Here
  // the last digits come out the other way: 59 instead of 58, and 54 instead of 55.
  ChunkBuilder none = one_bone();
  motions_head(none, 1);
  motion(none, 0, "m", 1).u8(0).fill(4);
  quat(none, 1945, -2053, 0, 0);
  none.f32s({0, 0, 0}).end_chunk().end_chunk();
  lines = decoder_lines(dump(v4_file(none)).console);
  EXPECT_NE(lines.find("  b[0]f[0] q(0.059359,-0.062654,0.000000,0.000000), t(1,1,1)\n"), std::string::npos)
      << lines;
}

// Only the first motion prints its keys and offsets. Later ones print their name line and the
// types of their tracks, yet their tracks must still be walked to find each type byte.
TEST_F(SkeletonTest, LaterMotionsShowOnlyTheirStructure) {
  ChunkBuilder chunks;
  chunks.begin_chunk(0x0D).u32(3).stringz("a").u8(0).f32s(BOX_A).stringz("b").stringz("a").f32s(BOX_A)
      .stringz("c").stringz("a").f32s(BOX_A).end_chunk();
  motions_head(chunks, 3);
  // motion 0: sphere with 3 frames (21 bytes), a type byte above 3 that
  // stands alone, then another sphere
  motion(chunks, 1, "first", 3).u8(2);
  // The byte 9 has no layout, so it takes one byte and prints no line, but it still uses up bone
  // 1. The next track is printed as bone 2. The record is 6 + 4 + 21 + 1 + 21 = 53 bytes.
  quat(chunks, 0, 0, 0, 32767).f32s({1, 1, 1}).u8(9).u8(2);
  quat(chunks, 0, 0, 0, 0).f32s({2, 2, 2});
  chunks.end_chunk();
  // motion 1: its size claims 5 bytes more than its tracks use; the next
  // record starts after them
  motion(chunks, 2, "second", 1).u8(2);
  quat(chunks, 1, 1, 1, 1).f32s({0, 0, 0}).u8(2);
  quat(chunks, 1, 1, 1, 1).f32s({0, 0, 0}).u8(0).fill(4);
  // Unused bytes at the end of a record are no damage. Its size is 7 + 4 + 21 + 21 + 25 + 5 = 83,
  // and the walk goes to the next record by that size, not from where the tracks ended.
  quat(chunks, 1, 1, 1, 1).f32s({0, 0, 0}).fill(5, 0xFF).end_chunk();
  // Three bytes without a layout stand for the three bones, so the motion prints nothing but its
  // name line.
  motion(chunks, 3, "third", 0).u8(9).u8(200).u8(8).end_chunk();
  chunks.end_chunk();
  std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  std::size_t at = lines.find(" +++ motions");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(lines.substr(at),
            " +++ motions = 3 +++\n"
            "[1] - name: 'first', size = 53, frames = 3\n"
            "  bone 0, type = ST_SPHERE(2)\n"
            "  b[0]f[0] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[0]f[1] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[0]f[2] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n"
            "  b[0] p(1.000000,1.000000,1.000000), p2(0, 0, 0)\n"
            "  bone 2, type = ST_SPHERE(2)\n"
            "  b[2]f[0] q(0.000000,0.000000,0.000000,0.000000), t(1,1,1)\n"
            "  b[2]f[1] q(0.000000,0.000000,0.000000,0.000000), t(1,1,1)\n"
            "  b[2]f[2] q(0.000000,0.000000,0.000000,0.000000), t(1,1,1)\n"
            "  b[2] p(2.000000,2.000000,2.000000), p2(0, 0, 0)\n"
            "[2] - name: 'second', size = 83, frames = 1\n"
            "  bone 0, type = ST_SPHERE(2)\n"
            "  bone 1, type = ST_SPHERE(2)\n"
            "  bone 2, type = ST_NONE(0)\n"
            "[3] - name: 'third', size = 13, frames = 0\n");
}

// A held pose: every bone keeps its rotation, so the record holds one
// sphere track of 21 bytes per bone, whatever the frame count.
ChunkBuilder& held_pose(ChunkBuilder& b, std::uint32_t id, const char* name, std::uint32_t frames) {
  // The id and size are written by hand, so the record needs no end_chunk of its own. The size
  // covers the name with its zero, the four bytes of the frame count and the 21-byte track: for
  // "m" it is 2 + 4 + 21 = 27.
  b.u32(id).u32(static_cast<std::uint32_t>(std::strlen(name)) + 1 + 4 + 21).stringz(name).u32(frames).u8(2);
  return quat(b, 0, 0, 0, 32767).f32s({1, 2, 3});
}
// The expected key lines for frames 0 up to but not including `frames`, equal except for the frame
// number.
std::string held_pose_key_lines(std::uint32_t frames) {
  std::string lines;
  for (std::uint32_t f = 0; f < frames; ++f)
    lines += "  b[0]f[" + std::to_string(f) + "] q(0.000000,0.000000,0.000000,1.000000), t(1,1,1)\n";
  return lines;
}

// The walk has two limits, the declared motion count and the end of the payload. Reaching the
// payload's end exactly at a record's end is a normal finish, even with fewer motions than
// declared; ending inside a record is reported.
TEST_F(SkeletonTest, MotionWalkEndsWhereTheRecordsEndOrTheBytesRunOut) {
  struct Case {
    const char* name;
    std::uint32_t motion_count;
    // Raw bytes placed directly behind the motion count, with ids and sizes written by hand so
    // that they can be wrong.
    ChunkBuilder records;
    std::string lines;
  };
  // The first record shows the smallest whole motion for one bone: name 2, frame count 4 and one
  // type byte make 7. With size 6 the type byte is missing. With size 5000 the name line is still
  // printed before the record is found to be cut. Where tracks run past their record but the
  // payload goes on, the damage line names the motion and the walk resumes at the declared end.
  Case cases[] = {
      {.name = "a record ending at the payload's end ends the walk",
       .motion_count = 5,
       .records = ChunkBuilder().u32(1).u32(7).stringz("m").u32(0).u8(9),
       .lines = " +++ motions = 5 +++\n[1] - name: 'm', size = 7, frames = 0\n"},
      {.name = "a track type byte missing",
       .motion_count = 1,
       .records = ChunkBuilder().u32(1).u32(6).stringz("m").u32(0),
       .lines = " +++ motions = 1 +++\n[1] - name: 'm', size = 6, frames = 0\n"
                "!!! chunk 0x0E: only 0 of 1 motions in the payload\n"},
      {.name = "no motions", .motion_count = 0, .records = ChunkBuilder().fill(30), .lines = " +++ motions = 0 +++\n"},
      {.name = "a record cut in its name",
       .motion_count = 2,
       .records = ChunkBuilder().u32(1).u32(3).text("mm"),
       .lines = " +++ motions = 2 +++\n!!! chunk 0x0E: only 0 of 2 motions in the payload\n"},
      {.name = "a size past the payload",
       .motion_count = 1,
       .records = ChunkBuilder().u32(1).u32(5000).stringz("m").u32(0).u8(9),
       .lines = " +++ motions = 1 +++\n[1] - name: 'm', size = 5000, frames = 0\n"
                "!!! chunk 0x0E: only 0 of 1 motions in the payload\n"},
      {.name = "keys past the payload",
       .motion_count = 1,
       .records = ChunkBuilder().u32(1).u32(100).stringz("m").u32(1000).u8(0).fill(40),
       .lines = " +++ motions = 1 +++\n[1] - name: 'm', size = 100, frames = 1000\n  bone 0, type = ST_NONE(0)\n"
                "!!! chunk 0x0E: only 0 of 1 motions in the payload\n"},
      {.name = "tracks past a record's declared end stop there; the next record is still read",
       .motion_count = 2,
       .records = ChunkBuilder().u32(1).u32(7).stringz("m").u32(0).u8(0).u32(2).u32(7).stringz("n").u32(0).u8(9),
       .lines = " +++ motions = 2 +++\n[1] - name: 'm', size = 7, frames = 0\n  bone 0, type = ST_NONE(0)\n"
                "!!! chunk 0x0E: the tracks of motion 1 run past its declared end\n"
                "[2] - name: 'n', size = 7, frames = 0\n"},
      // The count says 1: the record behind the first is not a motion.
      {.name = "records past the count are not read",
       .motion_count = 1,
       .records =
           [] {
             // A named builder is needed because held_pose takes a reference it can change, which
             // a temporary cannot bind to. The lambda returns by value, so the builder is copied
             // out before `b` is destroyed.
             ChunkBuilder b;
             held_pose(b, 1, "m", 1);
             return held_pose(b, 2, "extra", 1);
           }(),
       .lines = " +++ motions = 1 +++\n[1] - name: 'm', size = 27, frames = 1\n  bone 0, type = ST_SPHERE(2)\n" +
                held_pose_key_lines(1) + "  b[0] p(1.000000,2.000000,3.000000), p2(0, 0, 0)\n"},
      // 40 frames from a record of 27 bytes: every frame is printed and
      // the next motion follows.
      {.name = "a held pose prints every frame, however few bytes its record has",
       .motion_count = 2,
       .records =
           [] {
             // Forty frames from one stored key. A check that compared the frame count with the
             // bytes in the record would wrongly cut this output short.
             ChunkBuilder b;
             held_pose(b, 1, "m", 40);
             return held_pose(b, 2, "n", 40);
           }(),
       .lines = " +++ motions = 2 +++\n[1] - name: 'm', size = 27, frames = 40\n  bone 0, type = ST_SPHERE(2)\n" +
                held_pose_key_lines(40) +
                "  b[0] p(1.000000,2.000000,3.000000), p2(0, 0, 0)\n"
                "[2] - name: 'n', size = 27, frames = 40\n  bone 0, type = ST_SPHERE(2)\n"},
  };
  for (Case& c : cases) {
    ChunkBuilder chunks = one_bone();
    // The end_chunk here closes the chunk that motions_head opened, so its size matches the bytes
    // given even where a record inside claims more.
    motions_head(chunks, c.motion_count).bytes(c.records.data()).end_chunk();
    // Must appear in the output of each case, to show that damage inside the motions does not stop
    // the walk over the chunks.
    chunks.texture("next");
    std::string lines = decoder_lines(dump(v4_file(chunks)).console);
    std::string expected = DEFAULT_HEADER_V4_DUMP + " * 0x0D OGF_S_BONE_NAMES\n" + ONE_BONE_LINES +
                           " * 0x0E OGF_S_MOTIONS\n" + c.lines + " * 0x02 OGF_TEXTURE: next.dds\n";
    EXPECT_EQ(lines, expected) << c.name;
    // Conversion mode prints the same motion lines, without the headings.
    EXPECT_EQ(convert(v4_file(chunks)).console, "X-Ray OGF v4 (type 0x01)\nh: 0x0401, " + ONE_BONE_LINES + c.lines)
        << c.name;
  }
}

// A track of one frame that lacks its last 1 to 4 bytes, for each way a
// track can end (the rotation checksum and key, the one rotation key, the
// translation checksum, key, scale and offset), cut where the payload ends
// and where its record's declared size ends (a second record behind it).
// The bytes after the flag byte, by the layout of the files:
//   flags 0: checksum 4 + key 8 + offset 12 = 24
//   flags 1: checksum 4 + key 8 + checksum 4 + s8 key 3 + scale 12 + offset 12 = 43
//   flags 2: key 8 + offset 12 = 20
//   flags 3: key 8 + checksum 4 + s8 key 3 + scale 12 + offset 12 = 39
//   flags 5: checksum 4 + key 8 + checksum 4 + s16 key 6 + scale 12 + offset 12 = 46
// A whole track (cut 0) prints its keys and offset; a cut one is named and
// reported, never printed.
TEST_F(SkeletonTest, TrackShortByOneToFourBytesIsReportedNotPrinted) {
  struct Layout {
    std::uint8_t flags;
    const char* type;
    // The length of a whole one-frame track without its flag byte. It is stated separately from
    // the code that builds the track, so that the two can be checked against each other.
    std::size_t body_size;
  };
  const Layout layouts[] = {{0, "ST_NONE(0)", 24},
                            {1, "ST_BOX(1)", 43},
                            {2, "ST_SPHERE(2)", 20},
                            {3, "ST_CYLINDER(3)", 39},
                            {5, "ST_BOX_T16(5)", 46}};
  for (const Layout& layout : layouts) {
    ChunkBuilder body;
    // Bit 1 clear means one rotation key per frame, and those keys have four bytes in front. With
    // one frame there is a single key in either form.
    if (!(layout.flags & 2)) body.fill(4, 0xC5);
    quat(body, 0, 0, 0, 32767);
    if (layout.flags & 1) {
      // One translation key is three values, 6 bytes wide with bit 2 set and 3 without.
      body.fill(4, 0xC5).fill((layout.flags & 4) ? 6 : 3, 1).f32s({0.5f, 0.25f, 0.125f});
    }
    body.f32s({1, 2, 3});
    // Stops the test if the fixture does not have the length in the table, since the cuts below
    // would then not fall where they are meant to.
    ASSERT_EQ(body.size(), layout.body_size) << layout.type;
    // Cutting nothing is the control case: it proves that the same fixture is accepted when whole,
    // so the reports for the other lengths come from the missing bytes.
    for (std::size_t cut = 0; cut <= 4; ++cut) {
      for (const bool record_cut : {false, true}) {
        SCOPED_TRACE(std::string(layout.type) + ", " + std::to_string(cut) + " bytes short, " +
                     (record_cut ? "at the record's end" : "at the payload's end"));
        // The cut takes bytes from the offset at the end, so the keys themselves are complete and
        // still must not be printed.
        const std::vector<std::uint8_t> track(body.data().begin(),
                                              body.data().end() - static_cast<std::ptrdiff_t>(cut));
        // name "m" 2 + frames 4 + flags 1 + the track
        const std::uint32_t size = static_cast<std::uint32_t>(2 + 4 + 1 + track.size());
        ChunkBuilder chunks = one_bone();
        motions_head(chunks, record_cut ? 2 : 1);
        chunks.u32(1).u32(size).stringz("m").u32(1).u8(layout.flags).bytes(track);
        // With a record behind it there are bytes to read past the cut, so a reader that checked
        // just the payload's end would take the next record's id as part of the offset. It is also
        // the proof that the walk goes on.
        if (record_cut) chunks.u32(2).u32(7).stringz("n").u32(1).u8(9);
        chunks.end_chunk();
        const std::string lines = decoder_lines(dump(v4_file(chunks)).console);
        const std::string head = " +++ motions = " + std::string(record_cut ? "2" : "1") +
                                 " +++\n[1] - name: 'm', size = " + std::to_string(size) +
                                 ", frames = 1\n  bone 0, type = " + layout.type + "\n";
        const std::size_t at = lines.find(" +++ motions");
        ASSERT_NE(at, std::string::npos) << lines;
        const std::string motion_lines = lines.substr(at);
        if (cut == 0) {
          EXPECT_EQ(motion_lines.find("!!!"), std::string::npos) << motion_lines;
          // The offset is the last thing in a track, so seeing its values means that the track was
          // read to its end.
          EXPECT_NE(motion_lines.find("p(1.000000,2.000000,3.000000)"), std::string::npos) << motion_lines;
        } else if (record_cut) {
          // The type line comes before the report because the flag byte was read. After that the
          // walk skips to the second record.
          EXPECT_EQ(motion_lines, head +
                                      "!!! chunk 0x0E: the tracks of motion 1 run past its declared end\n"
                                      "[2] - name: 'n', size = 7, frames = 1\n");
        } else {
          // No record follows, so the shortage is that of the payload, and the motion does not
          // count as whole.
          EXPECT_EQ(motion_lines, head + "!!! chunk 0x0E: only 0 of 1 motions in the payload\n");
        }
      }
    }
  }
}

// A forged frame count is printed for as long as the console takes it; a
// console that stops taking output ends the repetition, and the walk goes
// on to the end of the file.
TEST_F(SkeletonTest, ConsoleThatStopsTakingOutputEndsAHeldPose) {
  ChunkBuilder chunks = one_bone();
  motions_head(chunks, 1);
  // At 60 bytes or more a line, this many frames would print over 250 billion bytes from a record
  // of 27. The test can finish only if the repetition stops when the console does.
  held_pose(chunks, 1, "m", 0xFFFFFFFF).end_chunk();
  chunks.texture("next");
  CommandLine command_line("vortig", {write_fixture(v4_file(chunks)), path("out.x")});
  // The test depends on a stream that refuses writes, which not every C runtime can provide.
  if (!FAILING_STREAMS_AVAILABLE) GTEST_SKIP() << "this C runtime cannot make a stream that refuses writes";
  // Takes one mebibyte and then refuses. That is reached after fewer than 17,500 key lines.
  CappedSink sink(1 << 20);
  ASSERT_NE(sink.file(), nullptr);
  {
    // The inner scope ends the writer's life before the sink is asked how much it took.
    common::BufferedWriter console(sink.file());
    StreamingTool<RecordingWriter> tool(recording_writer());
    // Called directly and not through the harness, because this run needs its own console.
    run_model_tool(command_line.argc(), command_line.argv(), ModelTool{VORTIG_TEXTS, tool.kinds}, console);
  }
  // Exactly the cap: the output was long enough to fill the sink, and nothing was taken after
  // that.
  EXPECT_EQ(sink.taken(), std::size_t{1} << 20);
  // Conversion still reaches the texture chunk behind the motions and passes it to the writer, so
  // a dead console ends the printing but not the work.
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"prologue", "texture next"}));
}

// The number of tracks in a motion and the number of IK records both come from the bone names
// chunk. Without that chunk both are zero, and what the records hold is left alone without a
// damage line.
TEST_F(SkeletonTest, MotionsWithoutBonesShowOnlyTheirNameLines) {
  ChunkBuilder chunks;
  motions_head(chunks, 2);
  // Three bytes that no bone claims. They count in the size, 5 + 4 + 3 = 12, and are skipped with
  // the record.
  motion(chunks, 4, "idle", 9).fill(3).end_chunk();
  motion(chunks, 5, "run", 1).end_chunk();
  chunks.end_chunk();
  // The 300 bytes cannot be split into records without bones, so the dump says zero and moves on.
  chunks.begin_chunk(0x10).fill(300).end_chunk();
  EXPECT_EQ(decoder_lines(dump(v4_file(chunks)).console),
            DEFAULT_HEADER_V4_DUMP +
                " * 0x0E OGF_S_MOTIONS\n +++ motions = 2 +++\n"
                "[4] - name: 'idle', size = 12, frames = 9\n"
                "[5] - name: 'run', size = 8, frames = 1\n"
                " * 0x10 OGF_S_IKDATA\n +++ ikdata = 0 +++\n");
}

// An IK record: lead-in, material name, shape, joint data, bind pose, mass.
ChunkBuilder& ik_record(ChunkBuilder& b, std::uint32_t lead_in, std::uint32_t joint_bytes, const char* name,
                        std::uint16_t type) {
  // The flags are fixed at 6 and the box is the second one above, whose rotation and rounding show
  // up in the output. A lead-in of zero bytes leaves it out, for the chunks that have none.
  b.fill(lead_in, 0xAA).stringz(name).u16(type).u16(6).f32s(BOX_B);
  b.f32s({1, 2, 3, 0.5f});                         // sphere
  b.f32s({4, 5, 6, 0, 0, 1, 2.5f, 0.25f});         // cylinder
  // Stepped over by the reader and absent from the output. A wrong length here would move the bind
  // pose and mass that follow, which is how the tests notice it.
  b.fill(joint_bytes, 0xBB);
  // Three values of rotation, three of position, the mass and its centre, 40 bytes in all.
  return b.f32s({0.1f, 0.2f, 0.3f, -1, -2, -3, 75, 0, 0.5f, 1});
}
// The lines that end a record whatever its shape type, taken from the last ten floats.
const std::string IK_TAIL = " bind_rot(0.10,0.20,0.30) bind_pos(-1.00,-2.00,-3.00)\n mass 75.00 mass_center(0.00,0.50,1.00)\n";

TEST_F(SkeletonTest, IkRecordsOfEachChunkAndShapeType) {
  struct Chunk {
    unsigned version;
    std::uint32_t id;
    // Byte counts that differ between the chunks: what comes before the name, and the joint data
    // behind the shapes.
    std::uint32_t lead_in, joint_bytes;
    const char* heading;
  };
  // The filler lead-in of 0xAA bytes is not zero as a version, so the two chunks that have one use
  // the longer joint data of 76 bytes.
  const Chunk ik_chunks[] = {
      {.version = 4, .id = 0x10, .lead_in = 4, .joint_bytes = 76, .heading = " * 0x10 OGF_S_IKDATA\n"},
      {.version = 3, .id = 0x17, .lead_in = 0, .joint_bytes = 60, .heading = " * 0x17 OGF3_S_IKDATA_0\n"},
      {.version = 3, .id = 0x19, .lead_in = 0, .joint_bytes = 72, .heading = " * 0x19 OGF3_S_IKDATA\n"},
      {.version = 3, .id = 0x1C, .lead_in = 4, .joint_bytes = 76, .heading = " * 0x1C OGF3_S_IKDATA_2\n"},
  };
  // A record stores box, sphere and cylinder whatever its type. The box is printed for each type,
  // type 2 adds the sphere and type 3 the cylinder. An empty material name prints as empty quotes.
  const std::string records =
      " +++ ikdata = 3 +++\n"
      "[0] - game_mtl_name: 'objects\\box'  type = 1, flags = 6\n" + BOX_B_LINES + IK_TAIL +
      "[1] - game_mtl_name: 'sphere'  type = 2, flags = 6\n" + BOX_B_LINES +
      " center(1.00,2.00,3.00) r 0.50\n" + IK_TAIL +
      "[2] - game_mtl_name: ''  type = 3, flags = 6\n" + BOX_B_LINES +
      " center(4.00,5.00,6.00) direction(0.00,0.00,1.00) height 2.50 radius 0.25\n" + IK_TAIL;
  for (const Chunk& c : ik_chunks) {
    ChunkBuilder chunks;
    // The IK chunk stores no count of its own, so these three bones are what makes the reader look
    // for three records.
    chunks.begin_chunk(0x0D).u32(3).stringz("a").u8(0).f32s(BOX_A).stringz("b").stringz("a").f32s(BOX_A)
        .stringz("c").stringz("a").f32s(BOX_A).end_chunk();
    chunks.begin_chunk(c.id);
    ik_record(chunks, c.lead_in, c.joint_bytes, "objects\\box", 1);
    ik_record(chunks, c.lead_in, c.joint_bytes, "sphere", 2);
    ik_record(chunks, c.lead_in, c.joint_bytes, "", 3);
    chunks.end_chunk();
    auto file = c.version == 4 ? v4_file(chunks) : v3_file(chunks);
    std::string lines = decoder_lines(dump(file).console);
    std::size_t at = lines.find(c.heading);
    ASSERT_NE(at, std::string::npos) << c.heading;
    EXPECT_EQ(lines.substr(at), c.heading + records);
    std::string console = convert(file).console;
    // Conversion prints the records without the chunk's heading, at the very end because this is
    // the last chunk.
    EXPECT_EQ(console.substr(console.size() - records.size()), records) << c.heading;
  }
}

// In a version 4 IK chunk each record's lead-in is the version of its joint
// data: version 0 has 72 bytes of it, later versions 76.
TEST_F(SkeletonTest, IkJointDataLengthFollowsEachRecordsVersion) {
  ChunkBuilder chunks;
  two_bones(chunks);
  chunks.begin_chunk(0x10);
  // The version is written by the argument before the call, so the record itself gets no lead-in.
  // This shorter record comes first: reading 76 bytes would shift its bind pose by four and start
  // the second record in the wrong place.
  ik_record(chunks.u32(0), 0, 72, "version 0", 1);
  ik_record(chunks.u32(1), 0, 76, "version 1", 1);
  chunks.end_chunk();
  std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  // The count in the heading is 2 because two_bones made two bones.
  EXPECT_EQ(lines.substr(lines.find(" * 0x10")), " * 0x10 OGF_S_IKDATA\n +++ ikdata = 2 +++\n"
                                                 "[0] - game_mtl_name: 'version 0'  type = 1, flags = 6\n" +
                                                     BOX_B_LINES + IK_TAIL +
                                                     "[1] - game_mtl_name: 'version 1'  type = 1, flags = 6\n" +
                                                     BOX_B_LINES + IK_TAIL);
}

// The engine takes the version as 16 bits: 0x10000 is version 0.
TEST_F(SkeletonTest, IkJointDataVersionIsSixteenBits) {
  ChunkBuilder chunks;
  two_bones(chunks);
  chunks.begin_chunk(0x10);
  // The low 16 bits are zero, so 72 bytes of joint data follow. Comparing the full 32 bits with
  // zero would choose 76 and misread the rest of the chunk.
  ik_record(chunks.u32(0x10000), 0, 72, "version 0x10000", 1);
  // The low 16 bits are 1, which selects 76 bytes. Together the two records show that the upper
  // half is ignored for either length.
  ik_record(chunks.u32(0x10001), 0, 76, "version 0x10001", 1);
  chunks.end_chunk();
  std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  EXPECT_EQ(lines.substr(lines.find(" * 0x10")), " * 0x10 OGF_S_IKDATA\n +++ ikdata = 2 +++\n"
                                                 "[0] - game_mtl_name: 'version 0x10000'  type = 1, flags = 6\n" +
                                                     BOX_B_LINES + IK_TAIL +
                                                     "[1] - game_mtl_name: 'version 0x10001'  type = 1, flags = 6\n" +
                                                     BOX_B_LINES + IK_TAIL);
}

TEST_F(SkeletonTest, IkRecordsPastThePayloadStopAtTheLastWholeRecord) {
  ChunkBuilder chunks;
  two_bones(chunks);
  chunks.begin_chunk(0x10);
  ik_record(chunks, 4, 76, "whole", 0);
  // Behind its name a record still needs over 200 bytes for the shapes, joint data, bind pose and
  // mass. With 100 it ends early, and not even its name is printed.
  chunks.fill(4).stringz("cut").fill(100).end_chunk();
  chunks.texture("next");
  std::string lines = decoder_lines(dump(v4_file(chunks)).console);
  std::size_t at = lines.find(" * 0x10");
  ASSERT_NE(at, std::string::npos);
  // Type 0 prints the box and no line for another shape. The heading gives the count expected from
  // the bones, the damage line how many records were whole, and the texture shows that the next
  // chunk is still read.
  EXPECT_EQ(lines.substr(at), " * 0x10 OGF_S_IKDATA\n +++ ikdata = 2 +++\n"
                              "[0] - game_mtl_name: 'whole'  type = 0, flags = 6\n" + BOX_B_LINES + IK_TAIL +
                              "!!! chunk 0x10: only 1 of 2 IK records in the payload\n"
                              " * 0x02 OGF_TEXTURE: next.dds\n");
}

}  // namespace
}  // namespace ogf
