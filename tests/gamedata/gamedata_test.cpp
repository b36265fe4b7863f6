// "fictor gamedata" on a small game folder built here: the samples under
// meshes/, textures and bump pairs made in code with a textures.ltx and a
// .thm that name the pairs, and the real flashlight model with its motion
// file where ../shared/real-gamedata is present. The tree of outputs, the
// .glb against the single-file export, the same bytes for any -j, the bump
// images against "fictor bump decode", failures with their reasons, the
// incremental runs, the status line on a terminal and SIGINT.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/buffered_writer.h"
#include "common/output_file.h"
#include "fictor/commands.h"
#include "tests/gamedata/out_files.h"
#include "tests/support/fictor_run.h"
#include "gamedata/gamedata_texts.h"
#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "tests/support/byte_builder.h"
#include "tests/support/console_capture.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/command_run.h"
#endif

namespace {

namespace fs = std::filesystem;

FictorRun fictor(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "gamedata");
  return run_fictor_in_process(std::move(arguments));
}

// An A8R8G8B8 image of width x height, its texels from a function.
template <typename Texel>
imagecodec::Image made_image(std::uint32_t width, std::uint32_t height, const Texel& texel) {
  imagecodec::Image image;
  image.format = D3DFMT_A8R8G8B8;
  image.levels.push_back({width, height, {}});
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t argb = texel(x, y);
      for (int shift : {0, 8, 16, 24}) image.levels[0].pixels.push_back(static_cast<std::uint8_t>(argb >> shift));
    }
  return image;
}

void write_texture(const fs::path& path, std::uint32_t argb) {
  fs::create_directories(path.parent_path());
  const imagecodec::Image image = made_image(8, 8, [&](std::uint32_t x, std::uint32_t y) { return argb ^ (x * 16 + y); });
  ASSERT_EQ(imagecodec::write_dds(image, path.string().c_str()), imagecodec::WriteError::NONE);
}

// A pair from a normal map that leans one way, written as the games hold
// it; without the _bump# when `whole` is false.
void write_bump(const fs::path& prefix, std::uint8_t lean, bool whole) {
  fs::create_directories(prefix.parent_path());
  const imagecodec::Image normal = made_image(8, 8, [&](std::uint32_t x, std::uint32_t) {
    return 0xFF000000u | (std::uint32_t{lean} << 16) | ((128u + x) << 8) | 230u;
  });
  bumpmap::EncodedBump encoded;
  ASSERT_EQ(bumpmap::encode_bump_pair(normal, nullptr, nullptr, bumpmap::YAxis::UP, encoded), bumpmap::EncodeError::NONE);
  if (whole) {
    ASSERT_EQ(bumpmap::write_bump_pair(encoded, prefix.string()).error, bumpmap::WriteError::NONE);
  } else {
    ASSERT_EQ(imagecodec::write_dds(encoded.bump, (prefix.string() + ".dds").c_str()), imagecodec::WriteError::NONE);
  }
}

ByteBuilder& chunk(ByteBuilder& out, std::uint32_t id, const ByteBuilder& payload) {
  out.u32(id).u32(static_cast<std::uint32_t>(payload.data().size()));
  for (std::uint8_t b : payload.data()) out.u8(b);
  return out;
}

// A texture's .thm naming its bump (mode 2, "use", or 3, "use with
// parallax").
std::vector<std::uint8_t> thm_naming(std::string_view bump, std::uint32_t mode = 2) {
  ByteBuilder file;
  chunk(file, 0x0813, ByteBuilder().u32(1));
  chunk(file, 0x0812, ByteBuilder().fill(28, 7));
  chunk(file, 0x0817, ByteBuilder().f32(0.05f).u32(mode).stringz(bump));
  return file.data();
}

