// The POV-Ray writer driven operation by operation, as the reader drives
// it, in a scratch working directory; every case checks exact bytes.

#include "povwriter/pov_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/texture_folder.h"
#include "tests/support/writer_session.h"

namespace povwriter {
namespace {

// Calls the scene writer's operations directly, without a model file or reader, and compares the
// bytes it produced. Each test makes a scratch working directory, a run that supplies the
// destination, and a writer on it; finish() then hands back the text. The expected scene is joined
// from pieces, since a mesh is spread over three operations: the texture declares the material,
// the vertices open the mesh2 block, and the indices close it, place the object and advance the
// mesh number. That number, less one, is what ties the three pieces together by name.
const std::string TEXTURE_DIR = "D:\\_\\2013\\vortan\\textures\\";

// The raw string starts right after the parenthesis and ends with a line break, so the first
// material or mesh text can be joined to it directly.
const std::string PROLOGUE = R"(// This file uses meters as units for non-parametric coordinates.
#version 3.6;
#include "colors.inc"
#include "functions.inc"
#include "logo.inc"
global_settings { assumed_gamma 2.0 }
camera {location <0,5,-10> direction y sky z up z right (4/3)*x look_at <0, 0, 0> angle 90 }
background {color rgb < 0.30, 0.30, 0.30 >}
light_source {<1000,3000,0> rgb <1.0, 0.8, 0.4>}
)";


std::string plain_material(const std::string& number) {
  return "#declare Material_" + number +
         " = texture {\n"
         "   pigment { rgb 0.5 }\n"
         "   finish { phong 1 ambient 0.3 diffuse 0.7 specular 1.0 }\n"
         "}\n";
}
// The image path is the folder, the name as given and ".png"; backslashes stand single in the
// scene, doubled only in this source.
std::string textured_material(const std::string& number, const std::string& name) {
  return "#declare Material_" + number +
         " = texture {\n"
         "   pigment { image_map { png \"D:\\_\\2013\\vortan\\textures\\" + name + ".png\" once } }\n"
         "   finish { phong 1 ambient 0.5 diffuse 1 specular 0 }\n"
         "}\n";
}
// Differs from the textured material in the transmit and filter settings and in the finish, so a
// wrong choice between the two kinds shows in two lines.
std::string see_through_material(const std::string& number, const std::string& name) {
  return "#declare Material_" + number +
         " = texture {\n"
         "   pigment { image_map { png \"D:\\_\\2013\\vortan\\textures\\" + name +
         ".png\" transmit all 1.0 filter all -1.0 once } }\n"
         "   finish { phong 1 ambient 1.0 diffuse 0 specular 0 }\n"
         "}\n";
}

// The same three vertices in whatever layout is asked for. The values cover a negative coordinate,
// zeros whose sign flips in z, and a v that tells double from float arithmetic. The fixture keeps
// only a pointer to the layout, so the layout must outlive it.
VertexFixture three_vertices(const ogf::VertexLayout& layout, std::uint32_t vertex_type_id) {
  return VertexFixture{.layout = &layout, .vertex_type_id = vertex_type_id, .vertex_count = 3,
                       .records =
                       concat_records({
                           make_vertex_record(layout, {1, 2, 3}, {0, 1, 0}, {0.25f, 0.75f}, {7, 8, 9}, 0xAB),
                           make_vertex_record(layout, {-1.5f, 0, 0.1f}, {0, 0, 1}, {1, 0}, {7, 8, 9}, 0xAB),
                           make_vertex_record(layout, {0, 0, 0}, {1, 0, 0}, {0.5f, 0.1234565f}, {7, 8, 9}, 0xAB),
                       })};
}

// z changes sign (0 becomes -0), v becomes 1 - v in double: 0.1234565f
// gives 0.876543 where a float subtraction would give 0.876544.
std::string three_vertices_text(const std::string& number) {
  // The v column shows the flip: 0.75 gives 0.25 and 0 gives 1. The bone numbers 7, 8 and 9 of the
  // records appear nowhere. The text stops with mesh2 still open, because its closing brace
  // belongs to the index part, two_faces_text.
  return "// vertices : 3\n#declare Mesh_" + number + R"(=
mesh2{
  vertex_vectors{
   3
   <1.000000,2.000000,-3.000000>,
   <-1.500000,0.000000,-0.100000>,
   <0.000000,0.000000,-0.000000>,
}
  normal_vectors{
   3
   <0.000000,1.000000,-0.000000>,
   <0.000000,0.000000,-1.000000>,
   <1.000000,0.000000,-0.000000>,
}
  uv_vectors{
   3
   <0.250000,0.250000>,
   <1.000000,1.000000>,
   <0.500000,0.876543>,
}
)";
}

// The second triangle is the first one reversed, so a writer that turned the corner order around,
// for example to match the negated z, would be noticed.
const std::vector<std::uint16_t> TWO_FACES = {0, 1, 2, 2, 1, 0};

// One set of triples serves all three index blocks, as position, normal and texture coordinates
// are stored per vertex under the same index. The text then closes mesh2 and places the mesh as an
// object.
std::string two_faces_text(const std::string& number) {
  return R"(// faces : 2
// indices : 6
  face_indices{
   2
   <0,1,2>,
   <2,1,0>,
  }
  normal_indices{
   2
   <0,1,2>,
   <2,1,0>,
  }
  uv_indices{
   2
   <0,1,2>,
   <2,1,0>,
  }
  uv_mapping
  texture { Material_)" +
         number + " }\n}\nobject {\n  Mesh_" + number + "\n  translate <0,0,0>\n  rotate <0,clock,0>\n}\n";
}

TEST(PovSceneWriter, OneCompleteMeshGivesTheWholeScene) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  TextureFolder textures(TEXTURE_DIR, ".png");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  // Must come before write_texture, which looks for the file at that moment to choose the
  // material.
  ASSERT_TRUE(textures.create("wood", "PNG"));
  WriterRun run;
  PovSceneWriter writer(run.dest());
  writer.write_prologue();
  writer.write_texture("wood");
  VertexFixture vertices = three_vertices(ogf::VERTEX64, 0x240E3300);
  writer.write_vertices(vertices.block());
  writer.write_indices(TWO_FACES);
  EXPECT_EQ(run.finish(), PROLOGUE + textured_material("00000", "wood") + three_vertices_text("00000") +
                              two_faces_text("00000"));
  // The counter starts at 1 and the names use one less: this mesh was 00000, and writing its
  // indices moved the counter to 2.
  EXPECT_EQ(writer.mesh_number(), 2);
  EXPECT_FALSE(std::filesystem::exists("normales.tmp"));  // no temporary files
}

