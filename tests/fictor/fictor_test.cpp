// fictor run in-process: --help and --version, usage errors (status 2),
// the bump subcommands' files, texts and statuses (0 when every file was
// written, 1 when one was not, and then no file of the run remains).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/buffered_writer.h"
#include "fictor/commands.h"
#include "fictor/fictor_texts.h"
#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "tests/fictor/png_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/fictor_run.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

// Checks the command line by calling the program inside the test process and comparing its status
// and captured output with exact texts. Two tests cover help, the version and refused arguments,
// which need no input files. The others each build their inputs in a scratch folder of their own,
// run the bump commands there, and then look at the files as well as the messages. The round trip
// feeds the output of an encode into a decode and compares pixels, while the failure test compares
// folder listings taken before and after each run.
FictorRun run(std::vector<std::string> arguments) { return run_fictor_in_process(std::move(arguments)); }

// The names of the files in a folder.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no guaranteed order, so two listings of an unchanged folder could
  // differ without this sort. Subfolders are listed too, since entries are not filtered by kind.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FictorCommandLine, HelpAndVersion) {
  const FictorRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this asks that the
  // help begins with USAGE and allows more text after it.
  EXPECT_EQ(help.out.rfind(std::string(fictor::text::USAGE), 0), 0u);
  EXPECT_NE(help.out.find("  bump decode  "), std::string::npos);
  EXPECT_NE(help.out.find("  bump encode  "), std::string::npos);
  EXPECT_NE(help.out.find("  ogf          write a glTF model"), std::string::npos) << help.out;
  EXPECT_EQ(run({"ogf", "--help"}).out, fictor::text::OGF_USAGE);
  EXPECT_NE(help.out.find("  gamedata     "), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(run({"--version"}).out, fictor::text::VERSION);
  const FictorRun decode_help = run({"bump", "decode", "--help"});
  EXPECT_EQ(decode_help.status, 0);
  EXPECT_EQ(decode_help.out, fictor::text::BUMP_DECODE_USAGE);
  // The output prefix is missing here and -h comes after a positional argument: help must still
  // win over the missing argument error.
  EXPECT_EQ(run({"bump", "encode", "x.png", "-h"}).out, fictor::text::BUMP_ENCODE_USAGE);
  EXPECT_EQ(run({"gamedata", "--help"}).out, fictor::text::GAMEDATA_USAGE);
}

