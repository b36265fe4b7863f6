// The packer: folders packed and read back for both games (Cyrillic
// names, empty files and folders, a file of a few MB, identical files,
// the kinds that must be stored), the same bytes on every run and for any
// number of threads, volumes and the split, chunk 0's padding, and the
// folders it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_reader.h"
#include "archive/body.h"
#include "common/cp1251.h"
#include "archive/packer.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// From C++20 on, u8 literals are made of char8_t, which std::string does not take; reading them
// through a char pointer is allowed and keeps the bytes.
std::string u8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }
// The other way round: a path built from char8_t is taken as UTF-8 on every platform, while one
// built from char follows the platform's narrow encoding, which would spoil the Cyrillic names on
// Windows.
fs::path u8path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// A few MB that LZO1X halves: words from a small vocabulary.
std::string few_megabytes() {
  // The seed is fixed and the standard defines mt19937's output, so the text is the same on every
  // run; the test that compares whole archives needs that.
  std::mt19937 random(3);
  // The number of words has to match the 7 in the loop below.
  const char* words[] = {"vertex ", "bone ", "texture ", "motion ", "0.5 ", "1.25 ", "\r\n"};
  std::string text;
  while (text.size() < 3 * 1024 * 1024) text += words[random() % 7];
  return text;
}

// A folder on disk together with the list of what an archive of it must hold. Each file stands for
// one case that the tests look up by name, so changing its size or content can change what they
// expect.
struct ModFolder {
  ScratchDirectory scratch;
  // Initialised from scratch, which must therefore stay declared before it.
  fs::path root = scratch.path() / "mod";
  std::map<std::string, std::string> files;  // name in the archive (UTF-8) -> bytes

  ModFolder() {
    add("configs/system.ltx", "[section]\r\nkey = value\r\n");
    add(u8(u8"textures/дерево/кора.dds"), std::string(2000, 'k'));
    add("textures/empty.dds", "");
    // These two have the same bytes under different names, for the shared body.
    add("configs/copy_a.ltx", std::string(500, 'c'));
    add("configs/copy_b.ltx", std::string(500, 'c'));
    // This file and the video are one repeated byte, which LZO1X would shrink well. If they come
    // out stored, it is because of their kind and not because compression gained nothing.
    add("levels/l01/level.geom", std::string(4000, 'g'));
    add("videos/intro.ogm", std::string(4000, 'v'));
    add("meshes/big.ogf", few_megabytes());
    add("Upper/Case.TXT", "case");
    // Not in files, as it has no bytes to compare; the round trip looks for its folder entry
    // instead.
    fs::create_directories(root / "sounds" / "empty_folder");
  }
  void add(const std::string& name, const std::string& bytes) {
    const fs::path path = root / u8path(name);
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(write_file(path, bytes));
    // The packer writes names in lower case, so the expected key is lowered too. Only A to Z
    // change: the bytes of Cyrillic letters in UTF-8 lie outside that range, and the Cyrillic name
    // above is already in lower case. "Upper/Case.TXT" becomes "upper/case.txt", its slashes still
    // as on disk.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    files[lower] = bytes;
  }
  // Callers put the output beside root and not in it, so an archive is never among the files of a
  // later run. With split left at 0 the round trip expects a single volume.
  archive::PackResult pack(const std::string& out, archive::PackGame game, unsigned jobs = 2,
                           std::uint64_t split = 0) {
    archive::PackOptions options;
    options.folder = root.string();
    options.out = out;
    options.game = game;
    options.jobs = jobs;
    options.split_bytes = split;
    return archive::pack_folder(options);
  }
};

std::string body_of(const archive::Archive& a, const archive::Entry& e) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(archive::read_body(*a.file, e, &bytes).ok()) << e.name;
  return std::string(bytes.begin(), bytes.end());
}

