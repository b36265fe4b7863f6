// vortan end to end: OGF bytes built in code, through the driver and the
// reader, into the POV-Ray writer; the scene is checked whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "povwriter/pov_writer.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/files.h"
#include "tests/support/model_tool_run.h"
#include "tests/support/open_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/texture_folder.h"

namespace povwriter {
namespace {

// The writer's factory is the single entry in the table, so a run that names only the model and
// the scene file has no other conversion to end up in.
const ogf::ConversionKind POV_CONVERSION[] = {{"", make_pov_scene_conversion}};
const ogf::ModelTool VORTAN_POV{ogf::VORTAN_TEXTS, POV_CONVERSION};

// Compared byte for byte as the start of the scene, so a change to the writer's fixed opening
// text, even in spacing, has to be made here too.
const std::string PROLOGUE =
    "// This file uses meters as units for non-parametric coordinates.\n"
    "#version 3.6;\n"
    "#include \"colors.inc\"\n#include \"functions.inc\"\n#include \"logo.inc\"\n"
    "global_settings { assumed_gamma 2.0 }\n"
    "camera {location <0,5,-10> direction y sky z up z right (4/3)*x look_at <0, 0, 0> angle 90 }\n"
    "background {color rgb < 0.30, 0.30, 0.30 >}\n"
    "light_source {<1000,3000,0> rgb <1.0, 0.8, 0.4>}\n";

// Holds what differs between the two format versions, the chunk ids. Both instances point at the
// same vertex layout, which is why one expected scene can serve both.
struct Version {
  int number;
  std::uint32_t children_id, vertices_id, indices_id;
  const ogf::VertexLayout* layout;  // of vertex type id 0x240E3300
};
const Version V4{.number = 4, .children_id = 9, .vertices_id = 3, .indices_id = 4, .layout = &ogf::VERTEX64};
const Version V3{.number = 3, .children_id = 17, .vertices_id = 7, .indices_id = 8, .layout = &ogf::VERTEX64};

// Appends to whichever chunk is open, or at the top level if none is, and returns the builder so
// that the caller can close that chunk. A null texture writes no texture chunk at all.
ChunkBuilder& mesh(ChunkBuilder& b, const Version& v, const char* texture, float x) {
  if (texture != nullptr) b.texture(texture);
  return b
      .vertices(v.vertices_id, 0x240E3300, 1, make_vertex_record(*v.layout, {x, 1, 0}, {0, 0, 1}, {0.5f, 0.25f}))
      .indices(v.indices_id, {0, 0, 0, 0});
}

// The text for the single vertex that mesh() builds. Z changes sign, so position z 0 prints as
// -0.000000 and normal z 1 as -1.000000, and v is flipped: 0.25 becomes 0.75. Four indices make
// one whole triangle, hence one face. The caller passes x already formatted with six decimals.
std::string expected_mesh(const std::string& n, const std::string& x) {
  const std::string block = "   1\n   <0,0,0>,\n";
  return "// vertices : 1\n#declare Mesh_" + n + "=\nmesh2{\n  vertex_vectors{\n   1\n   <" + x +
         ",1.000000,-0.000000>,\n}\n  normal_vectors{\n   1\n   <0.000000,0.000000,-1.000000>,\n}\n"
         "  uv_vectors{\n   1\n   <0.500000,0.750000>,\n}\n// faces : 1\n// indices : 4\n  face_indices{\n" +
         block + "  }\n  normal_indices{\n" + block + "  }\n  uv_indices{\n" + block +
         "  }\n  uv_mapping\n  texture { Material_" + n + " }\n}\nobject {\n  Mesh_" + n +
         "\n  translate <0,0,0>\n  rotate <0,clock,0>\n}\n";
}

// Expected for a mesh that names a texture whose file is not in the folder.
std::string plain_material(const std::string& n) {
  return "#declare Material_" + n +
         " = texture {\n   pigment { rgb 0.5 }\n   finish { phong 1 ambient 0.3 diffuse 0.7 specular 1.0 }\n}\n";
}

// A top-level mesh and two nested models, numbered in walk order; the
// last has no texture chunk and declares no material. Both versions give
// the same scene.
TEST(VortanConversion, MeshesOfBothVersionsAreNumberedInWalkOrder) {
  for (const Version* v : {&V4, &V3}) {
    SCOPED_TRACE(v->number);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    TextureFolder textures("D:\\_\\2013\\vortan\\textures\\", ".png");
    SKIP_WITHOUT_TEXTURE_FOLDER(textures);
    // Only water exists, so the stone mesh must fall back to the plain material while the water
    // mesh gets an image map.
    ASSERT_TRUE(textures.create("water", "PNG"));
    ChunkBuilder b;
    v->number == 4 ? b.header_v4() : b.header_v3();
    mesh(b, *v, "stone", 1);
    // The children chunk holds one chunk per nested model, numbered from 0. The top-level mesh
    // precedes it and takes 00000, so the nested ones become 00001 and 00002.
    b.begin_chunk(v->children_id).begin_chunk(0);
    mesh(b, *v, "water", 2).end_chunk().begin_chunk(1);
    mesh(b, *v, nullptr, 3).end_chunk().end_chunk();
    ASSERT_TRUE(write_file("model.ogf", b.data()));

    EXPECT_EQ(run_model_tool_captured(VORTAN_POV, {"model.ogf", "scene.pov"}).status, 0);
    // A water texture that is found is expected with transmit and filter terms and a finish of its
    // own, unlike the stone texture found in the next test.
    EXPECT_EQ(read_file("scene.pov"),
              PROLOGUE + plain_material("00000") + expected_mesh("00000", "1.000000") +
                  "#declare Material_00001 = texture {\n   pigment { image_map { png "
                  "\"D:\\_\\2013\\vortan\\textures\\water.png\" transmit all 1.0 filter all -1.0 once } }\n"
                  "   finish { phong 1 ambient 1.0 diffuse 0 specular 0 }\n}\n" +
                  expected_mesh("00001", "2.000000") + expected_mesh("00002", "3.000000"));
  }
}

// Each mesh looks for its texture by opening it; a model of many meshes
// whose texture is there leaves no more files open than there were before
// the run.
TEST(VortanConversion, ManyMeshesLeaveNoFileOpen) {
  if (!count_open_files()) GTEST_SKIP() << "no count of the open files here (/proc/self/fd)";
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  TextureFolder textures("D:\\_\\2013\\vortan\\textures\\", ".png");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  ASSERT_TRUE(textures.create("stone", "PNG"));
  constexpr std::uint32_t MESH_COUNT = 200;
  ChunkBuilder b;
  b.header_v4().begin_chunk(V4.children_id);
  // begin_chunk(n) runs before mesh() appends, so each mesh lands inside its own child chunk. With
  // no top-level mesh, child n also gets scene number n.
  for (std::uint32_t n = 0; n < MESH_COUNT; ++n) mesh(b.begin_chunk(n), V4, "stone", 1).end_chunk();
  b.end_chunk();
  ASSERT_TRUE(write_file("model.ogf", b.data()));

  // Taken after the fixture files are written, so that only the run lies between the two counts.
  const std::optional<std::size_t> open_before = count_open_files();
  EXPECT_EQ(run_model_tool_captured(VORTAN_POV, {"model.ogf", "scene.pov"}).status, 0);
  EXPECT_EQ(count_open_files(), open_before);
  std::string expected = PROLOGUE;
  for (std::uint32_t n = 0; n < MESH_COUNT; ++n) {
    // Five digits and the terminator fit: 199 becomes 00199.
    char number[8];
    std::snprintf(number, sizeof number, "%05u", static_cast<unsigned>(n));
    expected += std::string("#declare Material_") + number +
                " = texture {\n   pigment { image_map { png \"D:\\_\\2013\\vortan\\textures\\stone.png\" once } }\n"
                "   finish { phong 1 ambient 0.5 diffuse 1 specular 0 }\n}\n" +
                expected_mesh(number, "1.000000");
  }
  EXPECT_EQ(read_file("scene.pov"), expected);
}

// A run that fails after the prologue is written leaves the user's earlier
// scene byte for byte, and nothing of its own.
TEST(VortanConversion, UnknownVersionLeavesTheEarlierDestinationAsItWas) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  ChunkBuilder b;
  // The header is written by hand with 5 as its first byte, a version that is neither 3 nor 4. The
  // mesh after it is an ordinary version 4 one.
  b.begin_chunk(1).u8(5).u8(1).u16(0).end_chunk();
  mesh(b, V4, "stone", 1);
  ASSERT_TRUE(write_file("model.ogf", b.data()));
  ASSERT_TRUE(write_file("scene.pov", std::string_view("earlier\n")));
  const ToolRun run = run_model_tool_captured(VORTAN_POV, {"model.ogf", "scene.pov"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file("scene.pov"), "earlier\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before comparing. A leftover
  // temporary file would show up as an extra name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"model.ogf", "scene.pov"}));
}

}  // namespace
}  // namespace povwriter
