// The checks that every glTF file the tests write must pass, run on small
// files built here whose verdict is known from the glTF 2.0 format: Khronos'
// glTF-Validator through validate_gltf.mjs (no error, no warning), assimp
// through assimp_gltf.sh (loads, with the bones and animations expected),
// and both through check_gltf.sh's folder form. A check that passed
// everything would pass a broken exporter, so each must also refuse.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <stdexcept>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/command_run.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

// The sample: a mesh of two triangles skinned to two bones, "root" and its
// child "tip" one unit up (so tip's inverse bind matrix moves one unit
// down), the two lower vertices bound wholly to root, the two upper ones to
// tip, and one animation that turns tip a quarter turn about z in a second.
// The buffer, 308 bytes:
//     0  positions              4 x VEC3 float   48
//    48  joints                 4 x VEC4 u8      16
//    64  weights                4 x VEC4 float   64
//   128  indices                6 x u16          12
//   140  inverse bind matrices  2 x MAT4 float  128
//   268  key times              2 x float         8
//   276  key rotations          2 x VEC4 float   32
std::vector<std::uint8_t> sample_buffer() {
  ByteBuilder buffer;
  buffer.f32s({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
  buffer.bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  for (int vertex = 0; vertex < 4; ++vertex) buffer.f32s({1, 0, 0, 0});
  buffer.u16(0).u16(1).u16(2).u16(2).u16(1).u16(3);
  buffer.f32s({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  buffer.f32s({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});  // column-major
  buffer.f32s({0, 1});
  buffer.f32s({0, 0, 0, 1, 0, 0, 0.70710677f, 0.70710677f});
  return buffer.data();
}

// BUFFER stands for the buffer's entry, which differs between .glb and .gltf.
constexpr const char* SAMPLE_JSON = R"json({
"asset":{"version":"2.0","generator":"gltf_checks_test"},
"scene":0,"scenes":[{"nodes":[0,1]}],
"nodes":[{"name":"body","mesh":0,"skin":0},{"name":"root","children":[2]},{"name":"tip","translation":[0,1,0]}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2},"indices":3}]}],
"skins":[{"joints":[1,2],"inverseBindMatrices":4}],
"animations":[{"name":"turn","channels":[{"sampler":0,"target":{"node":2,"path":"rotation"}}],
  "samplers":[{"input":5,"output":6,"interpolation":"LINEAR"}]}],
"accessors":[
  {"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
  {"bufferView":1,"componentType":5121,"count":4,"type":"VEC4"},
  {"bufferView":2,"componentType":5126,"count":4,"type":"VEC4"},
  {"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"},
  {"bufferView":4,"componentType":5126,"count":2,"type":"MAT4"},
  {"bufferView":5,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},
  {"bufferView":6,"componentType":5126,"count":2,"type":"VEC4"}],
"bufferViews":[
  {"buffer":0,"byteOffset":0,"byteLength":48,"target":34962},
  {"buffer":0,"byteOffset":48,"byteLength":16,"target":34962},
  {"buffer":0,"byteOffset":64,"byteLength":64,"target":34962},
  {"buffer":0,"byteOffset":128,"byteLength":12,"target":34963},
  {"buffer":0,"byteOffset":140,"byteLength":128},
  {"buffer":0,"byteOffset":268,"byteLength":8},
  {"buffer":0,"byteOffset":276,"byteLength":32}],
"buffers":[BUFFER]
}
)json";

// A change to the sample's JSON text: the first `from` becomes `to`.
struct Edit {
  std::string from;
  std::string to;
};

std::string sample_json(const std::string& buffer_entry, const std::vector<Edit>& edits) {
  std::string json = SAMPLE_JSON;
  std::vector<Edit> all = edits;
  all.push_back({"BUFFER", buffer_entry});
  for (const Edit& edit : all) {
    const std::size_t at = json.find(edit.from);
    if (at == std::string::npos) throw std::logic_error("the sample holds no " + edit.from);
    json.replace(at, edit.from.size(), edit.to);
  }
  return json;
}

