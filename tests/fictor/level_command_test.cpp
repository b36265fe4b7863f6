// fictor level run in-process on level folders built in code
// (tests/support/level_builder.h): its texts and statuses, the files it
// writes, and the levels with errors, which leave nothing unless
// --keep-going writes the rest.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fictor/commands.h"
#include "fictor/fictor_texts.h"
#include "tests/support/fictor_run.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/scratch_directory.h"

namespace {

using level::GeometryContainer;
using level_fixture::LevelBuilder;

// Runs the level command inside the test process and checks its exit status, its exact output
// texts and the files left on disk. Each test that converts a level starts from the same one-wall
// level, changes it if needed, writes it into a scratch folder and passes that folder to the
// command. The expected counts and error lines follow from that wall level, so a change to it
// alters what several tests must expect.
FictorRun run(std::vector<std::string> arguments) { return run_fictor_in_process(std::move(arguments)); }

// A level of one wall in sector 0, its vertex buffer 0 and index buffer 0.
LevelBuilder wall_level() {
  LevelBuilder b;
  const auto shader = b.shader("def_shaders\\def_vertex/ston\\ston_beton04");
  // A unit square: the first vertex keeps its default position and the other three are set. The
  // indices 0, 1, 2 and 0, 2, 3 split it into two triangles that share the edge from vertex 0 to
  // vertex 2.
  std::vector<level_fixture::PlainVertex> quad(4);
  quad[1].position = {0, 1, 0};
  quad[2].position = {1, 1, 0};
  quad[3].position = {1, 0, 0};
  b.vertex_buffer(level_fixture::VertexKind::VERTEX_LIT, quad);
  b.index_buffer({0, 1, 2, 0, 2, 3});
  // The container names vertex buffer 0 with 4 vertices and index buffer 0 with 6 indices,
  // matching the two buffers added above. Counts or buffer numbers that disagree with them would
  // make the level one with errors.
  b.visual({.type = level::MT_NORMAL, .shader = shader, .geometry = GeometryContainer{0, 0, 4, 0, 0, 6}});
  b.sector(0);
  // Type 3 is directional, which makes this light the sun. Without it the command prints a
  // warning, and the tests that compare the whole error text would fail.
  b.light(3, {1, 1, 1, 1}, {}, {0, -1, 0}, 0);
  return b;
}

// ASSERT_TRUE needs a function that returns void and leaves only this one, so after a failed write
// the calling test still goes on to its own checks.
void write_level(const std::filesystem::path& folder, const LevelBuilder& b, const char* geom_name = "level.geom") {
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(write_file(folder / "level", b.level_file()));
  ASSERT_TRUE(write_file(folder / geom_name, b.geom_file()));
  ASSERT_TRUE(write_file(folder / "level.geomx", b.geomx_file()));
}

TEST(FictorLevel, HelpAndUsageErrors) {
  EXPECT_EQ(run({"level", "--help"}).out, fictor::text::LEVEL_USAGE);
  EXPECT_NE(run({"--help"}).out.find("  level            convert a compiled level into a glTF scene\n"), std::string::npos);
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"level", "l01"}, "fictor level: missing argument: OUT\nRun 'fictor level --help' for its usage.\n"},
      {{"level", "l01", "out.obj"},
       "fictor level: OUT must end in .glb or .gltf: out.obj\nRun 'fictor level --help' for its usage.\n"},
      {{"level", "l01", "out.glb", "--lod"}, "fictor level: unknown option: --lod\nRun 'fictor level --help' for its usage.\n"},
      {{"level", "l01", "out.glb", "--cform=yes"},
       "fictor level: this option takes no value: --cform\nRun 'fictor level --help' for its usage.\n"},
  };
  // No l01 folder is made here: each case must be refused for its arguments alone, with the usage
  // status.
  for (const auto& c : cases) {
    const FictorRun r = run(c.arguments);
    EXPECT_EQ(r.status, fictor::EXIT_USAGE);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(FictorLevel, WritesTheSceneOfALevelFolder) {
  ScratchDirectory scratch;
  // A file name in another case is found, as on Windows.
  write_level(scratch.path() / "l01", wall_level(), "LEVEL.Geom");
  const std::string glb = (scratch.path() / "l01.glb").string();
  const FictorRun r = run({"level", (scratch.path() / "l01").string(), glb});
  EXPECT_EQ(r.status, fictor::EXIT_DONE) << r.err;
  EXPECT_EQ(r.err, "");
  // sector_0, visual_0, lights, sun.
  EXPECT_EQ(r.out, "wrote " + glb + " (4 nodes, 1 mesh, 1 material)\n");
  EXPECT_TRUE(std::filesystem::exists(glb));

  // For a .gltf destination the binary data goes into a second file beside it, named after the
  // same stem: l01.gltf gives l01.bin.
  const std::string gltf = (scratch.path() / "l01.gltf").string();
  EXPECT_EQ(run({"level", (scratch.path() / "l01").string(), gltf}).status, fictor::EXIT_DONE);
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "l01.bin"));
}

