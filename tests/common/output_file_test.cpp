// The write contract of every file the tools create: the bytes go to a
// temporary file beside the destination, which takes its place only when
// the writer keeps it after its last byte; after any failure the file that
// was there before is there byte for byte and nothing else is left; a link
// has the file it names replaced; a file that cannot be written is refused;
// a replaced file keeps its mode; a device is written directly; a set of
// files takes its place whole, its main file last.

#include "common/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/file_open.h"
#include "tests/support/failing_streams.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/file_size_limit.h"
#if defined(_WIN32)
#include "common/windows_headers.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common {
namespace {

namespace fs = std::filesystem;

bool put(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// The names in a folder, hidden ones included.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

const std::string EARLIER("earlier\0bytes\r\n", 15);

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
  EXPECT_EQ(file.failure(), FileFailure::system(ENOENT));  // no such folder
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

// Every way a run can end without keeping its file: the earlier file is
// there byte for byte, with nothing beside it; with no earlier file,
// nothing is left at all.
TEST(OutputFile, FailedRunKeepsTheEarlierFileAndLeavesNothing) {
  enum Ending { NOT_KEPT, DISCARDED, WRITE_FAILS_HALF_WAY, RENAME_FAILS };
  const struct {
    const char* name;
    Ending ending;
  } cases[] = {
      {"a writer that returns early", NOT_KEPT},
      {"discard()", DISCARDED},
      {"a write past the file size limit", WRITE_FAILS_HALF_WAY},
      {"a rename that fails", RENAME_FAILS},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", earlier file" : ", no earlier file"));
      ScratchDirectory scratch;
      const std::string path = scratch.file("out.bin");
      if (earlier) {
        ASSERT_TRUE(write_file(path, EARLIER));
      }
      const std::set<std::string> before = entries(scratch.path());
      if (c.ending == WRITE_FAILS_HALF_WAY) {
        FileSizeLimit limit(1024);
        if (!limit.active()) continue;  // Windows has no such limit
        OutputFile file;
        ASSERT_TRUE(file.open(path.c_str()));
        put(file.stream(), std::string(4096, 'x'));  // may fail now or only at the flush
        EXPECT_FALSE(file.keep());
      } else {
        OutputFile file;
        ASSERT_TRUE(file.open(path.c_str()));
        ASSERT_TRUE(put(file.stream(), std::string(4096, 'x')));
        EXPECT_EQ(read_file(path), earlier ? std::optional<std::string>(EARLIER) : std::nullopt)
            << "the destination changed before keep()";
        if (c.ending == DISCARDED) file.discard();
        if (c.ending == RENAME_FAILS) {
          // A folder that takes the destination's name while the file is
          // written: no file can be renamed over it.
          fs::remove(path);
          fs::create_directories(scratch.path() / "out.bin" / "inside");
          EXPECT_FALSE(file.keep());
          EXPECT_TRUE(fs::is_directory(path));
          EXPECT_EQ(entries(scratch.path()), std::set<std::string>{"out.bin"});
          continue;
        }
      }
      EXPECT_EQ(read_file(path), earlier ? std::optional<std::string>(EARLIER) : std::nullopt);
      EXPECT_EQ(entries(scratch.path()), before);
    }
  }
}

// Until it is kept, the file is a hidden one of this run's own beside the
// destination, named after it; two runs never share one.
TEST(OutputFile, BytesGoToATemporaryFileOfTheirOwnUntilKept) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("out.bin");
  OutputFile first, second;
  ASSERT_TRUE(first.open(path.c_str()));
  ASSERT_TRUE(second.open(path.c_str()));
  const std::set<std::string> names = entries(scratch.path());
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    EXPECT_TRUE(name.starts_with(".out.bin.")) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
  }
  ASSERT_TRUE(put(first.stream(), "first"));
  ASSERT_TRUE(put(second.stream(), "second"));
  EXPECT_TRUE(first.keep());
  EXPECT_EQ(read_file(path), "first");
  EXPECT_TRUE(second.keep());
  EXPECT_EQ(read_file(path), "second");
  EXPECT_EQ(entries(scratch.path()), std::set<std::string>{"out.bin"});
}