void copy_into(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Every file of OUT with its time and bytes.
std::map<std::string, std::pair<fs::file_time_type, std::string>> snapshot(const fs::path& out) {
  std::map<std::string, std::pair<fs::file_time_type, std::string>> files;
  for (const std::string& file : files_below(out))
    files[file] = {fs::last_write_time(out / file), read_file(out / file).value_or("")};
  return files;
}

// The game folder of these tests.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path models = source_file("samples/models");
    copy_into(models / "sample_v4.ogf", root() / "meshes/props/sample_v4.ogf");
    copy_into(source_file("samples/motions/sample_v4_extra.omf"), root() / "meshes/props/motions/sample_v4_extra.omf");
    copy_into(models / "sample_v3.ogf", root() / "meshes/weapons/sample_v3.ogf");
    // A motion file that no model names.
    copy_into(source_file("samples/motions/sample_v4_extra.omf"), root() / "meshes/unused/stray.omf");
    const fs::path devices = reference_file("real-gamedata/meshes/dynamics/devices");
    real_model_ = fs::exists(devices / "dev_flashlight/dev_flashlight_hud.ogf");
    if (real_model_) {
      copy_into(devices / "dev_flashlight/dev_flashlight_hud.ogf",
                root() / "meshes/dynamics/devices/dev_flashlight/dev_flashlight_hud.ogf");
      copy_into(devices / "dev_detector_1/dev_detector_1_hud_animation.omf",
                root() / "meshes/dynamics/devices/dev_detector_1/dev_detector_1_hud_animation.omf");
    }
    // sample_v4 names props\crate_wood, props\barrel_rust (not there),
    // act\act_soldier_head, terrain\grass_bump (not there) and fx\glow (not
    // there); sample_v3 wpn\wpn_knife and wpn\wpn_knife_handle (not there).
    const fs::path textures = root() / "textures";
    write_texture(textures / "props/crate_wood.dds", 0xFF8A5A2B);
    write_texture(textures / "act/act_soldier_head.dds", 0xFFC89070);
    write_texture(textures / "wpn/wpn_knife.dds", 0xFF909090);
    // crate_wood has a whole pair, named by textures.ltx; the head a _bump
    // alone, named by its .thm.
    write_bump(textures / "props/crate_wood_bump", 180, true);
    write_bump(textures / "act/act_soldier_head_bump", 100, false);
    ASSERT_TRUE(write_file(textures / "textures.ltx",
                           std::string("[specification]\n"
                                       "props\\crate_wood = bump_mode[use:props\\crate_wood_bump], material[0.00]\n")));
    ASSERT_TRUE(write_file(textures / "act/act_soldier_head.thm", thm_naming("act\\act_soldier_head_bump")));
  }

  fs::path root() const { return scratch_.path() / "gamedata"; }
  fs::path out(const std::string& name = "out") const { return scratch_.path() / name; }

  std::vector<std::string> expected_outputs() const {
    std::vector<std::string> files = {
        "meshes/props/sample_v4.bin",
        "meshes/props/sample_v4.gltf",
        "meshes/weapons/sample_v3.bin",
        "meshes/weapons/sample_v3.gltf",
        "textures/act/act_soldier_head.png",
        "textures/act/act_soldier_head_bump_gloss.png",
        "textures/act/act_soldier_head_bump_height.png",
        "textures/act/act_soldier_head_bump_normal.png",
        "textures/act/act_soldier_head_bump_specular.png",
        "textures/props/crate_wood.png",
        "textures/props/crate_wood_bump_gloss.png",
        "textures/props/crate_wood_bump_height.png",
        "textures/props/crate_wood_bump_normal.png",
        "textures/props/crate_wood_bump_specular.png",
        "textures/wpn/wpn_knife.png",
        std::string(gamedata::text::LOG_FILE_NAME),
        "conversion-record.json",
    };
    if (real_model_) {
      files.push_back("meshes/dynamics/devices/dev_flashlight/dev_flashlight_hud.bin");
      files.push_back("meshes/dynamics/devices/dev_flashlight/dev_flashlight_hud.gltf");
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // Models and texture files (a pair counts once).
  std::uint64_t source_count() const { return (real_model_ ? 3 : 2) + 5; }

  ScratchDirectory scratch_;
  bool real_model_ = false;
};

TEST_F(GameFolder, ConvertsEveryModelAndTextureIntoTheExpectedTree) {
  const FictorRun run = fictor({root().string(), out().string(), "-j", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(files_below(out()), expected_outputs());
  EXPECT_EQ(run.out.rfind("fictor gamedata: " + std::to_string(source_count()) + " files converted, 0 up to date, 0 failed", 0), 0u)
      << run.out;
  EXPECT_NE(run.out.find("\n  motion files that no model names: 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  textures: 3 written, 2 bump pairs\n"), std::string::npos) << run.out;
  // The warnings, each with the file it belongs to.
  const std::string log = read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("");
  for (const char* line : {
           "meshes/props/sample_v4.ogf: warning: texture fx\\glow not found\n",
           "meshes/props/sample_v4.ogf: warning: bump act\\act_soldier_head_bump has no act\\act_soldier_head_bump#; "
           "its normal map is decoded without the correction\n",
           "meshes/weapons/sample_v3.ogf: warning: texture wpn\\wpn_knife_handle not found\n",
           "textures/act/act_soldier_head_bump.dds: warning: no act_soldier_head_bump#.dds beside the _bump: decoded "
           "without the correction, and the height is flat\n",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  std::vector<std::string> paths;
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    paths.push_back(log.substr(at, log.find(": ", at) - at));
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end())) << log;
  // Each .gltf names its images by a relative URI into OUT/textures.
  const std::string gltf = read_file(out() / "meshes/props/sample_v4.gltf").value_or("");
  EXPECT_NE(gltf.find("\"uri\":\"../../textures/props/crate_wood.png\""), std::string::npos);
  EXPECT_NE(gltf.find("\"uri\":\"../../textures/props/crate_wood_bump_normal.png\""), std::string::npos);
  EXPECT_NE(gltf.find("\"uri\":\"../../textures/act/act_soldier_head_bump_specular.png\""), std::string::npos);
  EXPECT_NE(gltf.find("\"generator\":\"vortig\""), std::string::npos);
  // Left for the validator and assimp.
  std::error_code ignored;
  const fs::path written = fs::path(GAMEDATA_WRITTEN_DIR) / "gltf";
  fs::remove_all(written, ignored);
  fs::create_directories(written);
  fs::copy(out(), written, fs::copy_options::recursive);
  const FictorRun glb = fictor({root().string(), out("glb").string(), "--format", "glb"});
  ASSERT_EQ(glb.status, 0) << glb.err;
  fs::remove_all(fs::path(GAMEDATA_WRITTEN_DIR) / "glb", ignored);
  fs::copy(out("glb") / "meshes", fs::path(GAMEDATA_WRITTEN_DIR) / "glb", fs::copy_options::recursive);
}

TEST_F(GameFolder, TheSameBytesForAnyNumberOfJobs) {
  // The folders named with a separator at the end, for once.
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  ASSERT_EQ(fictor({root().string() + separator, out("one").string() + separator, "-j", "1"}).status, 0);
  ASSERT_EQ(fictor({root().string(), out("three").string(), "-j3"}).status, 0);
  // 1024, the top of the range -j takes.
  const FictorRun most = fictor({root().string(), out("most").string(), "-j", "1024"});
  ASSERT_EQ(most.status, 0) << most.err;
  const std::vector<std::string> files = files_below(out("one"));
  ASSERT_EQ(files, files_below(out("three")));
  ASSERT_EQ(files, files_below(out("most")));
  for (const std::string& file : files) {
    // The record holds the times at which files were written.
    if (file == "conversion-record.json") continue;
    EXPECT_EQ(read_file(out("one") / file), read_file(out("three") / file)) << file;
    EXPECT_EQ(read_file(out("one") / file), read_file(out("most") / file)) << file;
  }
}

TEST_F(GameFolder, BumpImagesAreThoseOfBumpDecode) {
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  for (const char* bump : {"props/crate_wood_bump", "act/act_soldier_head_bump"}) {
    CommandLine command_line("fictor", {"bump", "decode", (root() / "textures" / bump).string() + ".dds",
                                        (out("decoded") / bump).string()});
    fs::create_directories((out("decoded") / bump).parent_path());
    CapturedFile out_file, err_file;
    {
      common::BufferedWriter o(out_file.file()), e(err_file.file());
      fictor::Console console{o, e};
      ASSERT_EQ(fictor::run_fictor(command_line.argc(), command_line.argv(), console), 0);
    }
    for (const char* image : {"_normal.png", "_gloss.png", "_height.png"})
      EXPECT_EQ(read_file(out("decoded") / (std::string(bump) + image)),
                read_file(out() / "textures" / (std::string(bump) + image)))
          << bump << image;
  }
}

#if !defined(_WIN32)
TEST_F(GameFolder, AGlbIsTheSingleFileExportAndAGltfDiffersInItsImageUrisAlone) {
  ASSERT_EQ(fictor({root().string(), out("glb").string(), "--format", "glb"}).status, 0);
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  std::vector<std::string> models = {"meshes/props/sample_v4", "meshes/weapons/sample_v3"};
  if (real_model_) models.push_back("meshes/dynamics/devices/dev_flashlight/dev_flashlight_hud");
  const std::regex image_uri("\"uri\":\"[^\"]*\\.png\"");
  for (const std::string& model : models) {
    const fs::path single = out("single") / model;
    fs::create_directories(single);
    const std::string name = fs::path(model).filename().string();
    const CommandResult glb =
        run_command({VORTIG_PROGRAM, (root() / (model + ".ogf")).string(), (single / (name + ".glb")).string()});
    ASSERT_EQ(glb.status, 0) << glb.output;
    EXPECT_EQ(read_file(single / (name + ".glb")), read_file(out("glb") / (model + ".glb"))) << model;
    const CommandResult gltf =
        run_command({VORTIG_PROGRAM, (root() / (model + ".ogf")).string(), (single / (name + ".gltf")).string()});
    ASSERT_EQ(gltf.status, 0) << gltf.output;
    EXPECT_EQ(std::regex_replace(read_file(single / (name + ".gltf")).value_or(""), image_uri, "\"uri\":\"\""),
              std::regex_replace(read_file(out() / (model + ".gltf")).value_or(""), image_uri, "\"uri\":\"\""))
        << model;
    EXPECT_EQ(read_file(single / (name + ".bin")), read_file(out() / (model + ".bin"))) << model;
  }
}
#endif

TEST_F(GameFolder, FailuresAreSaidWithTheirReasonsAndTheRestIsConverted) {
  const fs::path broken = root() / "meshes/broken";
  fs::create_directories(broken);
  const std::string sample = read_file(source_file("samples/models/sample_v4.ogf")).value_or("");
  ASSERT_TRUE(write_file(broken / "cut.ogf", sample.substr(0, 200)));
  std::string version_9 = sample;
  version_9[8] = 9;
  ASSERT_TRUE(write_file(broken / "version_9.ogf", version_9));
  copy_into(source_file("samples/motions/sample_v4_extra.omf"), broken / "motion.ogf");
  fs::create_directories(root() / "textures/broken");
  ASSERT_TRUE(write_file(root() / "textures/broken/bad.dds", std::string("DDS broken")));
  std::vector<std::string> expected = {
      "meshes/broken/cut.ogf: damaged: chunk 0x03: only 0 of 4 vertices in the payload",
      "meshes/broken/motion.ogf: a motion file (.omf) under a model's name: there is nothing to convert",
      "meshes/broken/version_9.ogf: not a model of format version 3 or 4",
      "textures/broken/bad.dds: cannot be decoded: " +
          std::string(imagecodec::refusal_text(imagecodec::ReadError::BAD_HEADER)),
  };
#if !defined(_WIN32)
  fs::create_symlink(broken / "gone.ogf", broken / "dangling.ogf");
  ASSERT_EQ(mkfifo((broken / "pipe.ogf").c_str(), 0600), 0);
  expected.push_back("meshes/broken/dangling.ogf: a symbolic link that leads nowhere");
  expected.push_back("meshes/broken/pipe.ogf: not a regular file (a pipe, a device or a socket)");
#endif
  std::sort(expected.begin(), expected.end());
  const FictorRun run = fictor({root().string(), out().string(), "-j", "2"});
  EXPECT_EQ(run.status, 1);
  // On standard error as they came, and in the log in the order of paths.
  std::vector<std::string> said;
  for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
    said.push_back(run.err.substr(at, end - at));
  std::sort(said.begin(), said.end());
  EXPECT_EQ(said, expected);
  std::string failures_in_log;
  for (const std::string& line : expected) failures_in_log += line + "\n";
  std::string log_failures;
  const std::string log = read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("");
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    if (log.find(": warning: ", at) > end) log_failures += log.substr(at, end - at + 1);
  EXPECT_EQ(log_failures, failures_in_log);
  EXPECT_EQ(files_below(out()), expected_outputs());
#if !defined(_WIN32)
  EXPECT_NE(run.out.find("\n  failures: 1 damaged, 1 dangling link, 1 not a regular file, 1 undecodable, 2 unsupported\n"),
            std::string::npos)
      << run.out;
#endif
  // A failure is tried again next time, and said again.
  const FictorRun again = fictor({root().string(), out().string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err.size(), run.err.size());
}

// The lines on standard error, sorted.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Sources that give no bytes: named with why, as fictor's other commands
// say it (the system's own text, or "the file is empty"); the permissions
// met by a user whom they bind.
TEST_F(GameFolder, SourcesThatCannotBeReadAreNamedWithWhy) {
  fs::create_directories(root() / "meshes/broken");
  fs::create_directories(root() / "textures/broken");
  ASSERT_TRUE(write_file(root() / "meshes/broken/empty.ogf", std::string()));
  ASSERT_TRUE(write_file(root() / "textures/broken/empty.dds", std::string()));
  std::vector<std::string> expected = {
      "meshes/broken/empty.ogf: cannot be read: the file is empty",
      "textures/broken/empty.dds: cannot be read: the file is empty",
  };
#if defined(_WIN32)
  const FictorRun run = fictor({root().string(), out().string()});
#else
  copy_into(source_file("samples/models/sample_v4.ogf"), root() / "meshes/broken/locked.ogf");
  write_texture(root() / "textures/broken/locked.dds", 0xFF102030);
  write_bump(root() / "textures/broken/pair_bump", 90, true);
  copy_into(source_file("samples/models/sample_v4.ogf"), root() / "meshes/locked/hidden.ogf");
  fs::permissions(scratch_.path(), fs::perms::all);
  for (const char* file : {"meshes/broken/locked.ogf", "textures/broken/locked.dds", "textures/broken/pair_bump#.dds",
                           "meshes/locked", "textures/textures.ltx"})
    fs::permissions(root() / file, fs::perms::none);
  const std::string denied = std::strerror(EACCES);
  expected.push_back("meshes/broken/locked.ogf: cannot be read: " + denied);
  expected.push_back("meshes/locked: the folder cannot be listed: " + denied + "; what it holds is left out");
  expected.push_back("textures/broken/locked.dds: cannot be read: " + denied);
  expected.push_back("textures/broken/pair_bump.dds: its _bump# textures/broken/pair_bump#.dds cannot be read: " + denied);
  expected.push_back("textures/textures.ltx: cannot be read: " + denied);
  const std::optional<FictorRun> unprivileged = run_fictor_unprivileged({"gamedata", root().string(), out().string()});
  if (!unprivileged) GTEST_SKIP() << "no unprivileged user to run as";
  const FictorRun run = *unprivileged;
#endif
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(sorted_lines(run.err), expected);
  EXPECT_NE(run.out.find("\n  failures: " + std::to_string(expected.size()) + " unreadable\n"), std::string::npos)
      << run.out;
#if !defined(_WIN32)
  // The models converted without textures.ltx are made again once it can
  // be read.
  const Times aged = age_every_file(out());
  fs::permissions(root() / "textures/textures.ltx", fs::perms::owner_read | fs::perms::others_read);
  const std::optional<FictorRun> again = run_fictor_unprivileged({"gamedata", root().string(), out().string()});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(written_since_aged(out(), aged).count("meshes/props/sample_v4.gltf"), 1u) << again->out;
#endif
}

// The summary tells what the run did: with an OUT where nothing can be
// written, no rate of files converted, the motion files that no model
// names as a run that writes them counts them, no log that was not
// written (said on standard error, with the record, status 1).
TEST_F(GameFolder, TheSummaryTellsOnlyWhatHappened) {
  const FictorRun written = fictor({root().string(), out("written").string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_NE(written.out.find(" files/s)\n"), std::string::npos) << written.out;
  EXPECT_NE(written.out.find("\n  motion files that no model names: 1\n"), std::string::npos) << written.out;
  EXPECT_NE(written.out.find("\n  log: " + (out("written") / gamedata::text::LOG_FILE_NAME).string() + "\n"),
            std::string::npos)
      << written.out;
  // Nothing to do: no rate either.
  const FictorRun again = fictor({root().string(), out("written").string()});
  EXPECT_EQ(again.out.rfind("fictor gamedata: 0 files converted, " + std::to_string(source_count()) +
                                " up to date, 0 failed in ",
                            0),
            0u)
      << again.out;
  EXPECT_EQ(again.out.find("files/s"), std::string::npos) << again.out;
  // The record and the log of OUT held by folders: neither is read or
  // written, each is said so, and no log is named.
  const fs::path folders = out("folders");
  const fs::path record = folders / "conversion-record.json", log = folders / gamedata::text::LOG_FILE_NAME;
  fs::create_directories(record);
  fs::create_directories(log);
  const FictorRun held = fictor({root().string(), folders.string()});
  EXPECT_EQ(held.status, 1);
  EXPECT_EQ(held.err, "fictor gamedata: note: " + record.string() +
                          " cannot be read: it is a folder; every output is made again\n"
                          "fictor gamedata: cannot write " + record.string() + ": it is a folder\n"
                          "fictor gamedata: cannot write " + log.string() + ": it is a folder\n");
  EXPECT_EQ(held.out.find("  log: "), std::string::npos) << held.out;
#if !defined(_WIN32)
  const fs::path locked = out("locked");
  fs::create_directories(locked);
  fs::permissions(scratch_.path(), fs::perms::all);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::optional<FictorRun> run = run_fictor_unprivileged({"gamedata", root().string(), locked.string()});
  if (!run) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(run->status, 1);
  EXPECT_EQ(run->out.rfind("fictor gamedata: 0 files converted, 0 up to date, " + std::to_string(source_count()) +
                               " failed in ",
                           0),
            0u)
      << run->out;
  EXPECT_EQ(run->out.find("files/s"), std::string::npos) << run->out;
  EXPECT_NE(run->out.find("\n  motion files that no model names: 1\n"), std::string::npos) << run->out;
  EXPECT_EQ(run->out.find("  log: "), std::string::npos) << run->out;
  const std::string denied = std::strerror(EACCES);
  for (const fs::path& own : {locked / "conversion-record.json", locked / gamedata::text::LOG_FILE_NAME})
    EXPECT_NE(run->err.find("fictor gamedata: cannot write " + own.string() + ": " + denied + "\n"), std::string::npos)
        << run->err;
  // Each file that failed says which output could not be written, and why
  // (a model's own, or an image it needs, whose texture says why).
  for (const std::string& line : sorted_lines(run->err)) {
    if (line.rfind("fictor gamedata: ", 0) == 0) continue;
    const bool why = line.find(": cannot write ") != std::string::npos && line.ends_with(": " + denied);
    const bool image = line.find(": its image ") != std::string::npos && line.ends_with(" could not be written");
    EXPECT_TRUE(why || image) << line;
  }
  EXPECT_TRUE(files_below(locked).empty());
#endif
  // A model that cannot be read may name any motion file: none is counted.
  fs::create_directories(root() / "meshes/broken");
  const fs::path broken = root() / "meshes/broken/cut.ogf";
  const std::string sample = read_file(source_file("samples/models/sample_v4.ogf")).value_or("");
  ASSERT_TRUE(write_file(broken, sample.substr(0, 200)));
  const FictorRun damaged = fictor({root().string(), out("damaged").string()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out.find("motion files that no model names"), std::string::npos) << damaged.out;
}

TEST_F(GameFolder, ASecondRunWritesNothing) {
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  const auto before = snapshot(out());
  const FictorRun again = fictor({root().string(), out().string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out.rfind("fictor gamedata: 0 files converted, " + std::to_string(source_count()) + " up to date", 0),
            0u)
      << again.out;
  EXPECT_TRUE(snapshot(out()) == before);
  // The warnings of the outputs left as they were are still in the log.
  EXPECT_NE(read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("").find("texture fx\\glow not found"),
            std::string::npos);
  // --force does everything again.
  const FictorRun forced = fictor({root().string(), out().string(), "--force"});
  EXPECT_EQ(forced.out.rfind("fictor gamedata: " + std::to_string(source_count()) + " files converted", 0), 0u);
}

TEST_F(GameFolder, AChangedTextureIsConvertedAgainWithTheModelsThatUseIt) {
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  const Times aged = age_every_file(out());
  write_texture(root() / "textures/props/crate_wood.dds", 0xFF203040);
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  EXPECT_EQ(written_since_aged(out(), aged),
            (std::set<std::string>{"conversion-record.json", "meshes/props/sample_v4.bin", "meshes/props/sample_v4.gltf",
                                   "textures/props/crate_wood.png"}));
  // So does a change to the descriptions of the pairs: every model whose
  // textures they describe.
  const Times aged_again = age_every_file(out());
  ASSERT_TRUE(write_file(root() / "textures/act/act_soldier_head.thm", thm_naming("act\\act_soldier_head_bump", 3)));
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  EXPECT_EQ(written_since_aged(out(), aged_again),
            (std::set<std::string>{"conversion-record.json", "meshes/props/sample_v4.bin",
                                   "meshes/props/sample_v4.gltf"}));
}

TEST_F(GameFolder, ATextureThatAppearsIsConvertedWithTheModelsThatNamedIt) {
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  const Times aged = age_every_file(out());
  write_texture(root() / "textures/fx/glow.dds", 0xFFFFFF80);
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  EXPECT_EQ(written_since_aged(out(), aged),
            (std::set<std::string>{"conversion-log.txt", "conversion-record.json", "meshes/props/sample_v4.bin",
                                   "meshes/props/sample_v4.gltf", "textures/fx/glow.png"}));
  EXPECT_EQ(read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("").find("texture fx\\glow not found"),
            std::string::npos);
  // An image that a model up to date names, taken away, is made again alone.
  const Times aged_again = age_every_file(out());
  fs::remove(out() / "textures/fx/glow.png");
  ASSERT_EQ(fictor({root().string(), out().string(), "--only", "models"}).status, 0);
  EXPECT_EQ(written_since_aged(out(), aged_again),
            (std::set<std::string>{"conversion-record.json", "textures/fx/glow.png"}));
}

TEST_F(GameFolder, OnlyAndIncludeChooseWhatIsConverted) {
  write_texture(root() / "textures/unused/nobody.dds", 0xFF000000);
  ASSERT_EQ(fictor({root().string(), out("textures").string(), "--only", "textures"}).status, 0);
  EXPECT_FALSE(fs::exists(out("textures") / "meshes"));
  EXPECT_TRUE(fs::exists(out("textures") / "textures/unused/nobody.png"));
  EXPECT_FALSE(fs::exists(out("textures") / "textures/props/crate_wood_bump_specular.png"));  // a model's image only
  ASSERT_EQ(fictor({root().string(), out("models").string(), "--only", "models"}).status, 0);
  EXPECT_TRUE(fs::exists(out("models") / "meshes/props/sample_v4.gltf"));
  EXPECT_TRUE(fs::exists(out("models") / "textures/props/crate_wood_bump_normal.png"));  // named by a model
  EXPECT_FALSE(fs::exists(out("models") / "textures/props/crate_wood_bump_gloss.png"));
  EXPECT_FALSE(fs::exists(out("models") / "textures/unused/nobody.png"));
  ASSERT_EQ(fictor({root().string(), out("weapons").string(), "--include", "Meshes/Weapons/**"}).status, 0);
  EXPECT_EQ(files_below(out("weapons")),
            (std::vector<std::string>{"conversion-log.txt", "conversion-record.json", "meshes/weapons/sample_v3.bin",
                                      "meshes/weapons/sample_v3.gltf", "textures/wpn/wpn_knife.png"}));
}

TEST_F(GameFolder, StaleTemporaryFilesAndTheOutputsOfVanishedSourcesGo) {
  ASSERT_EQ(fictor({root().string(), out().string()}).status, 0);
  // What a run stopped by a power cut left: a process long gone.
  const fs::path stale = out() / "textures/props/.crate_wood.png.999999999-3.tmp";
  ASSERT_TRUE(write_file(stale, std::string("half")));
  const fs::path users = out() / "textures/.notes.tmp";  // not a name of the write contract
  ASSERT_TRUE(write_file(users, std::string("mine")));
  fs::remove(root() / "meshes/weapons/sample_v3.ogf");
  // An output that was changed after it was written is someone's file now.
  fs::remove(root() / "textures/wpn/wpn_knife.dds");
  ASSERT_TRUE(write_file(out() / "textures/wpn/wpn_knife.png", std::string("edited")));
  const FictorRun run = fictor({root().string(), out().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(users));
  EXPECT_FALSE(fs::exists(out() / "meshes/weapons/sample_v3.gltf"));
  EXPECT_FALSE(fs::exists(out() / "meshes/weapons/sample_v3.bin"));
  EXPECT_TRUE(fs::exists(out() / "textures/wpn/wpn_knife.png"));
  EXPECT_NE(run.out.find("\n  removed: 1 output whose source is gone\n"), std::string::npos) << run.out;
}

TEST_F(GameFolder, ARunThatCannotStart) {
  ASSERT_TRUE(write_file(out("file"), std::string("x")));
  const struct {
    std::string gamedata, out, err;
  } cases[] = {
      {(root() / "none").string(), out().string(),
       "fictor gamedata: cannot read " + (root() / "none").string() + ": " + std::strerror(ENOENT) + "\n"},
      {out("file").string(), out().string(), "fictor gamedata: " + out("file").string() + " is not a folder\n"},
      {root().string(), (out("file") / "out").string(),
       "fictor gamedata: cannot create " + (out("file") / "out").string() + ": " + std::strerror(ENOTDIR) + "\n"},
      {root().string(), root().string(), "fictor gamedata: OUT is GAMEDATA itself: " + root().string() + "\n"},
  };
  for (const auto& c : cases) {
    const FictorRun run = fictor({c.gamedata, c.out});
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "") << c.err;
  }
#if !defined(_WIN32)
  // A GAMEDATA that its user may not list.
  const fs::path locked = out("locked");
  fs::create_directories(locked / "meshes");
  fs::permissions(scratch_.path(), fs::perms::all);
  fs::permissions(locked, fs::perms::none);
  const std::optional<FictorRun> unlisted = run_fictor_unprivileged({"gamedata", locked.string(), out("o").string()});
  if (unlisted) {
    EXPECT_EQ(unlisted->status, 2);
    EXPECT_EQ(unlisted->err, "fictor gamedata: cannot read " + locked.string() + ": " + std::strerror(EACCES) + "\n");
  }
#endif
  // OUT inside GAMEDATA is left out of the walk.
  ASSERT_EQ(fictor({root().string(), (root() / "converted").string()}).status, 0);
  const FictorRun again = fictor({root().string(), (root() / "converted").string()});
  EXPECT_EQ(again.out.rfind("fictor gamedata: 0 files converted", 0), 0u) << again.out;
}

#if !defined(_WIN32)

// The fictor program, run with its standard output and error on a new
// pseudo-terminal: everything it wrote there.
std::string run_on_terminal(const std::vector<std::string>& arguments) {
  int terminal = -1;
  struct winsize size = {};
  size.ws_col = 60;
  size.ws_row = 24;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm", 1);
    std::vector<char*> argv;
    std::string program = FICTOR_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> words = arguments;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::string written;
  char block[4096];
  for (;;) {
    const ssize_t got = read(terminal, block, sizeof block);
    if (got <= 0) break;  // EIO once the child has closed its side
    written.append(block, static_cast<std::size_t>(got));
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return written;
}

// The lines drawn on the terminal: what follows each "\r" up to the next
// "\r", line break or control sequence, where that is not empty (the
// erasing of the line, a line break as the terminal turns "\n" into
// "\r\n").
std::vector<std::string> lines_drawn(const std::string& terminal) {
  std::vector<std::string> lines;
  for (std::size_t at = terminal.find('\r'); at != std::string::npos; at = terminal.find('\r', at + 1)) {
    const std::size_t end = terminal.find_first_of("\r\n\x1B", at + 1);
    if (end != at + 1) lines.push_back(terminal.substr(at + 1, end - at - 1));
  }
  return lines;
}

TEST_F(GameFolder, AStatusLineOnATerminalAndNoneThroughAPipe) {
  const std::string terminal = run_on_terminal({"gamedata", root().string(), out("terminal").string(), "-j", "1"});
  const std::uint64_t total = source_count();
  const std::string of_total = "/" + std::to_string(total) + "] ";
  // Drawn in place, erased to the end each time. The first line is there
  // before any file is done, however soon they are; the files done only
  // grow, to all of them; a rate once a file is done; each line within
  // the terminal's 60 columns, short of the last.
  EXPECT_NE(terminal.find("\x1B[K"), std::string::npos) << terminal;
  const std::vector<std::string> lines = lines_drawn(terminal);
  ASSERT_GE(lines.size(), 2u) << terminal;
  EXPECT_EQ(lines.front().rfind("[0" + of_total + "0 failed, ? files/s, ? left: meshes/", 0), 0u) << lines.front();
  const std::regex status_line(R"(\[(\d+)/(\d+)\] 0 failed, (\?|\d+\.\d) files/s, (\?|\d+s|\d+m\d\ds|\d+h\d\dm) left: .+)");
  std::uint64_t done_before = 0;
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, status_line)) << line;
    const std::uint64_t done = std::stoull(match[1].str());
    EXPECT_EQ(std::stoull(match[2].str()), total) << line;
    EXPECT_GE(done, done_before) << line;
    EXPECT_EQ(match[3].str() == "?", done == 0) << line;
    EXPECT_LE(line.size(), 59u) << line;
    done_before = done;
  }
  EXPECT_EQ(lines.back().rfind("[" + std::to_string(total) + of_total, 0), 0u) << lines.back();
  EXPECT_NE(terminal.find("fictor gamedata: " + std::to_string(total) + " files converted"), std::string::npos);
  // Through a pipe: the summary, and not one control character.
  const CommandResult piped = run_command({FICTOR_PROGRAM, "gamedata", root().string(), out("pipe").string()});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output.find_first_of("\r\x1B"), std::string::npos) << piped.output;
  EXPECT_EQ(piped.output.rfind("fictor gamedata: ", 0), 0u);
  // --quiet on a terminal: nothing at all when nothing fails.
  EXPECT_EQ(run_on_terminal({"gamedata", root().string(), out("quiet").string(), "--quiet"}), "");
}

// The paths of the write contract's temporary files below a folder.
std::vector<std::string> temporary_files_below(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& file : files_below(folder)) {
    unsigned long pid = 0;
    if (common::is_temporary_file_name(fs::path(file).filename().string(), &pid)) found.push_back(file);
  }
  return found;
}

TEST(GamedataSignals, ASignalLeavesOnlyCompleteFilesAndTheNextRunFinishes) {
  ScratchDirectory scratch;
  const fs::path root = scratch.path() / "gamedata", out = scratch.path() / "out";
  // Enough textures of noise that the run is still busy when the first
  // files are there.
  constexpr int TEXTURES = 160;
  std::uint32_t noise = 12345;
  for (int t = 0; t < TEXTURES; ++t) {
    const fs::path path = root / "textures/noise" / ("n" + std::to_string(t) + ".dds");
    fs::create_directories(path.parent_path());
    const imagecodec::Image image = made_image(256, 256, [&](std::uint32_t, std::uint32_t) {
      noise = noise * 1664525u + 1013904223u;
      return noise | 0xFF000000u;
    });
    ASSERT_EQ(imagecodec::write_dds(image, path.string().c_str()), imagecodec::WriteError::NONE);
  }
  const auto pngs_in = [&] {
    std::vector<std::string> pngs;
    if (!fs::exists(out / "textures/noise")) return pngs;
    for (const std::string& file : files_below(out / "textures/noise"))
      if (file.size() > 4 && file.substr(file.size() - 4) == ".png" && file[0] != '.') pngs.push_back(file);
    return pngs;
  };
  for (const auto& [signal_number, status_expected] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(FICTOR_PROGRAM, FICTOR_PROGRAM, "gamedata", root.c_str(), out.c_str(), "-j", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::size_t before = pngs_in().size();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pngs_in().size() == before && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), status_expected) << "the run was over before the signal";
    EXPECT_EQ(temporary_files_below(out), std::vector<std::string>{});
    const std::vector<std::string> pngs = pngs_in();
    EXPECT_LT(pngs.size(), static_cast<std::size_t>(TEXTURES));
    for (const std::string& png : pngs) {
      imagecodec::ImageInfo info;
      imagecodec::Image image;
      EXPECT_EQ(imagecodec::read_image_file((out / "textures/noise" / png).string().c_str(), info, &image),
                imagecodec::ReadError::NONE)
          << png;
    }
  }
  // The record of what was done: the next run does the rest alone.
  const std::size_t done = pngs_in().size();
  const FictorRun rest = fictor({root.string(), out.string()});
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(rest.out.rfind("fictor gamedata: " + std::to_string(TEXTURES - done) + " files converted, " +
                               std::to_string(done) + " up to date",
                           0),
            0u)
      << rest.out;
  EXPECT_EQ(pngs_in().size(), static_cast<std::size_t>(TEXTURES));
}

#endif

}  // namespace