// A binary glTF: the 12-byte header, then the JSON chunk padded with
// blanks and the BIN chunk, each to a multiple of 4 bytes.
void write_sample_glb(const std::filesystem::path& path, const std::vector<Edit>& edits) {
  std::string json = sample_json(R"({"byteLength":308})", edits);
  json.append((4 - json.size() % 4) % 4, ' ');
  const std::vector<std::uint8_t> buffer = sample_buffer();
  ByteBuilder glb;
  glb.text("glTF").u32(2).u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + buffer.size()));
  glb.u32(static_cast<std::uint32_t>(json.size())).text("JSON").text(json);
  glb.u32(static_cast<std::uint32_t>(buffer.size())).text("BIN").u8(0).bytes(buffer);
  ASSERT_TRUE(write_file(path, glb.data()));
}

// A .gltf with its buffer beside it, named after it ("a b.gltf", "a b.bin");
// the URI is percent-encoded, as a blank in a URI must be.
enum class SideBuffer { WRITTEN, MISSING };
void write_sample_gltf(const std::filesystem::path& path, const std::vector<Edit>& edits,
                       SideBuffer side_buffer = SideBuffer::WRITTEN) {
  std::filesystem::path bin_path = path;
  bin_path.replace_extension(".bin");
  std::string uri;
  for (char c : bin_path.filename().string()) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  ASSERT_TRUE(write_file(path, sample_json(R"({"byteLength":308,"uri":")" + uri + R"("})", edits)));
  if (side_buffer == SideBuffer::WRITTEN) {
    ASSERT_TRUE(write_file(bin_path, sample_buffer()));
  }
}

// The edits that make the sample a plain, unskinned mesh: the mesh keeps
// its positions, and the skin and the joints and weights accessors are
// left unused (an info each, which passes).
const std::vector<Edit> UNSKINNED = {
    {R"(,"skin":0)", ""},
    {R"(,"JOINTS_0":1,"WEIGHTS_0":2)", ""},
};

// An unskinned second mesh beside the skinned one, on the same positions.
const std::vector<Edit> WITH_A_PLAIN_MESH = {
    {R"("nodes":[0,1])", R"("nodes":[0,1,3])"},
    {R"("translation":[0,1,0]})", R"("translation":[0,1,0]},{"name":"plain","mesh":1})"},
    {R"("indices":3}]})", R"("indices":3}]},{"primitives":[{"attributes":{"POSITION":0},"indices":3}]})"},
};

CommandResult validate(const std::vector<std::string>& paths) {
  std::vector<std::string> command = {GLTF_NODE, GLTF_CHECKS_DIR "/validate_gltf.mjs", GLTF_VALIDATOR_PREFIX};
  command.insert(command.end(), paths.begin(), paths.end());
  return run_command(command);
}

CommandResult check_in_assimp(const std::vector<std::string>& options_and_paths) {
  std::vector<std::string> command = {GLTF_CHECKS_DIR "/assimp_gltf.sh"};
  command.insert(command.end(), options_and_paths.begin(), options_and_paths.end());
  return run_command(command);
}

// How often the output holds the line, whole.
std::size_t count_lines(const std::string& output, const std::string& line) {
  const std::string text = "\n" + output;
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find("\n" + line + "\n", at)) != std::string::npos; ++at) ++count;
  return count;
}

bool has_line(const std::string& output, const std::string& line) { return count_lines(output, line) > 0; }

enum class Sample { GLB, GLTF, GLTF_WITHOUT_BUFFER, NOT_GLB, NOT_GLTF };

struct ValidatorCase {
  const char* name;
  Sample sample;
  std::vector<Edit> edits = {};
  bool passes;
  // What the report says of the file after its path, and the start of the
  // issue line that follows it, if any.
  std::string verdict;
  std::string issue = {};
};

// What the report says of the sample's content.
const std::string SAMPLE_FIGURES = "; 1 animation, 0 materials, 1 draw call, 4 vertices, 2 triangles, skinned";