// The layouts differ in size, field offsets and bone data, but the scene takes only position,
// normal and texture coordinates, so the expected text is one and the same. Without a call to
// write_prologue no prologue appears.
TEST(PovSceneWriter, EveryVertexLayoutWritesTheSameVectors) {
  for (const LayoutCase& c : EVERY_LAYOUT_CASE) {
    SCOPED_TRACE(c.layout->name);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    WriterRun run;
    PovSceneWriter writer(run.dest());
    VertexFixture vertices = three_vertices(*c.layout, c.vertex_type_id);
    writer.write_vertices(vertices.block());
    EXPECT_EQ(run.finish(), three_vertices_text("00000"));
  }
}

// Existence is decided first and the name second: a missing file gives the plain material, and
// only for one that is there do the keywords choose between textured and see-through.
TEST(PovSceneWriter, MaterialKindFollowsTheTextureFileAndTheKeywords) {
  enum Kind { PLAIN, TEXTURED, SEE_THROUGH };
  struct Case {
    std::string name;
    bool exists;
    Kind kind;
  };
  // The keyword may stand behind a folder, as in fx\glass_01, or at the start of a longer word, as
  // in waterfall. The name windo, one letter short of what house_windows contains, shows that part
  // of a keyword is not enough.
  const Case cases[] = {
      {"wood", true, TEXTURED},
      {"wood", false, PLAIN},
      {"fx\\glass_01", true, SEE_THROUGH},
      {"lights_pole", true, SEE_THROUGH},
      {"transp", true, SEE_THROUGH},
      {"waterfall", true, SEE_THROUGH},
      {"wallmarks\\blood", true, SEE_THROUGH},
      {"house_windows", true, SEE_THROUGH},
      {"weapons_ak", true, SEE_THROUGH},
      {"glow", true, SEE_THROUGH},
      {"Glass", true, TEXTURED},  // keywords are case-sensitive
      {"GLOW", true, TEXTURED},
      {"windo", true, TEXTURED},
      {"glass", false, PLAIN},  // a missing texture is plain whatever its name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.exists ? " (exists)" : " (missing)"));
    // Directory and texture folder are made anew for each case; the second case needs the wood.png
    // of the first to be gone.
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    TextureFolder textures(TEXTURE_DIR, ".png");
    SKIP_WITHOUT_TEXTURE_FOLDER(textures);
    if (c.exists) {
      ASSERT_TRUE(textures.create(c.name, "PNG"));
    }
    WriterRun run;
    PovSceneWriter writer(run.dest());
    writer.write_texture(c.name);
    // The plain text does not mention the texture name, so only the other two kinds take it.
    const std::string expected = c.kind == PLAIN      ? plain_material("00000")
                                 : c.kind == TEXTURED ? textured_material("00000", c.name)
                                                      : see_through_material("00000", c.name);
    EXPECT_EQ(run.finish(), expected);
  }
}

