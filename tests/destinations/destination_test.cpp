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

// Runs the program in `working_folder` with its output and errors captured,
// under the file size limit and signal dispositions of this process.
ProgramRun run_program(const fs::path& working_folder, const std::vector<std::string>& arguments) {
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
      std::string source = source_file(kind.source).string();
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
  const ProgramRun result = run(source_file(kind.source).string());
  ASSERT_EQ(result.status, 0) << result.output;
  const std::optional<std::string> written = read_file(destination());
  ASSERT_TRUE(written.has_value());
  EXPECT_GT(written->size(), 1024u);
  EXPECT_EQ(written->find("the user's own bytes"), std::string::npos);
  std::set<std::string> expected = {kind.destination};
  expected.insert(kind.side_files.begin(), kind.side_files.end());
  EXPECT_EQ(entries(out_), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DestinationTest, ::testing::ValuesIn(KINDS),
                         [](const testing::TestParamInfo<DestinationKind>& info) { return info.param.name; });

}  // namespace