// Each row holds the arguments and the complete error text. The second line of that text names the
// innermost command that was recognised: "paint" leads to 'fictor --help', but "bump blur" to
// 'fictor bump --help'.
TEST(FictorCommandLine, UsageErrorsExitTwoOnStandardError) {
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{}, "fictor: no command given\nRun 'fictor --help' for its usage.\n"},
      {{"paint"}, "fictor: unknown command: paint\nRun 'fictor --help' for its usage.\n"},
      {{"bump"}, "fictor bump: no subcommand given\nRun 'fictor bump --help' for its usage.\n"},
      {{"bump", "blur"}, "fictor bump: unknown subcommand: blur\nRun 'fictor bump --help' for its usage.\n"},
      {{"bump", "decode", "a_bump.dds"},
       "fictor bump decode: missing argument: OUTPREFIX\nRun 'fictor bump decode --help' for its usage.\n"},
      {{"bump", "decode", "a", "b", "c"},
       "fictor bump decode: one argument too many: c\nRun 'fictor bump decode --help' for its usage.\n"},
      {{"bump", "decode", "--gloss", "g.png", "a", "b"},
       "fictor bump decode: unknown option: --gloss\nRun 'fictor bump decode --help' for its usage.\n"},
      {{"bump", "encode", "n.png", "out/x_bump", "--gloss"},
       "fictor bump encode: this option needs a value: --gloss\nRun 'fictor bump encode --help' for its usage.\n"},
      {{"bump", "encode", "n.png", "out/x_bump", "--y-down=yes"},
       "fictor bump encode: this option takes no value: --y-down\nRun 'fictor bump encode --help' for its usage.\n"},
      // fictor ogf
      {{"ogf", "in.glb"}, "fictor ogf: missing argument: OUT.ogf\nRun 'fictor ogf --help' for its usage.\n"},
      {{"ogf", "in.glb", "out.ogf", "extra"},
       "fictor ogf: one argument too many: extra\nRun 'fictor ogf --help' for its usage.\n"},
      {{"ogf", "in.glb", "out.ogf", "--game", "xbox"},
       "fictor ogf: --game takes soc or cop, not: xbox\nRun 'fictor ogf --help' for its usage.\n"},
      {{"ogf", "in.glb", "out.ogf", "--ref", "a\\b"},
       "fictor ogf: --ref names the motion file of --omf, which is not given\nRun 'fictor ogf --help' for its "
       "usage.\n"},
      {{"ogf", "in.glb", "out.ogf", "--omf"},
       "fictor ogf: this option needs a value: --omf\nRun 'fictor ogf --help' for its usage.\n"},
      {{"ogf", "in.glb", "out.ogf", "--lod", "x"},
       "fictor ogf: unknown option: --lod\nRun 'fictor ogf --help' for its usage.\n"},
      // fictor gamedata: a command without a subcommand, whose own checks
      // of its values say what is wrong.
      {{"gamedata", "gd"}, "fictor gamedata: missing argument: OUT\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "more"},
       "fictor gamedata: one argument too many: more\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "-j", "0"},
       "fictor gamedata: -j takes a number of files from 1 to 1024: 0\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "-j2x"},
       "fictor gamedata: -j takes a number of files from 1 to 1024: 2x\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "-j", "1025"},
       "fictor gamedata: -j takes a number of files from 1 to 1024: 1025\n"
       "Run 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "-j"},
       "fictor gamedata: this option needs a value: -j\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "--format", "obj"},
       "fictor gamedata: --format takes gltf or glb: obj\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "--only=meshes"},
       "fictor gamedata: --only takes models or textures: meshes\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "--force=yes"},
       "fictor gamedata: this option takes no value: --force\nRun 'fictor gamedata --help' for its usage.\n"},
      {{"gamedata", "gd", "out", "-x"},
       "fictor gamedata: unknown option: -x\nRun 'fictor gamedata --help' for its usage.\n"},
  };
  // Standard output must stay empty so that an error never mixes with results. A value attached to
  // a short option is reported without the option: "-j2x" is refused as "2x", just as "-j 0" is
  // refused as "0".
  for (const auto& c : cases) {
    const FictorRun r = run(c.arguments);
    EXPECT_EQ(r.status, fictor::EXIT_USAGE) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << c.err;
  }
}

