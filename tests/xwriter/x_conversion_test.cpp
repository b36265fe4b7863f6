// vortig end to end: OGF bytes built in code, through the driver and the
// reader, into the .x writer; the destination and the working directory
// are checked whole.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/files.h"
#include "tests/support/model_tool_run.h"
#include "tests/support/open_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/texture_folder.h"
#include "xwriter/x_writer.h"

namespace xwriter {
namespace {

const ogf::ConversionKind X_CONVERSION[] = {{"", make_x_file_conversion}};
const ogf::ModelTool VORTIG_X{ogf::VORTIG_TEXTS, X_CONVERSION};

const std::string TEXTURE_DIR = "R:\\STK\\SDK_STK1\\level_editor\\gamedata\\textures\\";
const std::string PROLOGUE =
    "xof 0303txt 0032\n// This file uses meters as units for non-parametric coordinates.\n";

struct Version {
  int number;
  std::uint32_t children_id, vertices_id, indices_id;
  const ogf::VertexLayout* layout;  // of vertex type id 1
};
const Version V4{.number = 4, .children_id = 9, .vertices_id = 3, .indices_id = 4, .layout = &ogf::VERTEX60};
const Version V3{.number = 3, .children_id = 17, .vertices_id = 7, .indices_id = 8, .layout = &ogf::VERTEX36};

ChunkBuilder& header(ChunkBuilder& b, const Version& v) { return v.number == 4 ? b.header_v4() : b.header_v3(); }

// One mesh: a texture chunk (when texture is given), two vertices of type
// 1 and the indices as given.
ChunkBuilder& mesh(ChunkBuilder& b, const Version& v, const char* texture, float x,
                   const std::vector<std::uint16_t>& indices) {
  if (texture != nullptr) b.texture(texture);
  return b
      .vertices(v.vertices_id, 1, 2,
                concat_records({make_vertex_record(*v.layout, {x, 0, 0}, {0, 0, 1}, {0, 1}),
                                make_vertex_record(*v.layout, {0, x, 0}, {0, 1, 0}, {1, 0})}))
      .indices(v.indices_id, indices);
}

std::string expected_mesh(const std::string& x, const std::string& faces, const std::string& face_lines,
                          const std::string& material_lines, const std::string& texture_block) {
  return "// vertices : 2\nMesh {\n 2;\n " + x + ";0.000000;0.000000;,\n 0.000000;" + x +
         ";0.000000;;\n " + faces + "; // faces\n" + face_lines +
         "MeshNormals {\n 2;\n 0.000000;0.000000;1.000000;,\n 0.000000;1.000000;0.000000;;\n " + faces + ";\n" +
         face_lines + "}\nMeshTextureCoords {\n 2;\n 0.000000;1.000000;,\n 1.000000;0.000000;;\n}\n" +
         "MeshMaterialList {\n 1;\n " + faces + ";\n" + material_lines +
         "Material {\n 1.0;0.8;0.4;0.0;;\n 20.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n" + texture_block + "}\n}\n}\n";
}

std::string texture_block(const std::string& path) { return "TextureFilename {\n \"" + path + "\";\n}\n"; }

std::set<std::string> directory_entries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// A top-level mesh and two nested models, the second without a texture
// chunk: it takes the material of the mesh before it. Both versions give
// the same file.
TEST(VortigConversion, MeshesOfBothVersionsBecomeConsecutiveMeshObjects) {
  for (const Version* v : {&V4, &V3}) {
    SCOPED_TRACE(v->number);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    TextureFolder textures(TEXTURE_DIR, ".dds");
    SKIP_WITHOUT_TEXTURE_FOLDER(textures);
    ASSERT_TRUE(textures.create("wood", "DDS "));
    ChunkBuilder b;
    header(b, *v);
    mesh(b, *v, "missing", 1, {0, 1, 1});
    b.begin_chunk(v->children_id).begin_chunk(0);
    mesh(b, *v, "wood", 2, {0, 1, 0, 1, 0, 1, 0}).end_chunk().begin_chunk(1);
    mesh(b, *v, nullptr, 3, {}).end_chunk().end_chunk();
    ASSERT_TRUE(write_file("model.ogf", b.data()));

    EXPECT_EQ(run_model_tool_captured(VORTIG_X, {"model.ogf", "model.x"}).status, 0);
    const std::string wood = texture_block(TEXTURE_DIR + "wood.dds");
    EXPECT_EQ(read_file("model.x"),
              PROLOGUE +
                  expected_mesh("1.000000", "1", " 3;0,1,1;;\n", " 0;\n",
                                "TextureFilename {\n \"default.dds\";\n}\n") +
                  expected_mesh("2.000000", "2", " 3;0,1,0;,\n 3;1,0,1;;\n", " 0,\n 0;\n", wood) +
                  expected_mesh("3.000000", "0", "", "", wood));
  }
}

// A run that fails after the prologue is written leaves the user's earlier
// file byte for byte, and nothing of its own.
TEST(VortigConversion, UnknownVersionLeavesTheEarlierDestinationAsItWas) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  ChunkBuilder b;
  b.begin_chunk(1).u8(2).u8(1).u16(0).end_chunk();
  mesh(b, V4, "wood", 1, {0, 1, 1});
  ASSERT_TRUE(write_file("model.ogf", b.data()));
  ASSERT_TRUE(write_file("model.x", std::string_view("earlier\n")));
  const ToolRun run = run_model_tool_captured(VORTIG_X, {"model.ogf", "model.x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file("model.x"), "earlier\n");
  EXPECT_EQ(directory_entries(), (std::set<std::string>{"model.ogf", "model.x"}));
}

// A temporary file that cannot be written (a directory of that name, which
// fails even for root) fails the run with a message that names it; the
// destination is not created.
TEST(VortigConversion, TemporaryFileThatCannotBeWrittenFailsTheRun) {
  for (const char* name : {"material.tmp", "normales.tmp", "uvcoords.tmp"}) {
    SCOPED_TRACE(name);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    TextureFolder textures(TEXTURE_DIR, ".dds");
    SKIP_WITHOUT_TEXTURE_FOLDER(textures);
    ASSERT_TRUE(textures.create("wood", "DDS "));
    std::filesystem::create_directory(name);
    ChunkBuilder b;
    b.header_v4();
    mesh(b, V4, "wood", 1, {0, 1, 1});
    ASSERT_TRUE(write_file("model.ogf", b.data()));

    const ToolRun run = run_model_tool_captured(VORTIG_X, {"model.ogf", "model.x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, std::string("X-Ray OGF v4 (type 0x01)\nh: 0x0401, t=0x00000001, v=2, ") +
                           "OGF: cannot write the temporary file " + name + ".\n");
    EXPECT_FALSE(std::filesystem::exists("model.x"));
    for (const std::string& entry : directory_entries()) EXPECT_NE(entry[0], '.') << entry;
  }
}

// Each mesh opens its texture and its three temporary files twice (written,
// then spliced into the destination); a model of many meshes leaves no
// more files open than there were before the run.
TEST(VortigConversion, ManyMeshesLeaveNoFileOpen) {
  if (!count_open_files()) GTEST_SKIP() << "no count of the open files here (/proc/self/fd)";
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  TextureFolder textures(TEXTURE_DIR, ".dds");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  ASSERT_TRUE(textures.create("wood", "DDS "));
  // Each mesh rewrites three files on disk, a few milliseconds each: a few
  // dozen meshes keep the test short.
  constexpr std::uint32_t MESH_COUNT = 64;
  ChunkBuilder b;
  b.header_v4().begin_chunk(V4.children_id);
  for (std::uint32_t n = 0; n < MESH_COUNT; ++n) mesh(b.begin_chunk(n), V4, "wood", 1, {0, 1, 1}).end_chunk();
  b.end_chunk();
  ASSERT_TRUE(write_file("model.ogf", b.data()));

  const std::optional<std::size_t> open_before = count_open_files();
  EXPECT_EQ(run_model_tool_captured(VORTIG_X, {"model.ogf", "model.x"}).status, 0);
  EXPECT_EQ(count_open_files(), open_before);
  const std::string one_mesh = expected_mesh("1.000000", "1", " 3;0,1,1;;\n", " 0;\n",
                                             texture_block(TEXTURE_DIR + "wood.dds"));
  std::string expected = PROLOGUE;
  for (std::uint32_t n = 0; n < MESH_COUNT; ++n) expected += one_mesh;
  EXPECT_EQ(read_file("model.x"), expected);
}

// The dump neither creates nor changes a file, temporary files included.
TEST(VortigConversion, DumpModeTouchesNoFile) {
  for (const Version* v : {&V4, &V3}) {
    SCOPED_TRACE(v->number);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    write_file("material.tmp", "earlier material\n");
    ChunkBuilder b;
    header(b, *v);
    mesh(b, *v, "wood", 1, {0, 1, 1});
    ASSERT_TRUE(write_file("model.ogf", b.data()));
    const ToolRun run = run_model_tool_captured(VORTIG_X, {"model.ogf"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.console.find("OGF_INDICES"), std::string::npos);
    EXPECT_EQ(directory_entries(), (std::set<std::string>{"material.tmp", "model.ogf"}));
    EXPECT_EQ(read_file("material.tmp"), "earlier material\n");
  }
}

}  // namespace
}  // namespace xwriter