// Severities and codes as the validator's list of issues gives them:
// NODE_EMPTY is an info, UNEXPECTED_PROPERTY a warning, the others errors.
const ValidatorCase VALIDATOR_CASES[] = {
    {.name = "skinned_glb",
     .sample = Sample::GLB,
     .passes = true,
     .verdict = "0 errors, 0 warnings, 0 infos, 0 hints" + SAMPLE_FIGURES},
    {.name = "skinned_gltf_with_a_blank_in_its_buffer_name",
     .sample = Sample::GLTF,
     .passes = true,
     .verdict = "0 errors, 0 warnings, 0 infos, 0 hints" + SAMPLE_FIGURES},
    {.name = "an_info_passes",
     .sample = Sample::GLB,
     .edits = {{R"("nodes":[0,1])", R"("nodes":[0,1,3])"},
               {R"("translation":[0,1,0]})", R"("translation":[0,1,0]},{"name":"empty"})"}},
     .passes = true,
     .verdict = "0 errors, 0 warnings, 1 info, 0 hints" + SAMPLE_FIGURES,
     .issue = "info NODE_EMPTY /nodes/3: Empty node encountered."},
    {.name = "a_warning_fails",
     .sample = Sample::GLTF,
     .edits = {{R"("version":"2.0")", R"("version":"2.0","exporter":"none")"}},
     .passes = false,
     .verdict = "0 errors, 1 warning, 0 infos, 0 hints" + SAMPLE_FIGURES,
     .issue = "warning UNEXPECTED_PROPERTY /asset/exporter: Unexpected property."},
    {.name = "an_error_fails",
     .sample = Sample::GLB,
     .edits = {{R"("min":[0,0,0])", R"("min":[-1,0,0])"}},
     .passes = false,
     .verdict = "1 error, 0 warnings, 0 infos, 0 hints" + SAMPLE_FIGURES,
     .issue = "error ACCESSOR_MIN_MISMATCH /accessors/0/min/0: Declared minimum value for this component (-1) "
              "does not match actual minimum (0)."},
    {.name = "a_gltf_without_its_buffer_fails",
     .sample = Sample::GLTF_WITHOUT_BUFFER,
     .passes = false,
     .verdict = "1 error, 0 warnings, 0 infos, 0 hints" + SAMPLE_FIGURES,
     .issue = "error IO_ERROR /buffers/0/uri: "},
    {.name = "a_model_that_is_not_glb_fails",
     .sample = Sample::NOT_GLB,
     .passes = false,
     .verdict = "1 error, 0 warnings, 0 infos, 0 hints",
     .issue = "error GLB_INVALID_MAGIC byte 0: Invalid GLB magic value (543584120)."},
    // The rest of the line is the JSON parser's own text.
    {.name = "a_model_that_is_not_gltf_json_fails",
     .sample = Sample::NOT_GLTF,
     .passes = false,
     .verdict = "1 error, 0 warnings, 0 infos, 0 hints",
     .issue = "error INVALID_JSON (the whole file): Invalid JSON data."},
};

// The sample file of a case in the folder: "skinned.glb", "skinned
// model.gltf" (with or without "skinned model.bin"), or "x mesh.glb" or
// "x mesh.gltf", which are no glTF at all.
std::filesystem::path write_sample(const std::filesystem::path& folder, Sample sample, const std::vector<Edit>& edits) {
  switch (sample) {
    case Sample::GLB:
      write_sample_glb(folder / "skinned.glb", edits);
      return folder / "skinned.glb";
    case Sample::GLTF:
      write_sample_gltf(folder / "skinned model.gltf", edits);
      return folder / "skinned model.gltf";
    case Sample::GLTF_WITHOUT_BUFFER:
      write_sample_gltf(folder / "skinned model.gltf", edits, SideBuffer::MISSING);
      return folder / "skinned model.gltf";
    case Sample::NOT_GLB:
    case Sample::NOT_GLTF: {
      // A DirectX .x mesh, which assimp loads whatever the file is named.
      const std::filesystem::path path = folder / (sample == Sample::NOT_GLB ? "x mesh.glb" : "x mesh.gltf");
      EXPECT_TRUE(write_file(path, std::string("xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n"
                                               " 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n")));
      return path;
    }
  }
  return {};
}

void PrintTo(const ValidatorCase& c, std::ostream* out) { *out << c.name; }

class ValidatorVerdict : public testing::TestWithParam<ValidatorCase> {};

TEST_P(ValidatorVerdict, ReportAndExitStatus) {
  const ValidatorCase& c = GetParam();
  ScratchDirectory dir;
  const std::string path = write_sample(dir.path(), c.sample, c.edits).string();
  const CommandResult result = validate({path});
  EXPECT_EQ(result.status, c.passes ? 0 : 1) << result.output;
  EXPECT_TRUE(has_line(result.output, (c.passes ? "ok   " : "FAIL ") + path + ": " + c.verdict)) << result.output;
  if (!c.issue.empty()) {
    EXPECT_NE(result.output.find("\n     " + c.issue), std::string::npos) << result.output;
  }
  EXPECT_TRUE(has_line(result.output, c.passes ? "1 passed, 0 failed" : "0 passed, 1 failed")) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Samples, ValidatorVerdict, testing::ValuesIn(VALIDATOR_CASES),
                         [](const testing::TestParamInfo<ValidatorCase>& info) { return std::string(info.param.name); });

