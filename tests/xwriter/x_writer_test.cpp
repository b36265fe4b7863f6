// The .x writer driven operation by operation, as the reader drives it, in
// a scratch working directory; every case checks exact bytes.

#include "xwriter/x_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/failing_streams.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/texture_folder.h"
#include "tests/support/writer_session.h"

namespace xwriter {
namespace {

const std::string TEXTURE_DIR = "R:\\STK\\SDK_STK1\\level_editor\\gamedata\\textures\\";

const std::string PROLOGUE =
    "xof 0303txt 0032\n"
    "// This file uses meters as units for non-parametric coordinates.\n";

const std::string MATERIAL_HEAD =
    "Material {\n"
    " 1.0;0.8;0.4;0.0;;\n"
    " 20.0;\n"
    " 0.0;0.0;0.0;;\n"
    " 0.0;0.0;0.0;;\n";

std::string texture_block(const std::string& path) { return "TextureFilename {\n \"" + path + "\";\n}\n"; }
const std::string DEFAULT_TEXTURE_BLOCK = texture_block("default.dds");


// Three vertices with distinct positions, normals and texture coordinates.
VertexFixture three_vertices(const ogf::VertexLayout& layout, std::uint32_t vertex_type_id) {
  return VertexFixture{.layout = &layout, .vertex_type_id = vertex_type_id, .vertex_count = 3,
                       .records =
                       concat_records({
                           make_vertex_record(layout, {1, 2, 3}, {0, 1, 0}, {0.25f, 0.75f}, {7, 8, 9}, 0xAB),
                           make_vertex_record(layout, {-1.5f, 0, 0.1f}, {0, 0, 1}, {1, 0}, {7, 8, 9}, 0xAB),
                           make_vertex_record(layout, {0, 0, 0}, {1, 0, 0}, {0.5f, 0.5f}, {7, 8, 9}, 0xAB),
                       })};
}

const std::string THREE_POSITIONS =
    " 1.000000;2.000000;3.000000;,\n"
    " -1.500000;0.000000;0.100000;,\n"
    " 0.000000;0.000000;0.000000;;\n";
const std::string THREE_NORMALS_TMP =
    "MeshNormals {\n 3;\n"
    " 0.000000;1.000000;0.000000;,\n"
    " 0.000000;0.000000;1.000000;,\n"
    " 1.000000;0.000000;0.000000;;\n";
const std::string THREE_UVCOORDS_TMP =
    "MeshTextureCoords {\n 3;\n"
    " 0.250000;0.750000;,\n"
    " 1.000000;0.000000;,\n"
    " 0.500000;0.500000;;\n";

// Everything write_indices writes for the faces (0,1,2) and (2,1,0), with
// the temporary files' contents spliced in where they belong.
std::string two_faces_tail(const std::string& normals_tmp, const std::string& uvcoords_tmp,
                           const std::string& material_tmp) {
  const std::string faces = " 3;0,1,2;,\n 3;2,1,0;;\n";
  return " 2; // faces\n" + faces + normals_tmp + " 2;\n" + faces + "}\n" + uvcoords_tmp + "}\n" +
         "MeshMaterialList {\n 1;\n 2;\n 0,\n 0;\n" + MATERIAL_HEAD + material_tmp + "}\n}\n}\n";
}

const std::vector<std::uint16_t> TWO_FACES = {0, 1, 2, 2, 1, 0};

TEST(XFileWriter, OneCompleteMeshGivesTheWholeFileAndLeavesTheTemporaryFiles) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  TextureFolder textures(TEXTURE_DIR, ".dds");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  ASSERT_TRUE(textures.create("act\\skin", "DDS "));
  WriterRun run;
  XFileWriter writer(run.dest());
  writer.write_prologue();
  writer.write_texture("act\\skin");
  VertexFixture vertices = three_vertices(ogf::VERTEX64, 2);
  writer.write_vertices(vertices.block());
  writer.write_indices(TWO_FACES);
  EXPECT_EQ(writer.temp_file(), nullptr);