// The name part of a path, after its last separator.
std::string name_in(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

#if defined(_WIN32)
// Windows programs take narrow paths in the ANSI code page: € (U+20AC) in
// its form there; empty when the code page has no €.
std::string euro_as_given() {
  BOOL lossy = FALSE;
  char bytes[8] = {};
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u20AC", 1, bytes, sizeof bytes, nullptr, &lossy);
  return length <= 0 || lossy ? std::string() : std::string(bytes, static_cast<std::size_t>(length));
}
// The bytes of a name in UTF-8, as a Linux file system would hold it.
std::size_t utf8_bytes(const std::string& name) {
  wchar_t wide[1024];
  const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide, 1024);
  return static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr));
}
#else
std::string euro_as_given() { return "\xE2\x82\xAC"; }
std::size_t utf8_bytes(const std::string& name) { return name.size(); }
#endif

// A file name holds 255 bytes at most on Linux (and 255 UTF-16 units on
// Windows, which 255 bytes of UTF-8 never exceed). The temporary name
// ".NAME.PID-N.tmp" of a long destination keeps the longest start of NAME
// that fits in 255 bytes, in whole characters: after ".PID-N.tmp" (E
// bytes, 12 for a 5-digit PID and a 1-digit N) and the leading dot, 254 - E
// bytes are left: a name of 250 ASCII bytes keeps 254 - E of them (a
// temporary name of 255 bytes); € is 3 bytes of UTF-8, so a name of 83 €
// after S ASCII bytes keeps the S bytes and (254 - E - S) / 3 €, rounded
// down (E = 12: 80 € for S = 0, 1 and 2, of 240, 241 and 242 bytes, where
// a cut between bytes would keep 2 bytes, 1 byte and none of the 81st).
// The destination is written all the same, and nothing else is left.
TEST(OutputFile, LongNameIsWrittenThroughATemporaryNameOf255BytesAtMost) {
  const std::string euro = euro_as_given();
  const struct {
    const char* name;
    std::string start;   // ASCII bytes before the €
    std::size_t euros;   // € after them
  } cases[] = {
      {"250 ASCII bytes", std::string(246, 'n') + ".bin", 0},
      {"83 euro signs, 249 bytes", "", 83},
      {"1 ASCII byte and 83 euro signs, 250 bytes", "a", 83},
      {"2 ASCII bytes and 83 euro signs, 251 bytes", "ab", 83},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.euros > 0 && euro.empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the ANSI code page has no euro sign\n";
      continue;
    }
    std::string name = c.start;
    for (std::size_t i = 0; i < c.euros; ++i) name += euro;
    ScratchDirectory scratch;
    const std::string destination = scratch.path().string() + "/" + name;
    StagedFile staged;
    ASSERT_TRUE(staged.create(destination.c_str()));
    const std::string temporary = name_in(staged.write_path());
    // ".PID-N.tmp": the PID is this process's, N whatever count it had.
    const std::string pid = std::to_string(current_process_id());
    const std::size_t dash = temporary.rfind('-');
    ASSERT_NE(dash, std::string::npos) << temporary;
    ASSERT_TRUE(temporary.ends_with(".tmp")) << temporary;
    const std::string end = "." + pid + temporary.substr(dash, temporary.size() - dash);
    const std::size_t room = 254 - end.size();
    std::string expected = ".";
    if (c.euros == 0) {
      expected += name.substr(0, room);
      EXPECT_EQ(utf8_bytes(temporary), 255u);
    } else {
      expected += c.start;
      for (std::size_t i = 0; i < (room - c.start.size()) / 3; ++i) expected += euro;
    }
    expected += end;
    EXPECT_EQ(temporary, expected);
    EXPECT_LE(utf8_bytes(temporary), 255u);

    std::FILE* out = open_file(staged.write_path().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(put(out, "long name"));
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_TRUE(staged.commit());
    std::FILE* in = open_file(destination.c_str(), "rb");
    ASSERT_NE(in, nullptr) << "the destination was not written";
    char read[16] = {};
    EXPECT_EQ(std::fread(read, 1, sizeof read, in), 9u);
    std::fclose(in);
    EXPECT_EQ(std::string(read), "long name");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1)
        << "a temporary file is left";
  }
}

#if !defined(_WIN32)