TEST(ValidatorReport, FolderIsSearchedToItsSubfoldersAndAnEmptyOneFails) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "written" / "deeper");
  std::filesystem::create_directories(dir.path() / "empty");
  write_sample_glb(dir.path() / "written" / "deeper" / "UPPER.GLB", {});
  write_sample_gltf(dir.path() / "written" / "skinned model.gltf", {});
  const CommandResult result = validate({(dir.path() / "written").string(), (dir.path() / "empty").string()});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("ok   " + (dir.path() / "written" / "deeper" / "UPPER.GLB").string() + ": "),
            std::string::npos) << result.output;
  EXPECT_NE(result.output.find("ok   " + (dir.path() / "written" / "skinned model.gltf").string() + ": "),
            std::string::npos) << result.output;
  EXPECT_TRUE(has_line(result.output, "FAIL " + (dir.path() / "empty").string() +
                                          ": the folder holds no .glb or .gltf file")) << result.output;
  EXPECT_TRUE(has_line(result.output, "2 passed, 1 failed")) << result.output;
}

TEST(ValidatorReport, WithoutPathsItShowsItsUsage) {
  const CommandResult result = run_command({GLTF_NODE, GLTF_CHECKS_DIR "/validate_gltf.mjs", GLTF_VALIDATOR_PREFIX});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(has_line(result.output, "usage: node validate_gltf.mjs VALIDATOR_PREFIX PATH...")) << result.output;
}

struct AssimpCase {
  const char* name;
  Sample sample;
  std::vector<Edit> edits = {};
  std::vector<std::string> options = {};
  bool passes;
  std::string verdict;  // after the path
};

// assimp gives each skinned primitive every joint of its skin as a bone:
// the sample's skinned mesh carries 2, an unskinned one none.
const AssimpCase ASSIMP_CASES[] = {
    {.name = "skinned_glb_with_its_counts",
     .sample = Sample::GLB,
     .options = {"--bones", "2", "--animations", "1"},
     .passes = true,
     .verdict = "assimp loads it: animations 1, bones per mesh 2"},
    {.name = "skinned_gltf_with_a_blank_in_its_buffer_name",
     .sample = Sample::GLTF,
     .options = {"--bones", "2", "--animations", "1"},
     .passes = true,
     .verdict = "assimp loads it: animations 1, bones per mesh 2"},
    {.name = "unskinned_mesh_has_no_bones",
     .sample = Sample::GLB,
     .edits = UNSKINNED,
     .options = {"--bones", "0"},
     .passes = true,
     .verdict = "assimp loads it: animations 1, bones per mesh 0"},
    {.name = "unskinned_mesh_where_bones_are_expected_fails",
     .sample = Sample::GLB,
     .edits = UNSKINNED,
     .options = {"--bones", "2"},
     .passes = false,
     .verdict = "assimp reads bones per mesh 0, expected 2 (0 in a mesh written unskinned)"},
    {.name = "unskinned_mesh_beside_a_skinned_one",
     .sample = Sample::GLB,
     .edits = WITH_A_PLAIN_MESH,
     .options = {"--bones", "2"},
     .passes = true,
     .verdict = "assimp loads it: animations 1, bones per mesh 2, 0"},
    {.name = "skinned_mesh_where_none_is_expected_fails",
     .sample = Sample::GLB,
     .edits = WITH_A_PLAIN_MESH,
     .options = {"--bones", "0"},
     .passes = false,
     .verdict = "assimp reads bones per mesh 2, 0, expected 0 (0 in a mesh written unskinned)"},
    {.name = "without_counts_loading_is_enough",
     .sample = Sample::GLB,
     .passes = true,
     .verdict = "assimp loads it: animations 1, bones per mesh 2"},
    {.name = "other_bone_count_fails",
     .sample = Sample::GLB,
     .options = {"--bones", "3"},
     .passes = false,
     .verdict = "assimp reads bones per mesh 2, expected 3 (0 in a mesh written unskinned)"},
    {.name = "other_animation_count_fails",
     .sample = Sample::GLTF,
     .options = {"--bones", "2", "--animations", "2"},
     .passes = false,
     .verdict = "assimp reads animations 1, expected 2"},
    {.name = "gltf_without_its_buffer_fails",
     .sample = Sample::GLTF_WITHOUT_BUFFER,
     .passes = false,
     .verdict = "assimp cannot load it (status 3)"},
    {.name = "a_model_that_is_not_glb_fails",
     .sample = Sample::NOT_GLB,
     .passes = false,
     .verdict = "not a binary glTF file (it does not begin with glTF)"},
    {.name = "a_model_that_is_not_gltf_json_fails",
     .sample = Sample::NOT_GLTF,
     .passes = false,
     .verdict = "not a glTF JSON file (it does not begin with {)"},
};