TEST(FictorBump, EncodeThenDecode) {
  ScratchDirectory scratch;
  // Leaning toward +x and toward the top of the image ("+Y up"):
  // (0.6, 0, 0.8) -> (204, 128, 230) as bytes.
  write_png_file(scratch.file("n.png"), 8, 8, 0xFFCC80E6);
  // 0x64 is 100 in each colour channel, the grey that the decoded gloss is compared with below.
  write_png_file(scratch.file("g.png"), 8, 8, 0xFF646464);
  // The folders have to exist first, because encode does not create them: the failure test below
  // expects ENOENT for a prefix in a folder that is not there. The part of the path below textures
  // matches the name wood\board_bump in the expected textures.ltx line.
  std::filesystem::create_directories(scratch.path() / "gamedata" / "textures" / "wood");
  const std::string prefix = (scratch.path() / "gamedata" / "textures" / "wood" / "board_bump").string();
  const FictorRun encode = run({"bump", "encode", scratch.file("n.png"), "--gloss", scratch.file("g.png"), "--for",
                                "wood\\board", prefix});
  EXPECT_EQ(encode.status, 0) << encode.err;
  EXPECT_EQ(encode.err, "");
  // The 4 levels are the mip chain of an 8x8 image: 8, 4, 2 and 1 pixels wide.
  EXPECT_EQ(encode.out, "wrote " + prefix + ".dds and " + prefix + "#.dds (8x8, 4 levels)\n" +
                            "textures.ltx, section [specification]:\n"
                            "wood\\board = bump_mode[use:wood\\board_bump], material[0.00]\n");

  const std::string out_prefix = scratch.file("board");
  // Only the first file of the pair is named. The empty error text checked next also shows that
  // its # partner was found, since a decode without it prints a note.
  const FictorRun decode = run({"bump", "decode", prefix + ".dds", out_prefix});
  EXPECT_EQ(decode.status, 0) << decode.err;
  EXPECT_EQ(decode.err, "");
  EXPECT_EQ(decode.out, "wrote " + out_prefix + "_normal.png, " + out_prefix + "_gloss.png and " + out_prefix +
                            "_height.png (8x8)\n");
  imagecodec::ImageInfo info;
  imagecodec::Image normal, gloss, height;
  // These reads are asserted, not merely expected, because the loop below indexes into the pixels
  // and must not run on an image that was not filled.
  ASSERT_EQ(imagecodec::read_image_file((out_prefix + "_normal.png").c_str(), info, &normal), imagecodec::ReadError::NONE);
  ASSERT_EQ(imagecodec::read_image_file((out_prefix + "_gloss.png").c_str(), info, &gloss), imagecodec::ReadError::NONE);
  EXPECT_EQ(gloss.format, D3DFMT_L8);  // a grey PNG
  ASSERT_EQ(imagecodec::read_image_file((out_prefix + "_height.png").c_str(), info, &height), imagecodec::ReadError::NONE);
  // 64 is 8 x 8 pixels. The normal map takes three bytes a pixel and the two grey images one,
  // hence 3 * i against i.
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint8_t* p = &normal.levels[0].pixels[3 * i];  // R8G8B8: B, G, R
    // The tolerances allow for the loss of block compression and rounding, so exact equality would
    // be too strict here.
    EXPECT_NEAR(p[2], 204, 2) << i;
    EXPECT_NEAR(p[1], 128, 2) << i;
    EXPECT_NEAR(p[0], 230, 2) << i;
    EXPECT_NEAR(gloss.levels[0].pixels[i], 100, 4) << i;
    // No height image was given to encode, so the height must come back as the flat middle value,
    // exactly.
    EXPECT_EQ(height.levels[0].pixels[i], 128) << i;
  }
  // "+Y down" turns green about 128: (0, 1, 1) up is (0, -1, 1) down.
  write_png_file(scratch.file("up.png"), 4, 4, 0xFF80DADA);
  // Encoded without --y-down and decoded with it, so that the flip happens on one side only; using
  // the option on both sides would cancel out.
  ASSERT_EQ(run({"bump", "encode", scratch.file("up.png"), scratch.file("up_bump")}).status, 0);
  ASSERT_EQ(run({"bump", "decode", "--y-down", scratch.file("up_bump.dds"), scratch.file("down")}).status, 0);
  ASSERT_EQ(imagecodec::read_image_file(scratch.file("down_normal.png").c_str(), info, &normal), imagecodec::ReadError::NONE);
  // Byte 1 is the green of the first pixel. It went in as 0xDA, 218, and must come out near 255 -
  // 218 = 37; without the flip it would stay near 218.
  EXPECT_NEAR(normal.levels[0].pixels[1], 255 - 0xDA, 2);
}

