// Every destination kind the tools write, through the real programs run as
// processes: a run that fails leaves the earlier file byte for byte and
// nothing else of its own in the destination's folder, or nothing at all
// when there was no earlier file; a run that succeeds replaces the earlier
// file and leaves no temporary file. Each program runs in a working folder
// of its own, where the .x writer's working files go.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;  // -1 when the program did not exit normally
  std::string output;
};

// The user the program runs as: this process's, or, for a run that must
// meet the permissions of files, an unprivileged one when this process is
// root (whom no mode refuses).
enum class RunAs { THIS_USER, UNPRIVILEGED };
constexpr uid_t NOBODY = 65534;

// Runs the program in `working_folder` with its output and errors captured,
// under the file size limit and signal dispositions of this process.
ProgramRun run_program(const fs::path& working_folder, const std::vector<std::string>& arguments,
                       RunAs run_as = RunAs::THIS_USER) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int output[2];
  if (pipe(output) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    close(output[1]);
    if (run_as == RunAs::UNPRIVILEGED && geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(126);
    if (chdir(working_folder.c_str()) == 0) execv(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  ProgramRun run;
  char block[4096];
  ssize_t got;
  while ((got = read(output[0], block, sizeof block)) > 0) run.output.append(block, static_cast<std::size_t>(got));
  close(output[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

enum class Failure {
  SIDE_FILE_BLOCKED,  // a folder where the run must write a file of its own
  FILE_SIZE_LIMIT,    // every write past 1,024 bytes fails with EFBIG
  SOURCE_UNREADABLE,  // the source is a folder
};

struct DestinationKind {
  const char* name;
  const char* program;
  const char* source;       // in the checkout
  const char* destination;  // its name in the destination's folder
  // Files a run that succeeds writes beside the destination.
  std::vector<std::string> side_files;
  // Where a side file can be blocked, if anywhere: a path in the working
  // folder (the .x writer's working files) or in the destination's folder.
  const char* blocked_in_working_folder;
  const char* blocked_beside;
  // Textures the model names that are put beside it in a game folder
  // (textures/NAME.dds, copies of the sample texture); none: the model is
  // read from the checkout.
  std::vector<std::string> textures = {};
};

std::ostream& operator<<(std::ostream& out, const DestinationKind& kind) { return out << kind.name; }

const char SAMPLE_MODEL[] = "samples/models/sample_v4.ogf";
const char SAMPLE_TEXTURE[] = "samples/textures/sample.dds";

// Every output of the sample is well over the 1,024 bytes of the limit
// (the smallest, the JPEG, is near 3,000); the .x writer's working files
// stay under it.
const DestinationKind KINDS[] = {
    {"vortig_x", VORTIG_PROGRAM, SAMPLE_MODEL, "out.x", {}, "material.tmp", nullptr},
    {"vortan_pov", VORTAN_PROGRAM, SAMPLE_MODEL, "out.pov", {}, nullptr, nullptr},
    {"vortig_glb", VORTIG_PROGRAM, SAMPLE_MODEL, "out.glb", {}, nullptr, nullptr},
    {"vortig_gltf", VORTIG_PROGRAM, SAMPLE_MODEL, "out.gltf", {"out.bin"}, nullptr, "out.bin"},
    // The same with two images beside the .gltf, the second blocked.
    {"vortig_gltf_images", VORTIG_PROGRAM, SAMPLE_MODEL, "out.gltf", {"out.bin", "out_0.png", "out_1.png"}, nullptr,
     "out_1.png", {"props/crate_wood.dds", "fx/glow.dds"}},
    {"tinctor_bmp", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.bmp", {}, nullptr, nullptr},
    {"tinctor_jpg", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.jpg", {}, nullptr, nullptr},
    {"tinctor_tga", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.tga", {}, nullptr, nullptr},
    {"tinctor_png", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.png", {}, nullptr, nullptr},
    {"tinctor_dds", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.dds", {}, nullptr, nullptr},
    {"tinctor_ppm", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.ppm", {}, nullptr, nullptr},
    {"tinctor_dib", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.dib", {}, nullptr, nullptr},
    {"tinctor_hdr", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.hdr", {}, nullptr, nullptr},
    {"tinctor_pfm", TINCTOR_PROGRAM, SAMPLE_TEXTURE, "out.pfm", {}, nullptr, nullptr},
};

const std::string EARLIER("the user's own bytes\0\r\n", 23);

class DestinationTest : public ::testing::TestWithParam<DestinationKind> {
 protected:
  DestinationTest() {
    fs::create_directory(working_);
    fs::create_directory(out_);
  }
  // A fresh pair of folders for each run.
  void reset() {
    fs::remove_all(working_);
    fs::remove_all(out_);
    fs::create_directory(working_);
    fs::create_directory(out_);
  }
  std::string destination() const { return (out_ / GetParam().destination).string(); }
  // The source of the kind: in the checkout, or in a game folder of the
  // test's own with the textures it names.
  fs::path source() const {
    const DestinationKind& kind = GetParam();
    if (kind.textures.empty()) return source_file(kind.source);
    const fs::path game = scratch_.path() / "game";
    const fs::path model = game / "meshes" / fs::path(kind.source).filename();
    if (!fs::exists(model)) {
      fs::create_directories(model.parent_path());
      fs::copy_file(source_file(kind.source), model);
      for (const std::string& texture : kind.textures) {
        fs::create_directories((game / "textures" / texture).parent_path());
        fs::copy_file(source_file(SAMPLE_TEXTURE), game / "textures" / texture);
      }
    }
    return model;
  }
  ProgramRun run(const std::string& source) const {
    return run_program(working_, {GetParam().program, source, destination()});
  }

  ScratchDirectory scratch_;
  const fs::path working_ = scratch_.path() / "work";
  const fs::path out_ = scratch_.path() / "out";
};

TEST_P(DestinationTest, FailedRunKeepsTheEarlierFileAndLeavesNothingOfItsOwn) {
  const DestinationKind& kind = GetParam();
  std::vector<Failure> failures = {Failure::FILE_SIZE_LIMIT, Failure::SOURCE_UNREADABLE};
  if (kind.blocked_in_working_folder != nullptr || kind.blocked_beside != nullptr)
    failures.push_back(Failure::SIDE_FILE_BLOCKED);
  for (const Failure failure : failures) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(testing::Message() << "failure " << static_cast<int>(failure)
                                      << (earlier ? ", earlier file" : ", no earlier file"));
      reset();
      if (earlier) {
        ASSERT_TRUE(write_file(destination(), EARLIER));
      }
      std::string source = this->source().string();
      if (failure == Failure::SOURCE_UNREADABLE) {
        source = (scratch_.path() / "folder.src").string();
        fs::create_directories(source);
      }
      if (failure == Failure::SIDE_FILE_BLOCKED) {
        if (kind.blocked_in_working_folder != nullptr) fs::create_directory(working_ / kind.blocked_in_working_folder);
        if (kind.blocked_beside != nullptr) fs::create_directory(out_ / kind.blocked_beside);
      }
      const std::set<std::string> before = entries(out_);
      ProgramRun result;
      if (failure == Failure::FILE_SIZE_LIMIT) {
        FileSizeLimit limit(1024);
        if (!limit.active()) GTEST_SKIP() << "no file size limit can be set here";
        result = run(source);
      } else {
        result = run(source);
      }
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_EQ(read_file(destination()), earlier ? std::optional<std::string>(EARLIER) : std::nullopt);
      EXPECT_EQ(entries(out_), before);
    }
  }
}

// The same programs without a failure: the earlier file is replaced, and
// only the files of the conversion are left.
TEST_P(DestinationTest, RunThatSucceedsReplacesTheEarlierFile) {
  const DestinationKind& kind = GetParam();
  ASSERT_TRUE(write_file(destination(), EARLIER));
  const ProgramRun result = run(source().string());
  ASSERT_EQ(result.status, 0) << result.output;
  const std::optional<std::string> written = read_file(destination());
  ASSERT_TRUE(written.has_value());
  EXPECT_GT(written->size(), 1024u);
  EXPECT_EQ(written->find("the user's own bytes"), std::string::npos);
  std::set<std::string> expected = {kind.destination};
  expected.insert(kind.side_files.begin(), kind.side_files.end());
  EXPECT_EQ(entries(out_), expected);
}

// A destination that is a symbolic link has the file it names replaced, and
// the link stays; nothing is left beside either.
TEST_P(DestinationTest, LinkHasTheFileItNamesReplaced) {
  const DestinationKind& kind = GetParam();
  const fs::path elsewhere = scratch_.path() / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path target = elsewhere / kind.destination;
  ASSERT_TRUE(write_file(target.string(), EARLIER));
  fs::create_symlink(target, destination());
  const ProgramRun result = run(source().string());
  ASSERT_EQ(result.status, 0) << result.output;
  ASSERT_TRUE(fs::is_symlink(destination()));
  EXPECT_EQ(fs::read_symlink(destination()), target);
  const std::optional<std::string> written = read_file(target.string());
  ASSERT_TRUE(written.has_value());
  EXPECT_GT(written->size(), 1024u);
  EXPECT_EQ(entries(elsewhere), std::set<std::string>{kind.destination});
  std::set<std::string> expected = {kind.destination};
  expected.insert(kind.side_files.begin(), kind.side_files.end());
  EXPECT_EQ(entries(out_), expected);
}

// A read-only destination is refused and left as it was, mode and bytes; the
// program runs as a user whom the mode binds.
TEST_P(DestinationTest, ReadOnlyDestinationIsRefusedAndUntouched) {
  const DestinationKind& kind = GetParam();
  // The unprivileged user must be able to reach the source and the folders.
  const fs::path source = scratch_.path() / ("source" + fs::path(kind.source).extension().string());
  fs::copy_file(this->source(), source);
  for (const fs::path& folder : {scratch_.path(), working_, out_})
    fs::permissions(folder, fs::perms::all);
  fs::permissions(source, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(write_file(destination(), EARLIER));
  fs::permissions(destination(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProgramRun result = run_program(working_, {kind.program, source.string(), destination()}, RunAs::UNPRIVILEGED);
  if (result.status == 126) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(read_file(destination()), std::optional<std::string>(EARLIER));
  EXPECT_EQ(fs::status(destination()).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(entries(out_), std::set<std::string>{kind.destination});
}

// A destination that names a device is written directly: the run succeeds,
// the device stays a device and the link to it stays (the files of a
// .gltf go beside the link, named after it).
TEST_P(DestinationTest, DeviceIsWrittenDirectly) {
  const DestinationKind& kind = GetParam();
  fs::create_symlink("/dev/null", destination());
  const ProgramRun result = run(source().string());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(fs::is_symlink(destination()));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  std::set<std::string> expected = {kind.destination};
  expected.insert(kind.side_files.begin(), kind.side_files.end());
  EXPECT_EQ(entries(out_), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DestinationTest, ::testing::ValuesIn(KINDS),
                         [](const testing::TestParamInfo<DestinationKind>& info) { return info.param.name; });

}  // namespace