// A link named as the destination, relative or absolute, to a file there
// or not yet there: the file it names takes the bytes, written beside that
// file; the link stays. A failed run leaves that file as it was.
TEST(OutputFile, LinkedDestinationHasTheFileItNamesReplaced) {
  for (const bool target_exists : {true, false}) {
    for (const bool relative : {true, false}) {
      SCOPED_TRACE(std::string(target_exists ? "target there" : "target not there") +
                   (relative ? ", relative link" : ", absolute link"));
      ScratchDirectory scratch;
      fs::create_directory(scratch.path() / "files");
      fs::create_directory(scratch.path() / "links");
      const fs::path target = scratch.path() / "files" / "target.bin", link = scratch.path() / "links" / "out.bin";
      if (target_exists) {
        ASSERT_TRUE(write_file(target, EARLIER));
      }
      const fs::path named = relative ? fs::path("../files/target.bin") : target;
      fs::create_symlink(named, link);
      {
        OutputFile file;
        ASSERT_TRUE(file.open(link.string().c_str()));
        ASSERT_TRUE(put(file.stream(), "dropped"));
      }
      EXPECT_EQ(read_file(target), target_exists ? std::optional<std::string>(EARLIER) : std::nullopt);
      OutputFile file;
      ASSERT_TRUE(file.open(link.string().c_str()));
      ASSERT_TRUE(put(file.stream(), "new"));
      EXPECT_TRUE(file.keep());
      EXPECT_EQ(read_file(target), "new");
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link), named);
      EXPECT_EQ(entries(scratch.path() / "files"), std::set<std::string>{"target.bin"});
      EXPECT_EQ(entries(scratch.path() / "links"), std::set<std::string>{"out.bin"});
    }
  }
}

// Refused as a plain fopen would refuse it: open() fails, and nothing
// changes, the file's mode included. Root may write any file: the cases
// that only permissions refuse are skipped then.
TEST(OutputFile, DestinationThatCannotBeWrittenIsRefusedAndUntouched) {
  enum Kind { READ_ONLY_FILE, FILE_IN_READ_ONLY_FOLDER, FOLDER };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"a read-only file", READ_ONLY_FILE},
      {"a file in a folder where no file can be created", FILE_IN_READ_ONLY_FOLDER},
      {"a folder", FOLDER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const fs::path folder = scratch.path() / "folder";
    fs::create_directory(folder);
    const fs::path path = folder / "out.bin";
    if (c.kind == FOLDER) {
      fs::create_directory(path);
    } else {
      ASSERT_TRUE(write_file(path, EARLIER));
      fs::permissions(c.kind == READ_ONLY_FILE ? path : folder,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      const fs::path probe = c.kind == READ_ONLY_FILE ? path : folder;
      if (access(probe.c_str(), W_OK) == 0) {
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
        std::cout << "[ SKIPPED  ] " << c.name << ": this user may write it all the same\n";
        continue;
      }
    }
    const fs::perms mode_before = fs::status(path).permissions();
    const std::set<std::string> before = entries(folder);
    OutputFile file;
    EXPECT_FALSE(file.open(path.string().c_str()));
    EXPECT_EQ(file.stream(), nullptr);
    EXPECT_EQ(file.failure(), c.kind == FOLDER ? FileFailure::of(FileFailure::Kind::FOLDER) : FileFailure::system(EACCES));
    EXPECT_EQ(entries(folder), before);
    EXPECT_EQ(fs::status(path).permissions(), mode_before);
    if (c.kind != FOLDER) {
      EXPECT_EQ(read_file(path), EARLIER);
    }
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);  // for the scratch's removal
  }
}

// With a umask of 022, fopen gives a new file 0644 and a umask of 077 gives
// 0600; a replaced file keeps its own mode, whatever the umask.
TEST(OutputFile, ReplacedFileKeepsItsModeAndANewOneGetsWhatFopenGives) {
  const struct {
    mode_t umask;
    mode_t earlier;  // 0: no earlier file
    mode_t expected;
  } cases[] = {
      {022, 0, 0644}, {077, 0, 0600}, {022, 0604, 0604}, {077, 0664, 0664}, {022, 0755, 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", earlier mode " << c.earlier);
    ScratchDirectory scratch;
    const std::string path = scratch.file("out.bin");
    if (c.earlier != 0) {
      ASSERT_TRUE(write_file(path, EARLIER));
      ASSERT_EQ(chmod(path.c_str(), c.earlier), 0);
    }
    const mode_t saved = umask(c.umask);
    OutputFile file;
    const bool opened = file.open(path.c_str());
    umask(saved);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(put(file.stream(), "new"));
    ASSERT_TRUE(file.keep());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
  }
}