// The path is composed whole, however long the name (300 characters here;
// the '/' keeps each file name component within the file system's limit).
TEST(PovSceneWriter, LongTextureNameIsTestedAndWrittenWhole) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  // The folder has 26 characters, the name 200 + 1 + 69 = 270 and the extension 4, which makes
  // 300. Neither letter run contains a keyword, so the textured material is expected.
  const std::string name = std::string(200, 'q') + "/" + std::string(69, 'r');
  ASSERT_EQ((TEXTURE_DIR + name + ".png").size(), 300u);
  TextureFolder textures(TEXTURE_DIR, ".png");
  SKIP_WITHOUT_TEXTURE_FOLDER(textures);
  ASSERT_TRUE(textures.create(name, "PNG"));
  WriterRun run;
  PovSceneWriter writer(run.dest());
  writer.write_texture(name);
  EXPECT_EQ(run.finish(), textured_material("00000", name));
}

// Material, mesh and object of one mesh share a number; the counter moves
// only when a mesh's indices are written.
TEST(PovSceneWriter, MeshesAreNumberedFromZeroInWalkOrder) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  WriterRun run;
  PovSceneWriter writer(run.dest());
  VertexFixture vertices = three_vertices(ogf::VERTEX60, 1);
  // No image is created for a or b, so both get the plain material.
  writer.write_texture("a");
  writer.write_vertices(vertices.block());
  writer.write_indices(TWO_FACES);
  // Second mesh without a texture chunk: it names Material_00001 undeclared.
  writer.write_vertices(vertices.block());
  writer.write_indices(TWO_FACES);
  // A vertex chunk without indices leaves its mesh2 open; the next mesh
  // declares the same number again.
  const VertexFixture no_vertices{.layout = &ogf::VERTEX60, .vertex_type_id = 1, .vertex_count = 0};
  // With no vertices each block still gets its count line, 0, and its closing brace. The counter
  // stays at 3, so the material and mesh that follow are numbered 00002 as well.
  writer.write_vertices(no_vertices.block());
  writer.write_texture("b");
  writer.write_vertices(vertices.block());
  writer.write_indices(TWO_FACES);
  EXPECT_EQ(run.finish(), plain_material("00000") + three_vertices_text("00000") + two_faces_text("00000") +
                              three_vertices_text("00001") + two_faces_text("00001") +
                              "// vertices : 0\n#declare Mesh_00002=\nmesh2{\n  vertex_vectors{\n"
                              "   0\n}\n  normal_vectors{\n   0\n}\n  uv_vectors{\n   0\n}\n" +
                              plain_material("00002") + three_vertices_text("00002") + two_faces_text("00002"));
  // Three index writes take the counter from 1 to 4; the four vertex writes and two texture writes
  // leave it alone.
  EXPECT_EQ(writer.mesh_number(), 4);
}