TEST(Packer, RoundTripsAFolderForEachGame) {
  for (archive::PackGame game : {archive::PackGame::COP, archive::PackGame::SOC}) {
    // A new folder for each game, so that both can write mod.db.
    ModFolder mod;
    const std::string out = mod.scratch.file("mod.db");
    const archive::PackResult packed = mod.pack(out, game);
    ASSERT_TRUE(packed.ok()) << static_cast<int>(packed.problems[0].error);
    ASSERT_EQ(packed.volumes.size(), 1u);
    EXPECT_EQ(packed.volumes[0].path, out);
    // copy_b.ltx reuses the body of copy_a.ltx, which makes one shared file.
    EXPECT_EQ(packed.shared, 1u);
    const archive::OpenedArchive opened = archive::open_archive(out);
    ASSERT_TRUE(opened.ok());
    const archive::Archive& a = opened.archive;
    // The two games differ in the container: COP gets a header chunk with these values, SOC has
    // none and its table is written with the world-wide key.
    if (game == archive::PackGame::COP) {
      EXPECT_EQ(a.layout, archive::Layout::RELEASE_WITH_HEADER);
      EXPECT_EQ(*a.header->value("auto_load"), "true");
      EXPECT_EQ(*a.header->value("entry_point"), "$fs_root$\\gamedata\\");
      EXPECT_EQ(*a.header->value("level_name"), "single");
      EXPECT_EQ(*a.header->value("level_ver"), "1.0");
    } else {
      EXPECT_EQ(a.layout, archive::Layout::RELEASE);
      EXPECT_EQ(a.key, archive::TableKey::WORLDWIDE);
    }
    EXPECT_TRUE(a.notes.empty());
    // The pointers lead into a.entries and hold as long as opened does. Archive names are cp1251
    // and are turned into UTF-8 to match the keys of mod.files.
    std::map<std::string, const archive::Entry*> by_name;
    bool folders_first = true, seen_file = false;
    for (const archive::Entry& e : a.entries) {
      by_name[common::cp1251_to_utf8(e.name)] = &e;
      // Turns false at the first folder that comes after a file.
      if (e.folder() && seen_file) folders_first = false;
      seen_file = seen_file || !e.folder();
    }
    EXPECT_TRUE(folders_first);
    for (const auto& [name, bytes] : mod.files) {
      std::string archived = name;
      for (char& c : archived) c = c == '/' ? '\\' : c;
      // Checked before the lookup below, because operator[] would insert a null pointer for a name
      // that is missing.
      ASSERT_TRUE(by_name.count(archived)) << archived;
      EXPECT_EQ(body_of(a, *by_name[archived]), bytes) << archived;
    }
    // Folder entries end in a backslash, which is how these names differ from a file's.
    EXPECT_TRUE(by_name.count("sounds\\empty_folder\\"));
    EXPECT_TRUE(by_name.count(u8(u8"textures\\дерево\\")));
    // The name in the table itself is in lower case, not just the key used here.
    EXPECT_EQ(by_name["upper\\case.txt"]->name, "upper\\case.txt");
    // Identical files share one body; the streamed kinds and what LZO1X
    // cannot shrink are stored; the rest is LZO1X.
    EXPECT_EQ(by_name["configs\\copy_a.ltx"]->offset, by_name["configs\\copy_b.ltx"]->offset);
    EXPECT_EQ(by_name["levels\\l01\\level.geom"]->kind, archive::BodyKind::STORED);
    EXPECT_EQ(by_name["videos\\intro.ogm"]->kind, archive::BodyKind::STORED);
    EXPECT_EQ(by_name["upper\\case.txt"]->kind, archive::BodyKind::STORED);
    EXPECT_EQ(by_name["meshes\\big.ogf"]->kind, archive::BodyKind::LZO);
    EXPECT_LT(by_name["meshes\\big.ogf"]->size_stored, by_name["meshes\\big.ogf"]->size_real);
    EXPECT_EQ(by_name["textures\\empty.dds"]->size_real, 0u);
  }
}

// One thread twice compares two runs; 4 and 7 threads then show that the order in which workers
// finish does not reach the file.
TEST(Packer, GivesTheSameBytesOnEveryRunAndForAnyNumberOfThreads) {
  ModFolder mod;
  std::vector<std::string> bytes;
  for (unsigned jobs : {1u, 1u, 4u, 7u}) {
    // The count of results so far numbers the outputs mod0.db to mod3.db, so none overwrites
    // another.
    const std::string out = mod.scratch.file("mod" + std::to_string(bytes.size()) + ".db");
    ASSERT_TRUE(mod.pack(out, archive::PackGame::COP, jobs).ok());
    bytes.push_back(read_file(out).value_or(""));
  }
  // Compared inside EXPECT_TRUE so that a failure prints the index and not megabytes of archive.
  for (std::size_t i = 1; i < bytes.size(); ++i) EXPECT_TRUE(bytes[i] == bytes[0]) << i;
}

