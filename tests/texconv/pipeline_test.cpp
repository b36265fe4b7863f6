// The command line and the two passes of tinctor, run in-process: exact
// console texts, exit codes and the files that a run leaves behind.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/reference_files.h"
#include "tinctor_session.h"
#include "texconv/channels.h"
#if !defined(_WIN32)
#include "tests/support/file_size_limit.h"
#endif

namespace texconv {
namespace tinctor_test {
namespace {

const std::string BANNER = "Ovar surface texture converter [201203xx]\n";

std::string code(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

Bytes prefix_of(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

const Bytes DDS_MAGIC = {'D', 'D', 'S', ' '};
const Bytes PNG_MAGIC = {0x89, 'P', 'N', 'G'};

// The 1x1 source of the texts and TGA cases: bytes 0x44 0x33 0x22 0x11 in
// memory, blue, green, red, alpha.
constexpr std::uint32_t ONE_PIXEL = 0x11223344;

class PipelineTest : public TinctorTest {
 protected:
  void SetUp() override {
    TinctorTest::SetUp();
    write_file("src.dds", make_dds_argb(1, 1, 1, [](auto, auto, auto) { return ONE_PIXEL; }));
    ASSERT_EQ(PlatformDevice().convert("src.dds", D3DFMT_A8R8G8B8, "src.png", D3DXIFF_PNG), D3D_OK);
    write_file("junk.bin", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3});
  }
};

TEST_F(PipelineTest, NoArgumentPrintsUsageAndExitsWithOne) {
  ToolRun run = run_tool({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, BANNER +
                             "usage: tinctor < srcfile.ext > [ destfile.ext ] [-flag1] [-flag2]\n"
                             " if destfile omitted it will be saved as destfile.ext, same format as input\n"
                             " -v : verbose\n"
                             "  flags can be :\n"
                             " -invrgb : it inverts order (RGBA <-> BGRA)\n"
                             " -invnrm : it inverts order (RGBA <-> ABGR, Nxyzw <-> Nwzyx)\n");
}

// src.dds (1x1, one level) converted to the default "outfile.ext" with -v:
// the tail ".ext" is not ".dds", so the mipmap rule applies, and the file is
// written as DDS (the source's format), so the recompress pass follows.
const std::string VERBOSE_TO_DEFAULT_DESTINATION =
    "p_d3d->CreateDevice() OK\n"
    " converting 'src.dds' -> \n* mipmaps DISABLED\n"
    "\nD3DXGetImageInfoFromFile() OK\n"
    " -> texture format w:1, h:1, mips:1, ifformat:04, format:00000015\n"
    "D3DXCreateTextureFromFileEx() OK\n"
    "'outfile.ext'\nD3DXSaveTextureToFile() OK\n OK\n"
    " recompress 'outfile.ext' ...\nD3DXCreateTextureFromFileEx() OK\nD3DXSaveTextureToFile() OK\n OK\n"
    "processing DONE\n"
    "return OK\n";

struct CommandLineCase {
  const char* name = "";
  std::vector<std::string> arguments = {};
  std::string console = "";  // after the banner
  int status = 0;
  std::string written = "";  // file expected afterwards, "" for none
  Bytes magic = {};          // its first bytes
  std::vector<std::string> absent = {};
};

std::vector<CommandLineCase> command_line_cases() {
  const HRESULT bad_data = D3DXERR_INVALIDDATA;
  const std::string not_an_image_head = " converting 'junk.bin' -> ! D3DXGetImageInfoFromFile() error code:" +
                                        code(bad_data) + "n! D3DXCreateTextureFromFileEx() error code:" +
                                        code(bad_data) + "\n";
  return {
      {.name = "only a source: outfile.ext in the source's format",
       .arguments = {"src.dds"},
       .console = " converting 'src.dds' -> 'outfile.ext' OK\n recompress 'outfile.ext' ... OK\n",
       .written = "outfile.ext",
       .magic = DDS_MAGIC},
      {.name = "-v in the destination's place",
       .arguments = {"src.dds", "-v"},
       .console = "* verbose ON\n" + VERBOSE_TO_DEFAULT_DESTINATION,
       .written = "outfile.ext",
       .magic = DDS_MAGIC},
      {.name = "-invrgb in the destination's place",
       .arguments = {"src.dds", "-invrgb"},
       .console = "* mode INVRGB\n converting 'src.dds' -> 'outfile.ext' OK\n recompress 'outfile.ext' ... OK\n",
       .written = "outfile.ext",
       .magic = DDS_MAGIC},
      {.name = "-v twice",
       .arguments = {"src.dds", "out.png", "-v", "-v"},
       .console = "* verbose ON\n* verbose ON\np_d3d->CreateDevice() OK\n"
                  " converting 'src.dds' -> \n* mipmaps DISABLED\n\nD3DXGetImageInfoFromFile() OK\n"
                  " -> texture format w:1, h:1, mips:1, ifformat:04, format:00000015\n"
                  "D3DXCreateTextureFromFileEx() OK\n'out.png'\nD3DXSaveTextureToFile() OK\n OK\n"
                  "processing DONE\nreturn OK\n",
       .written = "out.png",
       .magic = PNG_MAGIC},
      {.name = "a hyphen anywhere makes the destination outfile.ext",
       .arguments = {"src.dds", "my-tex.png"},
       .console = " converting 'src.dds' -> 'outfile.ext' OK\n recompress 'outfile.ext' ... OK\n",
       .written = "outfile.ext",
       .magic = DDS_MAGIC,
       .absent = {"my-tex.png"}},
      {.name = "a destination holding -v switches verbose on",
       .arguments = {"src.dds", "my-vid.png"},
       .console = "* verbose ON\n" + VERBOSE_TO_DEFAULT_DESTINATION,
       .written = "outfile.ext",
       .magic = DDS_MAGIC,
       .absent = {"my-vid.png"}},
      {.name = "upper-case .DDS is not DDS: the source's PNG",
       .arguments = {"src.png", "out.DDS"},
       .console = " converting 'src.png' -> 'out.DDS' OK\n",
       .written = "out.DDS",
       .magic = PNG_MAGIC},
      {.name = "mixed-case .Tga is not TGA: the source's DDS, recompressed",
       .arguments = {"src.dds", "out.Tga"},
       .console = " converting 'src.dds' -> 'out.Tga' OK\n recompress 'out.Tga' ... OK\n",
       .written = "out.Tga",
       .magic = DDS_MAGIC},
      {.name = "a name shorter than four characters is its own tail",
       .arguments = {"src.png", "ab"},
       .console = " converting 'src.png' -> 'ab' OK\n",
       .written = "ab",
       .magic = PNG_MAGIC},
      {.name = "a missing source",
       .arguments = {"nothing.dds", "out.png"},
       .console = "'nothing.dds' not found.\n",
       .status = 1,
       .absent = {"out.png"}},
      {.name = "a source that is not an image",
       .arguments = {"junk.bin", "out.png"},
       .console = not_an_image_head + "'out.png'\n! D3DXSaveTextureToFile() error code:0x8876086C\n",
       .status = 1,
       .absent = {"out.png"}},
      {.name = "a source that is not an image, to TGA: no header-only file",
       .arguments = {"junk.bin", "out.tga"},
       .console = not_an_image_head + "'out.tga'\n! D3DXSaveTextureToFile() error code:0x8876086C\n",
       .status = 1,
       .absent = {"out.tga"}},
      {.name = "an unwritable TGA destination",
       .arguments = {"src.dds", "no_such_dir/out.tga"},
       .console = " converting 'src.dds' -> 'no_such_dir/out.tga'\n"
                  "! D3DXSaveTextureToFile() error code:0xDEADC0DE\n",
       .status = 1,
       .absent = {"no_such_dir"}},
  };
}

// A test name made of the letters and digits of a case's description.
std::string name_of_case(const std::string& description) {
  std::string name;
  for (char c : description) {
    bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word_char)
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTest : public PipelineTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, ConsoleExitCodeAndFiles) {
  const CommandLineCase& c = GetParam();
  // A case that writes a DDS file needs the platform to save DDS files.
  if (c.magic == DDS_MAGIC) SKIP_UNLESS_PLATFORM_SAVES(D3DXIFF_DDS);
  ToolRun run = run_tool(c.arguments);
  EXPECT_EQ(run.console, BANNER + c.console);
  EXPECT_EQ(run.status, c.status);
  if (!c.written.empty()) {
    EXPECT_EQ(prefix_of(read_file_bytes(c.written), c.magic.size()), c.magic);
  }
  for (const std::string& path : c.absent) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Pipeline, CommandLineTest, ::testing::ValuesIn(command_line_cases()),
                         [](const auto& info) { return name_of_case(info.param.name); });

// Each destination extension picks its file format; the file reads back in
// that format at the source's size.
struct DestinationCase {
  std::string destination;
  D3DXIMAGE_FILEFORMAT format;
  Bytes magic;
};

void PrintTo(const DestinationCase& c, std::ostream* out) { *out << c.destination; }

class DestinationExtensionTest : public PipelineTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(DestinationExtensionTest, ChoosesTheFileFormat) {
  const DestinationCase& c = GetParam();
  // tinctor writes TGA files itself; every other format is the platform's.
  if (c.format != D3DXIFF_TGA) SKIP_UNLESS_PLATFORM_SAVES(c.format);
  write_file("four.dds", make_dds_argb(4, 3, 1, distinct_pixel));
  ToolRun run = run_tool({"four.dds", c.destination});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(prefix_of(read_file_bytes(c.destination), c.magic.size()), c.magic);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(c.destination.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.Height, 3u);
  EXPECT_EQ(info.ImageFileFormat, c.format);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, DestinationExtensionTest,
                         ::testing::Values(DestinationCase{"out.bmp", D3DXIFF_BMP, {'B', 'M'}},
                                           DestinationCase{"out.jpg", D3DXIFF_JPG, {0xFF, 0xD8, 0xFF}},
                                           DestinationCase{"out.tga", D3DXIFF_TGA, {0, 0, 2, 0}},
                                           DestinationCase{"out.png", D3DXIFF_PNG, PNG_MAGIC},
                                           DestinationCase{"out.dds", D3DXIFF_DDS, DDS_MAGIC},
                                           DestinationCase{"out.ppm", D3DXIFF_PPM, {'P', '6'}},
                                           // No "BM": a DIB opens with its info header.
                                           DestinationCase{"out.dib", D3DXIFF_DIB, {}},
                                           DestinationCase{"out.hdr", D3DXIFF_HDR, {'#', '?'}},
                                           DestinationCase{"out.pfm", D3DXIFF_PFM, {'P', 'F'}}),
                         [](const auto& info) { return std::string(file_format_name(info.param.format)); });

// Failed saves through D3DX: the platform's code is printed, no " OK", and
// a DDS destination gets no recompress pass.
TEST_F(PipelineTest, FailedSaveIsReportedWithoutOkAndWithoutRecompress) {
  for (const char* destination : {"no_such_dir/out.png", "no_such_dir/out.dds"}) {
    SCOPED_TRACE(destination);
    ToolRun run = run_tool({"src.dds", destination});
    EXPECT_EQ(run.status, 1);
    std::string head = BANNER + " converting 'src.dds' -> '" + destination + "'\n! D3DXSaveTextureToFile() error code:0x";
    EXPECT_EQ(run.console.substr(0, head.size()), head);
    EXPECT_EQ(run.console.find(" OK"), std::string::npos);
    EXPECT_EQ(run.console.find("recompress"), std::string::npos);
  }
}

// A DDS at the destination that this run did not write is never read back
// and overwritten by the recompress pass.
TEST_F(PipelineTest, FailedFirstSaveLeavesAnExistingDdsAlone) {
  Bytes existing = make_dds_argb(2, 2, 1, distinct_pixel);
  write_file("out.dds", existing);
  ToolRun run = run_tool({"junk.bin", "out.dds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console.find("recompress"), std::string::npos);
  EXPECT_EQ(read_file_bytes("out.dds"), existing);
}

// A save that fails half-way, as on a full disk or past a file-size limit
// (`ulimit -f`), is reported and leaves no file, whatever the format:
// tinctor's own TGA writer as every D3DX writer.
TEST_F(PipelineTest, SaveThatFailsHalfWayLeavesNoFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "the file size limit is POSIX only (tests/support/file_size_limit.h)";
#else
  constexpr rlim_t LIMIT_BYTES = 1024;
  // Noisy enough that every format takes well over the limit.
  write_file("big.dds", make_dds_argb(128, 128, 1, distinct_pixel));
  const struct {
    const char* destination;
    const char* code;
  } cases[] = {
      {"out.tga", "0xDEADC0DE"}, {"out.bmp", "0x80004005"}, {"out.jpg", "0x80004005"},
      {"out.png", "0x80004005"}, {"out.dds", "0x80004005"}, {"out.ppm", "0x80004005"},
      {"out.dib", "0x80004005"}, {"out.hdr", "0x80004005"}, {"out.pfm", "0x80004005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    ToolRun run;
    {
      FileSizeLimit limit(LIMIT_BYTES);
      if (!limit.active()) GTEST_SKIP() << "no file size limit can be set here";
      run = run_tool({"big.dds", c.destination});
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, BANNER + " converting 'big.dds' -> '" + c.destination +
                               "'\n! D3DXSaveTextureToFile() error code:" + c.code + "\n");
    EXPECT_FALSE(std::filesystem::exists(c.destination)) << "a partial file is left";
    // Without the limit the same run succeeds, so the limit was what failed.
    ASSERT_EQ(run_tool({"big.dds", c.destination}).status, 0);
    EXPECT_GT(std::filesystem::file_size(c.destination), LIMIT_BYTES);
  }
#endif
}

TEST_F(PipelineTest, PathsLongerThanTheOldBuffersAreHeldInFull) {
#if defined(_WIN32)
  GTEST_SKIP() << "on Windows D3DX9's file functions (D3DXGetImageInfoFromFileA and the others) take paths of "
                  "at most MAX_PATH (260) characters; tinctor's own long-path opening is tested in common_tests";
#endif
  std::string directory = std::string(120, 'd') + "/" + std::string(120, 'e');
  std::filesystem::create_directories(directory);
  std::string source = directory + "/" + std::string(60, 's') + ".dds";
  std::string destination = directory + "/" + std::string(60, 't') + ".png";
  ASSERT_GT(source.size(), 300u);
  write_file(source, make_dds_argb(1, 1, 1, [](auto, auto, auto) { return ONE_PIXEL; }));
  ToolRun run = run_tool({source, destination});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, BANNER + " converting '" + source + "' -> '" + destination + "' OK\n");
  EXPECT_EQ(prefix_of(read_file_bytes(destination), 4), PNG_MAGIC);
}

// The whole TGA file of the 1x1 pixel, for every way of naming the modes:
// the last mode named wins, -invnrm wins within one argument.
TEST_F(PipelineTest, TgaBytesOfOnePixelInEachMode) {
  struct ModeCase {
    std::vector<std::string> flags;
    std::string flag_texts;
    Bytes pixel;
  };
  const std::vector<ModeCase> cases = {
      {{}, "", {0x44, 0x33, 0x22}},
      {{"-invrgb"}, "* mode INVRGB\n", {0x22, 0x33, 0x44}},
      {{"-invnrm"}, "* mode INVNRM\n", {0x33, 0x44, 0x11}},
      {{"-invrgb", "-invnrm"}, "* mode INVRGB\n* mode INVNRM\n", {0x33, 0x44, 0x11}},
      {{"-invnrm", "-invrgb"}, "* mode INVNRM\n* mode INVRGB\n", {0x22, 0x33, 0x44}},
      {{"-invrgb-invnrm"}, "* mode INVRGB\n* mode INVNRM\n", {0x33, 0x44, 0x11}},
  };
  for (const ModeCase& c : cases) {
    std::vector<std::string> arguments = {"src.dds", "out.tga"};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    SCOPED_TRACE(c.flag_texts);
    ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, BANNER + c.flag_texts + " converting 'src.dds' -> 'out.tga' OK\n");
    Bytes expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20};
    expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
    EXPECT_EQ(read_file_bytes("out.tga"), expected);
  }
}

// Every level of a non-square mip chain, down to 1x1, is permuted and comes
// back from the recompress pass in the source's format.
TEST_F(PipelineTest, EveryLevelIsPermutedForADdsWithMips) {
  SKIP_UNLESS_PLATFORM_SAVES(D3DXIFF_DDS);
  write_file("mips.dds", make_dds_argb(8, 2, 4, distinct_pixel));
  for (ChannelMode mode : {ChannelMode::INVRGB, ChannelMode::INVNRM}) {
    std::string flag = mode == ChannelMode::INVRGB ? "-invrgb" : "-invnrm";
    SCOPED_TRACE(flag);
    ToolRun run = run_tool({"mips.dds", "out.dds", flag});
    ASSERT_EQ(run.status, 0) << run.console;
    auto levels = PlatformDevice().read_levels("out.dds");
    ASSERT_EQ(levels.size(), 4u);
    for (std::uint32_t level = 0; level < 4; ++level) {
      std::uint32_t w = side_of_level(8, level), h = side_of_level(2, level);
      ASSERT_EQ(levels[level].size(), std::size_t{w} * h) << "level " << level;
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
          EXPECT_EQ(levels[level][y * w + x], reorder_pixel(mode, distinct_pixel(level, x, y)))
              << "level " << level << " at " << x << "," << y;
    }
  }
}

// Mean absolute difference over red, green and blue between the levels of
// result and the levels of source with red and blue exchanged.
double mean_difference_from_swapped(const std::string& source, const std::string& result) {
  PlatformDevice device;
  auto source_levels = device.read_levels(source);
  auto result_levels = device.read_levels(result);
  EXPECT_EQ(result_levels.size(), source_levels.size());
  double difference_sum = 0, samples = 0;
  for (std::size_t level = 0; level < std::min(source_levels.size(), result_levels.size()); ++level) {
    EXPECT_EQ(result_levels[level].size(), source_levels[level].size());
    for (std::size_t i = 0; i < std::min(source_levels[level].size(), result_levels[level].size()); ++i) {
      std::uint32_t expected = reorder_pixel(ChannelMode::INVRGB, source_levels[level][i]);
      for (int shift : {0, 8, 16}) {
        difference_sum += std::abs(int((expected >> shift) & 0xFF) - int((result_levels[level][i] >> shift) & 0xFF));
        samples += 1;
      }
    }
  }
  return samples == 0 ? 255.0 : difference_sum / samples;
}

// Converts source to out.dds with -invrgb and checks that the result has
// the source's pixel format, size and level count, with red and blue
// exchanged. Re-encoding decoded DXT colours is close to lossless; a result
// with red and blue in their old places is far off.
void expect_recompressed_and_swapped(const std::string& source) {
  D3DXIMAGE_INFO before{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(source.c_str(), &before), D3D_OK);
  ToolRun run = run_tool({source, "out.dds", "-invrgb"});
  ASSERT_EQ(run.status, 0) << run.console;
  D3DXIMAGE_INFO after{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA("out.dds", &after), D3D_OK);
  EXPECT_EQ(after.Format, before.Format);
  EXPECT_EQ(after.MipLevels, before.MipLevels);
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.Height, before.Height);
  EXPECT_LE(mean_difference_from_swapped(source, "out.dds"), 4.0)
      << "red and blue of the result do not match the reordered source";
}

// A block-compressed source gives a block-compressed result with its levels,
// and the reordered channels survive the trip back into that format.
TEST_F(PipelineTest, RecompressGivesBackTheSourceFormatAndLevelCount) {
  SKIP_UNLESS_PLATFORM_SAVES(D3DXIFF_DDS);
  write_file("argb.dds", make_dds_argb(16, 8, 5, distinct_pixel));
  ASSERT_EQ(PlatformDevice().convert("argb.dds", D3DFMT_DXT1, "dxt1.dds", D3DXIFF_DDS), D3D_OK);
  ASSERT_EQ(PlatformDevice().convert("argb.dds", D3DFMT_DXT5, "dxt5.dds", D3DXIFF_DDS), D3D_OK);
  for (const char* source : {"argb.dds", "dxt1.dds", "dxt5.dds"}) {
    SCOPED_TRACE(source);
    expect_recompressed_and_swapped(source);
  }
}

TEST_F(PipelineTest, RealTexturesComeBackInTheirOwnFormat) {
  SKIP_UNLESS_PLATFORM_SAVES(D3DXIFF_DDS);
  const auto textures = reference_files("real-textures", ".dds");
  if (textures.empty()) GTEST_SKIP() << "no real textures in " << reference_file("real-textures");
  for (const std::filesystem::path& texture : textures) {
    SCOPED_TRACE(texture.string());
    expect_recompressed_and_swapped(texture.string());
  }
}

// With -v a non-DDS destination asks the load for one level; without it, for
// all of them. The saved top level is the same either way.
TEST_F(PipelineTest, MipmapRuleOnlyWithVerbose) {
  write_file("mips.dds", make_dds_argb(8, 4, 4, distinct_pixel));
  ToolRun verbose = run_tool({"mips.dds", "v.png", "-v"});
  ToolRun quiet = run_tool({"mips.dds", "q.png"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_NE(verbose.console.find(" converting 'mips.dds' -> \n* mipmaps DISABLED\n"), std::string::npos);
  EXPECT_NE(verbose.console.find(" -> texture format w:8, h:4, mips:1, ifformat:04, format:00000015\n"),
            std::string::npos);
  EXPECT_EQ(quiet.console, BANNER + " converting 'mips.dds' -> 'q.png' OK\n");
  EXPECT_EQ(read_file_bytes("v.png"), read_file_bytes("q.png"));
  auto top = PlatformDevice().read_levels("q.png");
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0].size(), 32u);
  for (std::uint32_t i = 0; i < 32; ++i) EXPECT_EQ(top[0][i], distinct_pixel(0, i % 8, i / 8));

  // A DDS destination keeps the levels, even with -v.
  ToolRun to_dds = run_tool({"mips.dds", "v.dds", "-v"});
  EXPECT_EQ(to_dds.console.find("mipmaps DISABLED"), std::string::npos);
  EXPECT_NE(to_dds.console.find("mips:4, ifformat:04"), std::string::npos);
}

// A reordered TGA of a DDS with mips has the full top-level size.
TEST_F(PipelineTest, TgaOfAReorderedMipChainHasTheTopLevelSize) {
  write_file("mips.dds", make_dds_argb(8, 4, 4, distinct_pixel));
  ToolRun run = run_tool({"mips.dds", "out.tga", "-invnrm"});
  EXPECT_EQ(run.status, 0);
  Bytes tga = read_file_bytes("out.tga");
  ASSERT_EQ(tga.size(), 18u + 3 * 8 * 4);
  EXPECT_EQ(tga[12], 8);
  EXPECT_EQ(tga[14], 4);
  std::uint32_t last = reorder_pixel(ChannelMode::INVNRM, distinct_pixel(0, 7, 3));
  EXPECT_EQ(tga[tga.size() - 3], last & 0xFF);
  EXPECT_EQ(tga[tga.size() - 1], (last >> 16) & 0xFF);
}

// Twice the same mode through a lossless format gives back the source.
TEST_F(PipelineTest, SameModeTwiceThroughPngGivesBackTheSource) {
  write_file("four.dds", make_dds_argb(4, 3, 1, distinct_pixel));
  for (const char* flag : {"-invrgb", "-invnrm"}) {
    SCOPED_TRACE(flag);
    ASSERT_EQ(run_tool({"four.dds", "once.png", flag}).status, 0);
    ASSERT_EQ(run_tool({"once.png", "twice.png", flag}).status, 0);
    PlatformDevice device;
    EXPECT_EQ(device.read_levels("twice.png"), device.read_levels("four.dds"));
  }
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