void PrintTo(const AssimpCase& c, std::ostream* out) { *out << c.name; }

class AssimpVerdict : public testing::TestWithParam<AssimpCase> {};

TEST_P(AssimpVerdict, LineAndExitStatus) {
  const AssimpCase& c = GetParam();
  ScratchDirectory dir;
  const std::string path = write_sample(dir.path(), c.sample, c.edits).string();
  std::vector<std::string> arguments = c.options;
  arguments.push_back(path);
  const CommandResult result = check_in_assimp(arguments);
  EXPECT_EQ(result.status, c.passes ? 0 : 1) << result.output;
  EXPECT_TRUE(has_line(result.output, (c.passes ? "ok   " : "FAIL ") + path + ": " + c.verdict)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Samples, AssimpVerdict, testing::ValuesIn(ASSIMP_CASES),
                         [](const testing::TestParamInfo<AssimpCase>& info) { return std::string(info.param.name); });

TEST(AssimpCheck, PercentDecodedNamesLeaveNoScratchFilesBehind) {
  ScratchDirectory dir;
  ScratchDirectory temporary;  // the script's TMPDIR, where its scratch folder goes
  write_sample_gltf(dir.path() / "skinned model.gltf", {});
  const CommandResult result = run_command({"env", "TMPDIR=" + temporary.path().string(),
                                            GLTF_CHECKS_DIR "/assimp_gltf.sh", (dir.path() / "skinned model.gltf").string()});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path()), {}).size(), 2u);
}

// check_gltf.sh's folder form, as a test registered with
// add_gltf_folder_check runs it.
CommandResult check_folder(const std::filesystem::path& folder, const std::vector<std::string>& counts) {
  std::vector<std::string> command = {GLTF_CHECKS_DIR "/check_gltf.sh", GLTF_NODE, GLTF_VALIDATOR_PREFIX, "folder",
                                      folder.string()};
  command.insert(command.end(), counts.begin(), counts.end());
  return run_command(command);
}

TEST(FolderCheck, PassesWhenEveryFilePassesBothChecks) {
  ScratchDirectory dir;
  write_sample_glb(dir.path() / "skinned.glb", {});
  write_sample_gltf(dir.path() / "skinned model.gltf", {});
  const CommandResult result = check_folder(dir.path(), {"2", "1"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(count_lines(result.output, "2 passed, 0 failed"), 2u) << result.output;  // one from each check
}

TEST(FolderCheck, FailsWhenEitherCheckRefusesOneFile) {
  ScratchDirectory dir;
  write_sample_glb(dir.path() / "skinned.glb", {});
  // The validator warns of this one, which assimp loads with the counts.
  write_sample_gltf(dir.path() / "warned of.gltf", {{R"("version":"2.0")", R"("version":"2.0","exporter":"none")"}});
  // The validator passes this one (infos), which assimp reads without bones.
  write_sample_glb(dir.path() / "unskinned.glb", UNSKINNED);
  const CommandResult result = check_folder(dir.path(), {"2", "1"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("FAIL " + (dir.path() / "warned of.gltf").string() + ": 0 errors, 1 warning"),
            std::string::npos) << result.output;
  EXPECT_NE(result.output.find("FAIL " + (dir.path() / "unskinned.glb").string() + ": assimp reads bones per mesh 0"),
            std::string::npos) << result.output;
  EXPECT_EQ(count_lines(result.output, "2 passed, 1 failed"), 2u) << result.output;  // one from each check
}

TEST(FolderCheck, FailsOnAFolderWithoutGltfFiles) {
  ScratchDirectory dir;
  ASSERT_TRUE(write_file(dir.path() / "model.x", std::string("xof 0303txt 0032\n")));
  const CommandResult result = check_folder(dir.path(), {});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_TRUE(has_line(result.output, "FAIL " + dir.path().string() + ": the folder holds no .glb or .gltf file"))
      << result.output;
}

}  // namespace