  const std::string material_tmp = texture_block(TEXTURE_DIR + "act\\skin.dds");
  EXPECT_EQ(run.finish(), PROLOGUE + "// vertices : 3\nMesh {\n 3;\n" + THREE_POSITIONS +
                              two_faces_tail(THREE_NORMALS_TMP, THREE_UVCOORDS_TMP, material_tmp));
  EXPECT_EQ(read_file("material.tmp"), material_tmp);
  EXPECT_EQ(read_file("normales.tmp"), THREE_NORMALS_TMP);
  EXPECT_EQ(read_file("uvcoords.tmp"), THREE_UVCOORDS_TMP);
}

// Each layout of both versions yields the same text from its own offsets;
// the bytes that are not interpreted hold 0xAB, so a wrong offset shows.
TEST(XFileWriter, EveryVertexLayoutWritesPositionNormalAndUvUnchanged) {
  for (const LayoutCase& c : EVERY_LAYOUT_CASE) {
    SCOPED_TRACE(c.layout->name);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    WriterRun run;
    XFileWriter writer(run.dest());
    VertexFixture vertices = three_vertices(*c.layout, c.vertex_type_id);
    writer.write_vertices(vertices.block());
    EXPECT_EQ(run.finish(), "// vertices : 3\nMesh {\n 3;\n" + THREE_POSITIONS);
    EXPECT_EQ(read_file("normales.tmp"), THREE_NORMALS_TMP);
    EXPECT_EQ(read_file("uvcoords.tmp"), THREE_UVCOORDS_TMP);
  }
}

TEST(XFileWriter, FloatsAreWidenedAndPrintedAsPercentF) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  WriterRun run;
  XFileWriter writer(run.dest());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  VertexFixture vertices{.layout = &ogf::VERTEX32,
                         .vertex_type_id = 0x112,
                         .vertex_count = 1,
                         .records =
                         make_vertex_record(ogf::VERTEX32, {0.3f, -0.0f, 123456.789f}, {nan, -inf, 1e-7f},
                                            {16777217.0f, -2.5e-6f})};
  writer.write_vertices(vertices.block());
  EXPECT_EQ(run.finish(), "// vertices : 1\nMesh {\n 1;\n 0.300000;-0.000000;123456.789062;;\n");
  EXPECT_EQ(read_file("normales.tmp"), "MeshNormals {\n 1;\n nan;-inf;0.000000;;\n");
  EXPECT_EQ(read_file("uvcoords.tmp"), "MeshTextureCoords {\n 1;\n 16777216.000000;-0.000002;;\n");
}

TEST(XFileWriter, VertexCountZeroWritesHeadsOnly) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  WriterRun run;
  XFileWriter writer(run.dest());
  const VertexFixture no_vertices{.layout = &ogf::VERTEX64, .vertex_type_id = 2, .vertex_count = 0};
  writer.write_vertices(no_vertices.block());
  writer.write_indices({});
  EXPECT_EQ(run.finish(), "// vertices : 0\nMesh {\n 0;\n 0; // faces\nMeshNormals {\n 0;\n 0;\n}\n"
                          "MeshTextureCoords {\n 0;\n}\nMeshMaterialList {\n 1;\n 0;\n" +
                              MATERIAL_HEAD + "}\n}\n}\n");
}

