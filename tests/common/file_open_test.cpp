// Opening and removing files by path: paths longer than Windows' MAX_PATH
// (260), given with "/" and ".." as a user may type them, read and written
// in binary; only regular files are ever removed.

#include "common/file_open.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/failing_streams.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// Paths under a scratch directory of the test's own.
class LongPathTest : public ::testing::Test {
 protected:
  // Creates root/<name>/<name>/... levels deep and returns it.
  fs::path make_nested(const std::string& name, int levels) {
    fs::path dir = root_;
    for (int i = 0; i < levels; ++i) {
      dir /= name;
      EXPECT_TRUE(fs::create_directory(extended(dir))) << dir;
    }
    return dir;
  }

  // The test creates its directories with the extended-length form on
  // Windows, so that its setup does not depend on the code under test.
  static fs::path extended(const fs::path& p) {
#if defined(_WIN32)
    return fs::path(L"\\\\?\\" + p.lexically_normal().wstring());
#else
    return p;
#endif
  }

  ScratchDirectory scratch_;
  const fs::path root_ = scratch_.path();
};

TEST_F(LongPathTest, WritesAndReadsTheSameBytesBeyondMaxPath) {
  const std::string component(40, 'd');
  fs::path dir = make_nested(component, 7);
  make_nested("x", 1);
  // root/x/../ddd.../file.bin, written with forward slashes.
  std::string path = root_.generic_string() + "/x/../";
  for (int i = 0; i < 7; ++i) path += component + "/";
  path += "file.bin";
  ASSERT_GT(path.size(), 300u);

  const char bytes[] = "line\nnext\r\n\0end";
  std::FILE* out = open_file(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes, 1, sizeof bytes, out), sizeof bytes);
  EXPECT_EQ(std::fclose(out), 0);

  std::FILE* in = open_file(path.c_str(), "rb");
  ASSERT_NE(in, nullptr) << path;
  char back[sizeof bytes + 8] = {};
  EXPECT_EQ(std::fread(back, 1, sizeof back, in), sizeof bytes);
  std::fclose(in);
  EXPECT_EQ(std::string(back, sizeof bytes), std::string(bytes, sizeof bytes));
}

TEST_F(LongPathTest, MissingFileBeyondMaxPathIsNotOpened) {
  std::string path = root_.generic_string();
  for (int i = 0; i < 7; ++i) path += "/" + std::string(40, 'm');
  path += "/model.ogf";
  ASSERT_GT(path.size(), 300u);
  EXPECT_EQ(open_file(path.c_str(), "rb"), nullptr);
  EXPECT_EQ(open_file(path.c_str(), "wb"), nullptr);  // its folder does not exist
}

TEST_F(LongPathTest, RemovesARegularFileBeyondMaxPath) {
  const std::string component(40, 'r');
  fs::path dir = make_nested(component, 7);
  std::string path = dir.generic_string() + "/file.bin";
  ASSERT_GT(path.size(), 300u);
  std::FILE* out = open_file(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  ASSERT_TRUE(fs::exists(extended(path)));
  EXPECT_TRUE(remove_regular_file(path.c_str()));
  EXPECT_FALSE(fs::exists(extended(path)));
}

TEST(RemoveRegularFile, RemovesOnlyARegularFile) {
  ScratchDirectory scratch;
  const std::string file = scratch.file("file.bin"), folder = scratch.file("folder");
  ASSERT_TRUE(write_file(file, "bytes"));
  fs::create_directory(folder);
  EXPECT_TRUE(remove_regular_file(file.c_str()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(remove_regular_file(file.c_str())) << "nothing is there any more";
  EXPECT_FALSE(remove_regular_file(folder.c_str()));
  EXPECT_TRUE(fs::is_directory(folder));
}

// A link is what the user named; neither it nor what it points to is taken.
TEST(RemoveRegularFile, LeavesALinkAndItsTargetAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  ScratchDirectory scratch;
  const std::string target = scratch.file("target.bin"), link = scratch.file("link.bin");
  ASSERT_TRUE(write_file(target, "bytes"));
  fs::create_symlink(target, link);
  EXPECT_FALSE(remove_regular_file(link.c_str()));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target));
}

// What reading a whole file says when it gives no bytes: the system's
// errno where it refused, or what stands at the path; an empty file is no
// failure at this level (bytes empty).
TEST(ReadWholeFile, SaysWhyAFileGaveNoBytes) {
  ScratchDirectory scratch;
  ASSERT_TRUE(write_file(scratch.file("bytes.bin"), "bytes"));
  ASSERT_TRUE(write_file(scratch.file("empty.bin"), ""));
  fs::create_directory(scratch.path() / "folder");
  const struct {
    const char* name;
    FileFailure failure;
    std::size_t bytes;
  } cases[] = {
      {"bytes.bin", {}, 5},
      {"empty.bin", {}, 0},
      {"missing.bin", FileFailure::system(ENOENT), 0},
      {"no_folder/missing.bin", FileFailure::system(ENOENT), 0},
      {"folder", FileFailure::of(FileFailure::Kind::FOLDER), 0},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(3, 7);
    const FileFailure failure = read_whole_file(scratch.file(c.name).c_str(), &bytes);
    EXPECT_EQ(failure.kind, c.failure.kind) << c.name;
    if (failure.kind == FileFailure::Kind::SYSTEM) {
      EXPECT_EQ(failure.error_number, c.failure.error_number) << c.name;
    }
    EXPECT_EQ(bytes.size(), c.bytes) << c.name;
    EXPECT_EQ(failure.missing(), c.failure.error_number == ENOENT) << c.name;
  }
}

// A read that fails part-way gives the errno it failed with, and no bytes.
TEST(ReadWholeFile, AReadErrorGivesTheSystemsReason) {
  std::FILE* source = open_source_failing_at(std::vector<std::uint8_t>(10000, 1), 4096);
  if (source == nullptr) GTEST_SKIP() << "no stream on callbacks here";
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(read_open_file(source, 10000, &bytes), FileFailure::system(EIO));
  EXPECT_TRUE(bytes.empty());
  std::fclose(source);
  // A file that ends before its size: EIO too.
  source = open_source_failing_at(std::vector<std::uint8_t>(100, 1), 100);
  EXPECT_EQ(read_open_file(source, 200, &bytes), FileFailure::system(EIO));
  std::fclose(source);
}

}  // namespace
}  // namespace common