TEST(FictorBump, DecodeOfABumpAloneSaysSo) {
  ScratchDirectory scratch;
  bumpmap::EncodedBump encoded;
  imagecodec::Image flat;
  flat.format = D3DFMT_A8R8G8B8;
  // 64 bytes are 4 x 4 pixels of four bytes each. Alpha keeps its zero, as the loop sets only the
  // colour bytes.
  flat.levels.push_back({4, 4, std::vector<std::uint8_t>(64, 0)});
  for (std::size_t i = 0; i < 16; ++i) {
    // The bytes lie in memory as B, G, R, A, so this is (128, 128, 255), a normal pointing
    // straight out of the surface.
    flat.levels[0].pixels[4 * i + 0] = 255;
    flat.levels[0].pixels[4 * i + 1] = 128;
    flat.levels[0].pixels[4 * i + 2] = 128;
  }
  ASSERT_EQ(bumpmap::encode_bump_pair(flat, nullptr, nullptr, bumpmap::YAxis::UP, encoded), bumpmap::EncodeError::NONE);
  // Only the first half of the encoded pair is written. The command line would write both, which
  // is why this test calls the encoder directly.
  ASSERT_EQ(imagecodec::write_dds(encoded.bump, scratch.file("a_bump.dds").c_str()), imagecodec::WriteError::NONE);
  const FictorRun r = run({"bump", "decode", scratch.file("a_bump.dds"), scratch.file("a")});
  // A missing partner is a note and not a failure: the status stays 0 although standard error is
  // not empty.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "fictor: note: no " + scratch.file("a_bump#.dds") +
                       " beside the _bump: decoded without the correction, and the height is flat\n");
}

TEST(FictorBump, FailuresExitOneAndLeaveNoFile) {
  ScratchDirectory scratch;
  write_png_file(scratch.file("n.png"), 8, 8, 0xFF8080FF);
  write_png_file(scratch.file("small.png"), 4, 8, 0xFF000000);
  // The text starts with the DDS signature but is only 10 bytes long, far short of a full header,
  // so the expected refusal is BAD_HEADER.
  ASSERT_TRUE(write_file(scratch.path() / "broken_bump.dds", std::string("DDS broken")));
  // Taken after the inputs are made and before any run, so that whatever a failed run leaves
  // behind shows up as a difference.
  const std::vector<std::string> before = files_in(scratch.path());
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"bump", "decode", scratch.file("none_bump.dds"), scratch.file("x")},
       "fictor: cannot read " + scratch.file("none_bump.dds") + ": " + std::strerror(ENOENT) + "\n"},
      {{"bump", "decode", scratch.file("broken_bump.dds"), scratch.file("x")},
       "fictor: cannot read " + scratch.file("broken_bump.dds") + ": " +
           imagecodec::refusal_text(imagecodec::ReadError::BAD_HEADER) + "\n"},
      {{"bump", "encode", scratch.file("n.png"), "--height", scratch.file("small.png"), scratch.file("x_bump")},
       "fictor: the height image " + scratch.file("small.png") +
           " is 4x8, the normal map 8x8: they must be the same size\n"},
      {{"bump", "encode", scratch.file("n.png"), scratch.file("no_folder/x_bump")},
       "fictor: cannot create " + scratch.file("no_folder/x_bump") + ".dds: " + std::strerror(ENOENT) +
           "; no file was written\n"},
  };
  for (const auto& c : cases) {
    const FictorRun r = run(c.arguments);
    EXPECT_EQ(r.status, fictor::EXIT_NOT_WRITTEN) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    // The listing is compared after each row, which ties a leftover file to the run that made it.
    // Names are compared, not contents.
    EXPECT_EQ(files_in(scratch.path()), before) << c.err;
  }
  // One of the three PNG files cannot be created (a folder holds its name):
  // none of them is written.
  std::filesystem::create_directory(scratch.path() / "y_height.png");
  write_png_file(scratch.file("y_bump.dds"), 4, 4, 0xFF8080FF);
  const FictorRun r = run({"bump", "decode", scratch.file("y_bump.dds"), scratch.file("y")});
  EXPECT_EQ(r.status, fictor::EXIT_NOT_WRITTEN);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "y_normal.png"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "y_gloss.png"));
}

}  // namespace