// Only whole triangles are written; the last whole one carries the ';'.
TEST(XFileWriter, FaceCountIsTheIndexCountDividedByThreeRoundedDown) {
  struct Case {
    std::vector<std::uint16_t> indices;
    std::string face_list;
    std::string material_indices;
  };
  const Case cases[] = {
      {{}, "", ""},
      {{4, 5}, "", ""},
      {{4, 5, 6}, " 3;4,5,6;;\n", " 0;\n"},
      {{4, 5, 6, 7}, " 3;4,5,6;;\n", " 0;\n"},
      {{0, 1, 2, 65535, 300, 7, 9, 9}, " 3;0,1,2;,\n 3;65535,300,7;;\n", " 0,\n 0;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indices.size());
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    write_file("normales.tmp", "N\n");
    write_file("uvcoords.tmp", "U\n");
    write_file("material.tmp", "M\n");
    WriterRun run;
    XFileWriter writer(run.dest());
    writer.write_indices(c.indices);
    const std::string faces = std::to_string(c.indices.size() / 3);
    EXPECT_EQ(run.finish(), " " + faces + "; // faces\n" + c.face_list + "N\n " + faces + ";\n" + c.face_list +
                                "}\nU\n}\nMeshMaterialList {\n 1;\n " + faces + ";\n" + c.material_indices +
                                MATERIAL_HEAD + "M\n}\n}\n}\n");
  }
}

TEST(XFileWriter, UnknownVertexTypeWritesTwoLinesAndKeepsTheTemporaryFiles) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  write_file("normales.tmp", "old normals\n");
  write_file("uvcoords.tmp", "old uv\n");
  WriterRun run;
  XFileWriter writer(run.dest());
  writer.write_vertices(VertexFixture{.layout = nullptr, .vertex_type_id = 5, .vertex_count = 4}.block());
  EXPECT_EQ(run.finish(), "// vertices : 4\nMesh {\n 4;\n");
  EXPECT_EQ(read_file("normales.tmp"), "old normals\n");
  EXPECT_EQ(read_file("uvcoords.tmp"), "old uv\n");
}

// Counts are printed as "%d" prints them, even one beyond INT_MAX that an
// unknown vertex type lets through unchecked.
TEST(XFileWriter, VertexCountIsPrintedAsSignedDecimal) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  WriterRun run;
  XFileWriter writer(run.dest());
  const VertexFixture unknown{.layout = nullptr, .vertex_type_id = 0x99, .vertex_count = 0xFFFFFFFFu};
  writer.write_vertices(unknown.block());
  EXPECT_EQ(run.finish(), "// vertices : -1\nMesh {\n -1;\n");
}

TEST(XFileWriter, TextureBlockNamesThePathOnlyWhenTheTextureExists) {
  struct Case {
    std::string name;
    bool exists;
    std::string material_tmp;
  };
  // The fixed part of the path is 51 characters; this name makes the path
  // 300 characters long, beyond any 256-byte buffer. (Its '/' keeps each
  // file name component within what the file system allows.)
  const std::string long_name = std::string(200, 'q') + "/" + std::string(48, 'r');
  const Case cases[] = {
      {.name = "act\\skin", .exists = true, .material_tmp = texture_block(TEXTURE_DIR + "act\\skin.dds")},
      {.name = "act\\skin", .exists = false, .material_tmp = DEFAULT_TEXTURE_BLOCK},
      {.name = "wood", .exists = true, .material_tmp = texture_block(TEXTURE_DIR + "wood.dds")},
      {.name = "", .exists = false, .material_tmp = DEFAULT_TEXTURE_BLOCK},
      {.name = long_name, .exists = true, .material_tmp = texture_block(TEXTURE_DIR + long_name + ".dds")},
      {.name = long_name, .exists = false, .material_tmp = DEFAULT_TEXTURE_BLOCK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.exists ? " (exists)" : " (missing)"));
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    TextureFolder textures(TEXTURE_DIR, ".dds");
    SKIP_WITHOUT_TEXTURE_FOLDER(textures);
    if (c.exists) {
      ASSERT_TRUE(textures.create(c.name, "DDS "));
    }
    WriterRun run;
    XFileWriter writer(run.dest());
    writer.write_texture(c.name);
    EXPECT_EQ(writer.temp_file(), nullptr);
    EXPECT_EQ(run.finish(), "");  // the texture goes to material.tmp only
    EXPECT_EQ(read_file("material.tmp"), c.material_tmp);
  }
  EXPECT_EQ((TEXTURE_DIR + long_name + ".dds").size(), 300u);
}