// After 65535 meshes the 16-bit counter wraps to 0; the name number stays
// in 16 bits as well, so the identifiers remain valid.
TEST(PovSceneWriter, MeshNumberWrapsInSixteenBits) {
  // The name is the counter less one, cut to 16 bits: 0 gives 65535, not -1, which would put a
  // minus sign into the identifier. Five digits are enough for the whole range.
  struct Case {
    std::uint16_t mesh_number;
    std::string name_number;
    std::uint16_t next;
  };
  const Case cases[] = {
      {.mesh_number = 65535, .name_number = "65534", .next = 0},
      {.mesh_number = 0, .name_number = "65535", .next = 1},
      {.mesh_number = 1, .name_number = "00000", .next = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh_number);
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    WriterRun run;
    // The second argument sets the starting counter, which spares the test from writing 65535
    // meshes.
    PovSceneWriter writer(run.dest(), c.mesh_number);
    // An empty index list is enough, since it still writes the closing text with the names and
    // advances the counter.
    writer.write_indices({});
    EXPECT_NE(run.finish().find("  texture { Material_" + c.name_number + " }\n}\nobject {\n  Mesh_" +
                                c.name_number + "\n"),
              std::string::npos);
    EXPECT_EQ(writer.mesh_number(), c.next);
  }
}

// The face count is the index count divided by three and rounded down, and leftover indices are
// dropped from the blocks. The "// indices" line still gives the full count: 8 indices give 2
// faces, with the last two 9s left out.
TEST(PovSceneWriter, IndexBlocksHoldWholeTrianglesOnly) {
  struct Case {
    std::vector<std::uint16_t> indices;
    std::string triples;
  };
  // The value 65535 is the largest 16-bit index and must come out unsigned.
  const Case cases[] = {
      {{}, ""},
      {{4, 5}, ""},
      {{4, 5, 6, 7}, "   <4,5,6>,\n"},
      {{0, 1, 2, 65535, 300, 7, 9, 9}, "   <0,1,2>,\n   <65535,300,7>,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indices.size());
    ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
    WriterRun run;
    PovSceneWriter writer(run.dest());
    writer.write_indices(c.indices);
    // Integer division, so 2 indices give 0 faces and 4 give 1.
    const std::string faces = std::to_string(c.indices.size() / 3);
    const std::string block = "   " + faces + "\n" + c.triples;
    EXPECT_EQ(run.finish(), "// faces : " + faces + "\n// indices : " + std::to_string(c.indices.size()) +
                                "\n  face_indices{\n" + block + "  }\n  normal_indices{\n" + block +
                                "  }\n  uv_indices{\n" + block +
                                "  }\n  uv_mapping\n  texture { Material_00000 }\n}\nobject {\n  Mesh_00000\n"
                                "  translate <0,0,0>\n  rotate <0,clock,0>\n}\n");
  }
}

// The vertex count and the mesh declaration need no layout and are written first; from there on,
// without a layout, nothing more comes, not even the count line inside vertex_vectors.
TEST(PovSceneWriter, UnknownVertexTypeWritesTheTwoOpeningLinesOnly) {
  ScratchDirectory dir(ScratchDirectory::AS_WORKING_DIRECTORY);
  WriterRun run;
  PovSceneWriter writer(run.dest());
  // The fixture is a temporary that lives until the whole call has ended, so the block may refer
  // to it during the write.
  writer.write_vertices(VertexFixture{.layout = nullptr, .vertex_type_id = 5, .vertex_count = 2}.block());
  EXPECT_EQ(run.finish(), "// vertices : 2\n#declare Mesh_00000=\nmesh2{\n  vertex_vectors{\n");
}

}  // namespace
}  // namespace povwriter