// A device is written in place, and never removed, whatever the run does.
TEST(OutputFile, DeviceIsWrittenDirectlyAndNeverRemoved) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "discarded");
    OutputFile file;
    ASSERT_TRUE(file.open("/dev/null"));
    ASSERT_TRUE(put(file.stream(), "bytes"));
    if (kept)
      EXPECT_TRUE(file.keep());
    else
      file.discard();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

#endif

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
  EXPECT_EQ(file.failure(), FileFailure::system(ENOSPC));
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
  const std::vector<std::string> files = paths();
  EXPECT_EQ(set.replaced(), (std::vector<std::string>{files[1], files[2], files[0]}));
  EXPECT_EQ(entries(scratch_.path()), (std::set<std::string>{"scene.gltf", "scene.bin", "texture.png"}));
}

// The main file (the first opened) takes its place last: when a rename
// fails, replaced() names what had already been replaced, and every file
// not replaced is as it was. A folder that takes a destination's name
// while the files are written makes its rename fail.
TEST_F(OutputFileSetTest, MainFileGoesLastAndAFailedRenameTellsWhatWasReplaced) {
  const std::vector<std::string> files = paths();
  const struct {
    std::size_t blocked;
    std::vector<std::size_t> replaced;
  } cases[] = {{0, {1, 2}}, {1, {}}, {2, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(files[c.blocked]);
    for (const std::string& path : files) ASSERT_TRUE(write_file(path, EARLIER));
    OutputFileSet set;
    for (const std::string& path : files) ASSERT_TRUE(open_and_put(set, path, "new"));
    fs::remove(files[c.blocked]);
    fs::create_directories(fs::path(files[c.blocked]) / "inside");
    EXPECT_FALSE(set.keep_all());
    std::vector<std::string> expected;
    for (std::size_t i : c.replaced) expected.push_back(files[i]);
    EXPECT_EQ(set.replaced(), expected);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i == c.blocked) continue;
      const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), i) != c.replaced.end();
      EXPECT_EQ(read_file(files[i]), replaced ? "new" : EARLIER) << files[i];
    }
    EXPECT_EQ(entries(scratch_.path()), (std::set<std::string>{"scene.gltf", "scene.bin", "texture.png"}));
    fs::remove_all(files[c.blocked]);
  }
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
    EXPECT_EQ(set.failed_destination(), scratch_.file("no/such/folder/scene.bin"));
    EXPECT_EQ(set.failure(), FileFailure::system(ENOENT));
  }
  EXPECT_FALSE(any_exists());
}

// One file whose bytes did not all reach it fails the set before any file
// is replaced: every earlier file is as it was, and no file of the set is
// left, those written in full included.
TEST_F(OutputFileSetTest, OneFailedFileReplacesNothing) {
  FileSizeLimit limit(1024);
  if (!limit.active()) GTEST_SKIP() << "no file size limit can be set here";
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "earlier files" : "no earlier files");
    std::vector<std::string> files = paths();
    for (const std::string& path : files) {
      fs::remove(path);
      if (earlier) {
        ASSERT_TRUE(write_file(path, EARLIER));
      }
    }
    OutputFileSet set;
    ASSERT_TRUE(open_and_put(set, files[0], "small"));
    open_and_put(set, files[1], std::string(4096, 'x'));  // may fail now or only as it is closed
    ASSERT_TRUE(open_and_put(set, files[2], "small"));
    EXPECT_FALSE(set.keep_all());
    EXPECT_EQ(set.failed_destination(), files[1]);
    EXPECT_EQ(set.failure(), FileFailure::system(EFBIG));
    EXPECT_TRUE(set.replaced().empty());
    for (const std::string& path : files)
      EXPECT_EQ(read_file(path), earlier ? std::optional<std::string>(EARLIER) : std::nullopt) << path;
    EXPECT_EQ(entries(scratch_.path()).size(), earlier ? 3u : 0u);
  }
}

}  // namespace
}  // namespace common
