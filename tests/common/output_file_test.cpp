// The write contract of every file the tools create: a file is kept only
// when the writer keeps it after its last byte; one that was not kept, or
// whose bytes did not all reach it, is gone; a link named as the
// destination is never taken away; a set of files is kept whole or not at
// all.

#include "common/output_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/file_open.h"
#include "tests/support/failing_streams.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#if !defined(_WIN32)
#include "tests/support/file_size_limit.h"
#endif

namespace common {
namespace {

namespace fs = std::filesystem;

bool put(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

TEST(OutputFile, KeptFileHoldsEveryByteAndOneNotKeptIsGone) {
  ScratchDirectory scratch;
  const std::string kept = scratch.file("kept.bin"), dropped = scratch.file("dropped.bin"),
                    discarded = scratch.file("discarded.bin");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(kept.c_str()));
    ASSERT_TRUE(put(file.stream(), std::string("line\n\0end", 9)));
    EXPECT_TRUE(file.keep());
    EXPECT_EQ(file.stream(), nullptr);
  }
  EXPECT_EQ(read_file(kept), std::string("line\n\0end", 9));
  {
    OutputFile file;
    ASSERT_TRUE(file.open(dropped.c_str()));
    ASSERT_TRUE(put(file.stream(), "half"));
  }  // a writer that returns early
  EXPECT_FALSE(fs::exists(dropped));
  OutputFile file;
  ASSERT_TRUE(file.open(discarded.c_str()));
  file.discard();
  EXPECT_FALSE(fs::exists(discarded));
  EXPECT_FALSE(file.keep()) << "nothing is held after discard()";
}

TEST(OutputFile, FileThatCannotBeCreatedLeavesNothing) {
  ScratchDirectory scratch;
  OutputFile file;
  EXPECT_FALSE(file.open(scratch.file("no/such/folder/out.bin").c_str()));
  EXPECT_EQ(file.stream(), nullptr);
  EXPECT_FALSE(fs::exists(scratch.file("no")));
  EXPECT_FALSE(file.open(nullptr));
}

// A moved file belongs to its new holder: the old one neither closes nor
// removes it.
TEST(OutputFile, MovedFileIsKeptByItsNewHolder) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("moved.bin");
  OutputFile second;
  {
    OutputFile first;
    ASSERT_TRUE(first.open(path.c_str()));
    second = std::move(first);
  }
  ASSERT_NE(second.stream(), nullptr);
  ASSERT_TRUE(put(second.stream(), "moved"));
  EXPECT_TRUE(second.keep());
  EXPECT_EQ(read_file(path), "moved");
}

TEST(OutputFile, WriteThatFailsHalfWayLeavesNoFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "the file size limit is POSIX only (tests/support/file_size_limit.h)";
#else
  ScratchDirectory scratch;
  const std::string path = scratch.file("big.bin");
  const std::string block(4096, 'x');
  FileSizeLimit limit(1024);
  if (!limit.active()) GTEST_SKIP() << "no file size limit can be set here";
  OutputFile file;
  ASSERT_TRUE(file.open(path.c_str()));
  put(file.stream(), block);  // may fail now or only at the flush
  EXPECT_FALSE(file.keep());
  EXPECT_FALSE(fs::exists(path)) << "a partial file is left";
#endif
}

// A failed write takes away the plain file it made, never what the
// destination named when that is not a plain file: here a link to the full
// device, where every write fails.
TEST(OutputFile, FailedWriteThroughALinkLeavesTheLinkAlone) {
  if (!full_device_present()) GTEST_SKIP() << "no full device here";
  ScratchDirectory scratch;
  const std::string link = scratch.file("full.bin");
  fs::create_symlink(FULL_DEVICE, link);
  OutputFile file;
  ASSERT_TRUE(file.open(link.c_str()));
  put(file.stream(), "bytes");
  EXPECT_FALSE(file.keep());
  EXPECT_TRUE(fs::is_symlink(link));
}