// Two nested models: two complete Mesh objects; the second mesh has no
// texture chunk and takes the first one's TextureFilename block.
TEST(XFileWriter, SeveralMeshesFollowOneAnotherAndCarryTheMaterialOver) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  TextureFolder textures(TEXTURE_DIR, ".dds");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  ASSERT_TRUE(textures.create("wood", "DDS "));
  WriterRun run;
  XFileWriter writer(run.dest());
  writer.write_prologue();
  writer.write_texture("wood");
  VertexFixture first = three_vertices(ogf::VERTEX76, 4);
  writer.write_vertices(first.block());
  writer.write_indices(TWO_FACES);
  VertexFixture second{.layout = &ogf::VERTEX60,
                       .vertex_type_id = 1,
                       .vertex_count = 1,
                       .records = make_vertex_record(ogf::VERTEX60, {9, 8, 7}, {0, 0, -1}, {0.5f, 0.25f})};
  writer.write_vertices(second.block());
  writer.write_indices(std::vector<std::uint16_t>{0, 0, 0});

  const std::string material_tmp = texture_block(TEXTURE_DIR + "wood.dds");
  EXPECT_EQ(run.finish(),
            PROLOGUE + "// vertices : 3\nMesh {\n 3;\n" + THREE_POSITIONS +
                two_faces_tail(THREE_NORMALS_TMP, THREE_UVCOORDS_TMP, material_tmp) +
                "// vertices : 1\nMesh {\n 1;\n 9.000000;8.000000;7.000000;;\n 1; // faces\n 3;0,0,0;;\n"
                "MeshNormals {\n 1;\n 0.000000;0.000000;-1.000000;;\n 1;\n 3;0,0,0;;\n}\n"
                "MeshTextureCoords {\n 1;\n 0.500000;0.250000;;\n}\n"
                "MeshMaterialList {\n 1;\n 1;\n 0;\n" +
                MATERIAL_HEAD + material_tmp + "}\n}\n}\n");
}

// What an earlier run left in the working directory is spliced in when
// this run has not rewritten it; with no material.tmp at all the Material
// ends without a TextureFilename.
TEST(XFileWriter, TemporaryFilesCarryOverFromAnEarlierRun) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  TextureFolder textures(TEXTURE_DIR, ".dds");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  ASSERT_TRUE(textures.create("earlier", "DDS "));
  {
    WriterRun earlier;
    XFileWriter writer(earlier.dest());
    writer.write_texture("earlier");
    VertexFixture vertices = three_vertices(ogf::VERTEX64, 2);
    writer.write_vertices(vertices.block());
  }
  WriterRun run;
  XFileWriter writer(run.dest());
  writer.write_indices(TWO_FACES);
  EXPECT_EQ(run.finish(), two_faces_tail(THREE_NORMALS_TMP, THREE_UVCOORDS_TMP,
                                         texture_block(TEXTURE_DIR + "earlier.dds")));

  ScratchDirectory empty_dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  WriterRun fresh;
  XFileWriter fresh_writer(fresh.dest());
  fresh_writer.write_indices(TWO_FACES);
  EXPECT_EQ(fresh.finish(), two_faces_tail("", "", ""));
  EXPECT_FALSE(std::filesystem::exists("material.tmp"));
}

// The splice moves whole blocks; it must still hand over every byte of a
// file larger than one block, with lines longer than 255 characters and
// bytes a line-based copy would stumble on.
TEST(XFileWriter, SpliceCopiesLargeTemporaryFilesByteForByte) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  std::string normals;
  for (int line = 0; normals.size() < (3u << 18); ++line)
    normals += std::string(static_cast<std::size_t>(line % 700), static_cast<char>('a' + line % 26)) + "\n";
  normals += std::string("no line feed at the end\0 after a zero", 37);
  write_file("normales.tmp", normals);
  write_file("uvcoords.tmp", "");
  write_file("material.tmp", "M\n");
  WriterRun run;
  XFileWriter writer(run.dest());
  writer.write_indices({});
  EXPECT_EQ(run.finish(), " 0; // faces\n" + normals + " 0;\n}\n}\nMeshMaterialList {\n 1;\n 0;\n" +
                              MATERIAL_HEAD + "M\n}\n}\n}\n");
}