TEST(Packer, SplitsIntoVolumesBelowTheSize) {
  ModFolder mod;
  const std::string out = mod.scratch.file("mod.db");
  // Well above the 11028 bytes that the small files add up to, and far below the 3 MiB of big.ogf,
  // so both branches below are reached.
  const std::uint64_t split = 64 * 1024;
  const archive::PackResult packed = mod.pack(out, archive::PackGame::COP, 3, split);
  ASSERT_TRUE(packed.ok());
  ASSERT_GE(packed.volumes.size(), 2u);
  std::map<std::string, std::string> found;
  for (std::size_t v = 0; v < packed.volumes.size(); ++v) {
    const std::string name = mod.scratch.file("mod.db" + std::to_string(v));
    EXPECT_EQ(packed.volumes[v].path, name);
    const archive::OpenedArchive opened = archive::open_archive(name);
    ASSERT_TRUE(opened.ok()) << name;
    // Sums the unpacked sizes, which tells the volume with the oversized file from the others even
    // when that file is compressed.
    std::uint64_t file_bytes = 0;
    for (const archive::Entry& e : opened.archive.entries) {
      if (!e.folder()) found[common::cp1251_to_utf8(e.name)] = body_of(opened.archive, e);
      file_bytes += e.size_real;
    }
    // Below the split, but for a file larger than it, alone in its volume.
    if (file_bytes < split) {
      EXPECT_LT(opened.archive.file_size, split) << name;
    } else {
      // One entry means that not even a folder shares the volume with the large file.
      EXPECT_EQ(opened.archive.entries.size(), 1u) << name;
    }
  }
  // When volumes are numbered, nothing is written under the name without a number.
  EXPECT_FALSE(fs::exists(out));
  // Names are gathered over all volumes, so a file left out at a boundary makes the count fall
  // short.
  EXPECT_EQ(found.size(), mod.files.size());
  // A digit at the end of the given name gives way to the volume's number; a single volume keeps
  // its name as it is.
  EXPECT_EQ(archive::volume_names("x/mod.xdb7", 2), (std::vector<std::string>{"x/mod.xdb0", "x/mod.xdb1"}));
  EXPECT_EQ(archive::volume_names("mod.db", 1), (std::vector<std::string>{"mod.db"}));
}

// Empty files with long names: the table is longer than everything else,
// and chunk 0 is padded until the file is not shorter than the table.
TEST(Packer, PadsChunkZeroToTheDecodedTable) {
  ScratchDirectory scratch;
  const fs::path root = scratch.path() / "mod";
  for (int i = 0; i < 40; ++i) {
    const fs::path file = root / ("name_that_is_long_enough_to_pad_the_table_" + std::to_string(i) + ".ltx");
    fs::create_directories(root);
    ASSERT_TRUE(write_file(file, std::string()));
  }
  archive::PackOptions options;
  options.folder = root.string();
  options.out = scratch.file("pad.db");
  ASSERT_TRUE(archive::pack_folder(options).ok());
  const archive::OpenedArchive opened = archive::open_archive(options.out);
  ASSERT_TRUE(opened.ok());
  EXPECT_GE(opened.archive.file_size, opened.archive.table_bytes);
  // The packed folder itself gets no entry, so there are as many entries as files.
  EXPECT_EQ(opened.archive.entries.size(), 40u);
}

TEST(Packer, RefusesWhatTheEngineCannotTake) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    archive::PackError error;
  };
  const Case cases[] = {
      {"an empty folder", {}, archive::PackError::FOLDER_EMPTY},
      {"names that differ only in case", {"a/File.ltx", "a/file.LTX"}, archive::PackError::NAME_CLASH},
      {"a name cp1251 lacks", {u8(u8"textures/日本.dds")}, archive::PackError::NAME_NOT_CP1251},
      {"a mounted path of 256 bytes", {std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(46, 'f')},
       archive::PackError::PATH_TOO_LONG},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    const fs::path root = scratch.path() / "mod";
    fs::create_directories(root);
    for (const std::string& file : c.files) {
      const fs::path path = root / u8path(file);
      // Errors here and in the write are left alone on purpose of the count below, which notices
      // files that were not created.
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      write_file(path, std::string("x"));
    }
    // A file system that does not tell case apart holds one file of the
    // two; one whose paths are short (Windows without long paths) none of
    // the longest.
    std::size_t on_disk = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      on_disk += it->is_regular_file();
    // Skips the case when the disk could not hold it, as the packer would then see a different
    // folder. The empty folder is not skipped, since 0 is not below 0.
    if (ec || on_disk < c.files.size()) continue;
    archive::PackOptions options;
    options.folder = root.string();
    options.out = scratch.file("out.db");
    const archive::PackResult result = archive::pack_folder(options);
    // Fatal, because the next line reads the first problem and needs one to exist.
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.problems[0].error, c.error) << c.what;
    // A refusal must leave no output behind.
    EXPECT_FALSE(fs::exists(options.out)) << c.what;
  }
}

}  // namespace