// On Windows the file is created and removed through the extended-length
// form of the path.
TEST(OutputFile, PathsBeyondMaxPathAreKeptAndRemoved) {
  ScratchDirectory scratch;
  fs::path dir = scratch.path();
  for (int i = 0; i < 7; ++i) dir /= std::string(40, 'o');
#if defined(_WIN32)
  fs::create_directories(fs::path(L"\\\\?\\" + dir.lexically_normal().wstring()));
#else
  fs::create_directories(dir);
#endif
  const std::string kept = dir.string() + "/kept.bin", dropped = dir.string() + "/dropped.bin";
  ASSERT_GT(kept.size(), 300u);
  {
    OutputFile file;
    ASSERT_TRUE(file.open(kept.c_str()));
    ASSERT_TRUE(put(file.stream(), "kept"));
    EXPECT_TRUE(file.keep());
    OutputFile not_kept;
    ASSERT_TRUE(not_kept.open(dropped.c_str()));
  }
  std::FILE* in = open_file(kept.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::fclose(in);
  EXPECT_EQ(open_file(dropped.c_str(), "rb"), nullptr) << "the file not kept is still there";
}

bool open_and_put(OutputFileSet& set, const std::string& path, const std::string& text) {
  std::FILE* stream = set.open(path.c_str());
  return stream != nullptr && put(stream, text);
}

// A scene and the files beside it: kept all together, or none is left.
class OutputFileSetTest : public ::testing::Test {
 protected:
  std::vector<std::string> paths() const {
    return {scratch_.file("scene.gltf"), scratch_.file("scene.bin"), scratch_.file("texture.png")};
  }
  bool any_exists() const {
    for (const std::string& path : paths())
      if (fs::exists(path)) return true;
    return false;
  }
  ScratchDirectory scratch_;
};

TEST_F(OutputFileSetTest, KeepsEveryFileOfTheSet) {
  OutputFileSet set;
  for (const std::string& path : paths()) ASSERT_TRUE(open_and_put(set, path, path));
  EXPECT_TRUE(set.keep_all());
  for (const std::string& path : paths()) EXPECT_EQ(read_file(path), path);
}

TEST_F(OutputFileSetTest, SetNotKeptLeavesNoneOfItsFiles) {
  {
    OutputFileSet set;
    for (const std::string& path : paths()) ASSERT_TRUE(open_and_put(set, path, "written"));
  }  // a writer that failed before the end
  EXPECT_FALSE(any_exists());

  OutputFileSet set;
  for (const std::string& path : paths()) ASSERT_NE(set.open(path.c_str()), nullptr);
  set.discard_all();
  EXPECT_FALSE(any_exists());
  EXPECT_TRUE(set.keep_all()) << "an empty set keeps nothing, and nothing failed";
}

// A file that cannot be created is not part of the set; the writer stops,
// and the files it made before are taken away with the set.
TEST_F(OutputFileSetTest, FileThatCannotBeCreatedLeavesTheSetAsItWas) {
  {
    OutputFileSet set;
    ASSERT_NE(set.open(paths()[0].c_str()), nullptr);
    EXPECT_EQ(set.open(scratch_.file("no/such/folder/scene.bin").c_str()), nullptr);
  }
  EXPECT_FALSE(any_exists());
}

// One file whose bytes did not all reach it takes every file of the set
// with it, those written in full included.
TEST_F(OutputFileSetTest, OneFailedFileRemovesThemAll) {
#if defined(_WIN32)
  GTEST_SKIP() << "the file size limit is POSIX only (tests/support/file_size_limit.h)";
#else
  FileSizeLimit limit(1024);
  if (!limit.active()) GTEST_SKIP() << "no file size limit can be set here";
  OutputFileSet set;
  std::vector<std::string> files = paths();
  ASSERT_TRUE(open_and_put(set, files[0], "small"));
  open_and_put(set, files[1], std::string(4096, 'x'));  // may fail now or only as it is closed
  ASSERT_TRUE(open_and_put(set, files[2], "small"));
  EXPECT_FALSE(set.keep_all());
  EXPECT_FALSE(any_exists());
#endif
}

}  // namespace
}  // namespace common