// A temporary file that this run cannot create (a directory of that name)
// or cannot write in full (the full device) costs its own part of the mesh:
// it is never spliced, not even with what an earlier run left under its
// name, and the failure is recorded for the driver. The other parts are
// written as usual.
TEST(XFileWriter, TemporaryFileThatCannotBeWrittenIsRecordedAndNotSpliced) {
  const bool full_device = full_device_present();
  for (const char* name : {"material.tmp", "normales.tmp", "uvcoords.tmp"}) {
    for (bool directory : {true, false}) {
      SCOPED_TRACE(std::string(name) + (directory ? " as a directory" : " on the full device"));
      if (!directory && !full_device) continue;
      ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
      if (directory)
        std::filesystem::create_directory(name);
      else
        std::filesystem::create_symlink(FULL_DEVICE, name);
      WriterRun run;
      XFileWriter writer(run.dest());
      writer.write_texture("wood");
      VertexFixture vertices = three_vertices(ogf::VERTEX64, 2);
      writer.write_vertices(vertices.block());
      if (!directory) {
        // What an earlier run left there must not stand in for this run's part.
        std::filesystem::remove(name);
        write_file(name, "stale\n");
      }
      writer.write_indices(TWO_FACES);
      EXPECT_EQ(writer.temp_file(), nullptr);
      ASSERT_NE(writer.failed_file(), nullptr);
      EXPECT_EQ(std::string(writer.failed_file()), name);
      const std::string part = std::string(name);
      EXPECT_EQ(run.finish(),
                "// vertices : 3\nMesh {\n 3;\n" + THREE_POSITIONS +
                    two_faces_tail(part == "normales.tmp" ? "" : THREE_NORMALS_TMP,
                                   part == "uvcoords.tmp" ? "" : THREE_UVCOORDS_TMP,
                                   part == "material.tmp" ? "" : DEFAULT_TEXTURE_BLOCK));
    }
  }
}

// A file that failed is spliced again once this run has written it anew;
// the failure stays recorded.
TEST(XFileWriter, TemporaryFileWrittenAgainAfterAFailureIsSplicedAgain) {
  if (!full_device_present()) GTEST_SKIP() << FULL_DEVICE << " is absent";
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  std::filesystem::create_symlink(FULL_DEVICE, "normales.tmp");
  WriterRun run;
  XFileWriter writer(run.dest());
  VertexFixture vertices = three_vertices(ogf::VERTEX64, 2);
  writer.write_vertices(vertices.block());
  std::filesystem::remove("normales.tmp");
  writer.write_vertices(vertices.block());
  writer.write_indices(TWO_FACES);
  ASSERT_NE(writer.failed_file(), nullptr);
  EXPECT_EQ(std::string(writer.failed_file()), "normales.tmp");
  const std::string mesh_head = "// vertices : 3\nMesh {\n 3;\n" + THREE_POSITIONS;
  EXPECT_EQ(run.finish(), mesh_head + mesh_head + two_faces_tail(THREE_NORMALS_TMP, THREE_UVCOORDS_TMP, ""));
}

// Reading back is checked only for the files this run wrote: one left by an
// earlier run that cannot be read is the carry-over it always was.
TEST(XFileWriter, TemporaryFileThatCannotBeReadBackIsRecorded) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  std::filesystem::create_directory("material.tmp");  // never written by this run
  WriterRun run;
  XFileWriter writer(run.dest());
  VertexFixture vertices = three_vertices(ogf::VERTEX64, 2);
  writer.write_vertices(vertices.block());
  // Between the write and the splice, the written file turns into a
  // directory, which opens but cannot be read.
  std::filesystem::remove("uvcoords.tmp");
  std::filesystem::create_directory("uvcoords.tmp");
  writer.write_indices(TWO_FACES);
  ASSERT_NE(writer.failed_file(), nullptr);
  EXPECT_EQ(std::string(writer.failed_file()), "uvcoords.tmp");
  EXPECT_EQ(run.finish(), "// vertices : 3\nMesh {\n 3;\n" + THREE_POSITIONS +
                              two_faces_tail(THREE_NORMALS_TMP, "", ""));
}

}  // namespace
}  // namespace xwriter