TEST(FictorLevel, ALevelWithErrorsLeavesNothingWithoutKeepGoing) {
  ScratchDirectory scratch;
  LevelBuilder b = wall_level();
  // The wall is visual 0, so this is visual 1. It asks for vertex buffer 4 while the level has
  // only buffer 0; the rest repeats the wall's values, so exactly one error is expected.
  b.visual({.type = level::MT_NORMAL, .shader = 1, .geometry = GeometryContainer{4, 0, 4, 0, 0, 6}});
  const std::filesystem::path folder = scratch.path() / "l02";
  write_level(folder, b);
  const std::string glb = (scratch.path() / "l02.glb").string();
  const std::string error_line =
      "fictor: " + (folder / "level").string() + ": visual 1: it names vertex buffer 4 of level.geom, which has 1\n";

  const FictorRun refused = run({"level", folder.string(), glb});
  EXPECT_EQ(refused.status, fictor::EXIT_NOT_WRITTEN);
  EXPECT_EQ(refused.err, error_line + std::string(fictor::text::LEVEL_NOT_WRITTEN));
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(std::filesystem::exists(glb));
  // The iterator doesn't descend, so the one entry is the l02 folder itself. A partial or
  // temporary file left beside it would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), std::filesystem::directory_iterator()), 1);

  const FictorRun kept = run({"level", folder.string(), glb, "--keep-going"});
  // The status stays the failing one although a scene is written, so a caller can't take an
  // incomplete scene for a full success.
  EXPECT_EQ(kept.status, fictor::EXIT_NOT_WRITTEN);
  EXPECT_EQ(kept.err, error_line + std::string(fictor::text::LEVEL_WRITTEN_WITH_ERRORS));
  // These are the counts of the plain wall level: the bad visual adds no node, mesh or material.
  EXPECT_EQ(kept.out, "wrote " + glb + " (4 nodes, 1 mesh, 1 material)\n");
  EXPECT_TRUE(std::filesystem::exists(glb));
}

TEST(FictorLevel, SaysWhatIsMissing) {
  ScratchDirectory scratch;
  const std::filesystem::path folder = scratch.path() / "l03";
  LevelBuilder b = wall_level();
  // Giving no content removes the chunk of lights, and the sun with it.
  b.replace_level_chunk(level::FSL_LIGHT_DYNAMIC, std::nullopt);
  write_level(folder, b);
  const std::string glb = (scratch.path() / "l03.glb").string();
  // No sun: a warning. No level.details: a note. Both written.
  const FictorRun warned = run({"level", folder.string(), glb, "--details"});
  EXPECT_EQ(warned.status, fictor::EXIT_DONE);
  EXPECT_EQ(warned.err, "fictor: warning: " + (folder / "level").string() +
                            ": no light is the sun (a directional light, type 3)\n"
                            "fictor: note: " + folder.string() + " has no level.details; the scene has no details\n");
  // --cform without level.cform: the engine needs it.
  const FictorRun no_cform = run({"level", folder.string(), glb, "--cform"});
  EXPECT_EQ(no_cform.status, fictor::EXIT_NOT_WRITTEN);
  // Only part of the text is searched for, since this level also lacks a sun and other lines may
  // surround the error.
  EXPECT_NE(no_cform.err.find("fictor: " + (folder / "level.cform").string() + ": the file is missing\n"),
            std::string::npos) << no_cform.err;
  // Not a folder.
  const FictorRun not_folder = run({"level", (scratch.path() / "nowhere").string(), glb});
  EXPECT_EQ(not_folder.status, fictor::EXIT_NOT_WRITTEN);
  EXPECT_EQ(not_folder.err, "fictor: " + (scratch.path() / "nowhere").string() + " is not a folder\n");
  // A destination that cannot be written is refused before the level is read.
  std::filesystem::create_directories(scratch.path() / "taken.glb");
  // The whole error text is compared below, so the warning about the missing sun would show up if
  // the level had been read first.
  const FictorRun refused = run({"level", folder.string(), (scratch.path() / "taken.glb").string()});
  EXPECT_EQ(refused.status, fictor::EXIT_NOT_WRITTEN);
  EXPECT_EQ(refused.err,
            "fictor: cannot create " + (scratch.path() / "taken.glb").string() + ": it is a folder; no file was written\n");
}

}  // namespace
