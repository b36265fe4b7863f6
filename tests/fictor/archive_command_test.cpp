// fictor archive run in-process: its usage errors, the listing (text and
// JSON), extraction (the later archive winning, case clashes, unsafe
// names refused, files already there, --force, damaged entries), verify,
// and pack then extract for both games, the bytes the same on every run.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/entry_names.h"
#include "fictor/fictor_texts.h"
#include "tests/support/archive_builder.h"
#include "tests/support/fictor_run.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Calls the archive subcommands as functions in this process and compares exit status, standard
// output and standard error with exact text. Most archives are assembled in memory with
// ArchiveBuilder, written into the fixture's scratch folder and handed to the command by path;
// tree_of then flattens what came out into a map that one comparison can check. Runs within a test
// build on each other, since the folder left by one extraction is the starting state of the next,
// so their order matters. Status 2 stands for a usage error, 1 for trouble with files or entries,
// 0 for success.
FictorRun run(std::vector<std::string> arguments) { return run_fictor_in_process(std::move(arguments)); }

// A u8 literal has the distinct type char8_t in C++20 and does not convert to std::string by
// itself. Viewing it as char is allowed by the aliasing rules; the copy ends at the first zero
// byte.
std::string u8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }
// Going through u8string makes the path constructor read the bytes as UTF-8. A plain std::string
// would be read in the narrow encoding of the system, which on Windows is a code page.
fs::path u8path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Every file below a folder: its path ('/', UTF-8) and bytes; folders end in '/'.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // The iterator gives entries in no fixed order; the map sorts them by name, so two trees compare
  // equal whatever order the file system returns.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // lexically_relative works on the path text alone, and the generic form uses '/' on every
    // system, so the expected names in the tests need no variant for Windows.
    const std::u8string relative = entry.path().lexically_relative(root).generic_u8string();
    std::string name(relative.begin(), relative.end());
    if (entry.is_directory()) {
      // Folders get entries of their own, so an empty folder that was lost, or one that should not
      // be there, makes the comparison fail.
      tree[name + "/"] = "";
    } else {
      // A file that cannot be read stays in the map under a marker text, so it shows up as a
      // difference instead of vanishing from the tree.
      tree[name] = read_file(entry.path()).value_or("(unreadable)");
    }
  }
  return tree;
}

// A whole archive as fixed bytes, independent of ArchiveBuilder. The size, CRC and offset expected
// in ListsTextAndJson belong to these bytes and have to change together with them.
constexpr std::string_view COP_ARCHIVE_HEX =
    "9a0200003f0000005b6865616465725d0d0a6175746f5f6c6f6164203d20747275650d0a656e7472795f706f696e74203d20"
    "2466735f726f6f74245c67616d65646174615c0d0a000000000700000078203d20310d0a010000801900000017000000d0e3"
    "327898238070a37a258f6eebf00009db8c0600";

TEST(FictorArchive, UsageErrors) {
  const FictorRun help = run({"--help"});
  EXPECT_NE(help.out.find("  archive list     list what archives"), std::string::npos) << help.out;
  // --help after a subcommand prints that subcommand's own usage on standard output, although the
  // required arguments are absent.
  EXPECT_EQ(run({"archive", "pack", "--help"}).out, fictor::text::ARCHIVE_PACK_USAGE);
  // The arguments of one run and the first line expected on standard error, without its newline.
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The test creates none of the files and folders named here, so each mistake has to be reported
  // from the arguments, ahead of any complaint that a path is missing.
  const Case cases[] = {
      {{"archive"}, "fictor archive: no subcommand given"},
      {{"archive", "list"}, "fictor archive list: missing argument: ARCHIVE..."},
      {{"archive", "extract", "a.db"}, "fictor archive extract: missing argument: OUT"},
      {{"archive", "extract", "a.db", "out", "-j", "0"}, "fictor archive extract: -j takes a number of files from 1 to 1024: 0"},
      {{"archive", "pack", "f", "o.db", "--game", "cs"}, "fictor archive pack: --game takes soc or cop, not: cs"},
      {{"archive", "pack", "f", "o.db", "--split", "0"}, std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_SPLIT_VALUE) + "0"},
      {{"archive", "pack", "f", "o.db", "--split", "5G"}, std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_SPLIT_VALUE) + "5G"},
      {{"archive", "pack", "f", "o.db", "--split", "10Q"}, std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_SPLIT_VALUE) + "10Q"},
      {{"archive", "pack", "f", "o.db", "--game", "soc", "--entry-point", "gamedata"},
       std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_ENTRY_POINT_WITH_SOC)},
      {{"archive", "pack", "f", "o.db", "--entry-point", "mods"},
       std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_ENTRY_POINT_VALUE) + "mods"},
      {{"archive", "pack", "f", "mp/o.xdb0", "--game", "soc"},
       std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_SOC_XDB) + "mp/o.xdb0"},
      {{"archive", "pack", "f", "o.zip"}, std::string("fictor archive pack: ") + std::string(fictor::text::ARCHIVE_OUT_NOT_ARCHIVE) + "o.zip"},
  };
  for (const Case& c : cases) {
    const FictorRun r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << c.error;
    // Just the first line is compared, so more text may follow it. If there is no newline, find
    // returns npos and substr takes the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error);
  }
}

// GoogleTest constructs a new fixture object for each test, so every test has its own scratch_
// member and shares no archive objects with another.
class ArchiveCommand : public ::testing::Test {
 protected:
  // Writes the bytes under the scratch folder and returns the full path, which the expected
  // messages repeat. It uses EXPECT because ASSERT cannot be used in a function that returns a
  // value; a failed write is recorded and the test goes on.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = scratch_.file(name);
    EXPECT_TRUE(write_file(path, bytes));
    return path;
  }
  // A builder that already holds the CoP header, returned by value, so that each caller adds
  // entries to a builder of its own.
  static ArchiveBuilder cop() {
    ArchiveBuilder b;
    b.header(std::string(ArchiveBuilder::COP_HEADER));
    return b;
  }
  ScratchDirectory scratch_;
};

TEST_F(ArchiveCommand, ListsTextAndJson) {
  const std::string a = write("a.db", from_hex(COP_ARCHIVE_HEX));
  const FictorRun text = run({"archive", "list", a});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, a + ": CS/CoP layout, table not encrypted, 1 entry (1 file, 0 folders)\n"
                          "  [header] auto_load = true\n"
                          "  [header] entry_point = $fs_root$\\gamedata\\\n"
                          "        SIZE       STORED      CRC  NAME\n"
                          "           7            7 cc168ff9  a.ltx\n");
  EXPECT_EQ(text.err, "");
  // Three bytes hold no file table, so this archive fails to open while the one named before it is
  // good.
  const std::string broken = write("broken.db", {1, 2, 3});
  const FictorRun json = run({"archive", "list", a, broken, "--json"});
  // One bad archive makes the status 1 but does not stop the listing: standard output must still
  // parse as JSON, and the reason goes to standard error.
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "fictor: " + broken + ": has no file table (chunk 1)\n");
  const nlohmann::json document = nlohmann::json::parse(json.out);
  // The document has one element for each archive named, in the order of the arguments, the failed
  // one included.
  ASSERT_EQ(document.size(), 2u);
  EXPECT_EQ(document[0]["layout"], "CS/CoP");
  EXPECT_EQ(document[0]["key"], "none");
  EXPECT_EQ(document[0]["header"]["auto_load"], "true");
  // The whole object is compared, so a missing or additional key fails too. The CRC is a number
  // here, where the text listing prints the same value as the hexadecimal cc168ff9.
  EXPECT_EQ(document[0]["entries"][0],
            nlohmann::json({{"name", "a.ltx"}, {"size", 7}, {"stored", 7}, {"crc", 0xCC168FF9u}, {"folder", false}, {"offset", 79}}));
  // The archive that could not be read keeps its place in the array, marked by an error flag.
  EXPECT_EQ(document[1]["error"], true);
}

TEST_F(ArchiveCommand, ExtractsTheLaterCopyAndSaysWhatItDid) {
  ArchiveBuilder first = cop();
  // Of these files, a.ltx has a namesake in the second archive, Case.ltx has one that differs in
  // case, and only.ltx has none.
  first.folder("configs\\").stored("configs\\a.ltx", "first").stored("configs\\only.ltx", "only").stored("configs\\Case.ltx", "one");
  ArchiveBuilder second = cop();
  second.compressed("configs\\a.ltx", std::string(400, 's')).stored("configs\\case.LTX", "two");
  const std::string a = write("a.db", first.build());
  const std::string b = write("b.db", second.build());
  const std::string out = scratch_.file("out");
  const FictorRun r = run({"archive", "extract", a, b, out});
  EXPECT_EQ(r.status, 0) << r.err;
  // The note covers the case clash alone; a.ltx, whose name is the same in both archives, is
  // replaced without one.
  EXPECT_EQ(r.err, "fictor: note: configs\\Case.ltx (" + a + ") and configs\\case.LTX (" + b +
                       ") differ only in case: the later is written\n");
  // Not a terminal: no status line, and no control character.
  EXPECT_EQ(r.err.find_first_of("\r\x1B"), std::string::npos);
  // The totals count what is written, not what is read: 400 bytes of a.ltx, 3 of case.LTX and 4 of
  // only.ltx make 407 in 3 files. The two replaced files are the first archive's a.ltx and
  // Case.ltx.
  EXPECT_EQ(r.out, "extracted 3 files (407 bytes) and 1 folder from 2 archives into " + out + "\n"
                   "2 files of an earlier archive replaced by a later one's copy\n");
  // The spelling of the later archive wins along with its bytes: case.LTX is there and Case.ltx is
  // not, also where the file system tells the two apart.
  const std::map<std::string, std::string> tree = tree_of(out);
  EXPECT_EQ(tree, (std::map<std::string, std::string>{{"configs/", ""},
                                                      {"configs/a.ltx", std::string(400, 's')},
                                                      {"configs/case.LTX", "two"},
                                                      {"configs/only.ltx", "only"}}));
  // Again: every file is there with its size and CRC.
  const FictorRun again = run({"archive", "extract", a, b, out, "--include", "configs/*.ltx"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("3 files already in " + out + " with the same size and CRC, left alone"), std::string::npos)
      << again.out;
  // A file that differs is kept, unless --force.
  ASSERT_TRUE(write_file(fs::path(out) / "configs" / "only.ltx", std::string("mine")));
  // "mine" and "only" are both 4 bytes long, so the size agrees and the CRC is what shows the
  // difference.
  const FictorRun kept = run({"archive", "extract", a, out, "--include", "**/only.ltx"});
  EXPECT_EQ(kept.status, 1);
  // The file on disk is named with '/', the entry with the '\' it has in the archive.
  EXPECT_EQ(kept.err, "fictor: " + out + "/configs/only.ltx differs from configs\\only.ltx in " + a +
                          "; kept (--force replaces it)\n");
  EXPECT_EQ(read_file(fs::path(out) / "configs" / "only.ltx"), "mine");
  EXPECT_EQ(run({"archive", "extract", a, out, "--include", "**/only.ltx", "--force"}).status, 0);
  EXPECT_EQ(read_file(fs::path(out) / "configs" / "only.ltx"), "only");
}

TEST_F(ArchiveCommand, RefusesNamesThatReachOutsideOrThatWindowsCannotHold) {
  // Some of these leave OUT by a '..' part, a leading '\' or a drive; others hold a character, an
  // ending, a device name or an empty part that Windows does not accept. The name with a zero byte
  // needs its length of 8 (3 + 1 + 4), or the string would end at "nul", which is a device name
  // and a different case.
  const std::vector<std::string> unsafe = {"..\\evil.ltx", "\\root.ltx", "c:\\drive.ltx", "a\\..\\..\\up.ltx",
                                           std::string("nul\0byte", 8), "ctl\x01.ltx", "what?.ltx", "dot.",
                                           "blank \\x.ltx", "CON", "aux.txt", "lpt1.ltx", "a\\\\b.ltx"};
  ArchiveBuilder b = cop();
  // A good entry ahead of the bad ones shows that refusing names does not keep the rest from being
  // written.
  b.stored("safe.ltx", "safe");
  for (const std::string& name : unsafe) b.stored(name, "bad");
  const std::string a = write("a.db", b.build());
  // OUT lies one level down, so that a name climbing one step out of it, such as ..\evil.ltx,
  // would land in inner, where the tree comparison below sees it.
  const std::string out = scratch_.file("inner/out");
  const FictorRun r = run({"archive", "extract", a, out});
  EXPECT_EQ(r.status, 1);
  for (const std::string& name : unsafe) EXPECT_NE(r.err.find(": refused: "), std::string::npos) << name;
  // One line for each refused entry and no other line, so neither a raw newline nor an additional
  // message may appear.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<std::ptrdiff_t>(unsafe.size()));
  EXPECT_NE(r.err.find("fictor: " + a + ": ..\\evil.ltx: refused: its name has a '..' part: it would be written outside OUT\n"),
            std::string::npos) << r.err;
  EXPECT_EQ(tree_of(scratch_.path() / "inner"), (std::map<std::string, std::string>{{"out/", ""}, {"out/safe.ltx", "safe"}}));
  EXPECT_FALSE(fs::exists(scratch_.path() / "evil.ltx"));
  EXPECT_NE(r.out.find(std::to_string(unsafe.size()) + " entries not written (said above)"), std::string::npos) << r.out;
}

TEST_F(ArchiveCommand, DamagedEntriesAreSaidAndNotWritten) {
  ArchiveBuilder b = cop();
  b.stored("good.ltx", "good").stored("bad_crc.ltx", "abc").compressed("bad_lzo.ltx", std::string(300, 'z'));
  // Flips one bit of the CRC in the record and leaves the bytes alone: 352441c2, the real CRC of
  // "abc", becomes 352441d2. This has to come before build().
  b.records()[1].crc ^= 0x10;
  // Overwrites the byte where the compressed body of bad_lzo.ltx begins, so decompression itself
  // fails, a different path from the CRC mismatch above.
  b.bodies()[b.records()[2].body] = 0xFF;
  const std::string a = write("a.db", b.build());
  const std::string out = scratch_.file("out");
  // With three jobs the entries may finish in varying order, so the messages below are searched
  // for one by one instead of being compared as a whole.
  const FictorRun r = run({"archive", "extract", a, out, "-j", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fictor: " + a + ": bad_crc.ltx: its CRC is 352441c2, not the 352441d2 of its record; not written\n"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("fictor: " + a + ": bad_lzo.ltx: its LZO1X bytes are damaged"), std::string::npos) << r.err;
  // Neither damaged entry leaves a file, not even a partial or empty one, and the good one is
  // still extracted.
  EXPECT_EQ(tree_of(out), (std::map<std::string, std::string>{{"good.ltx", "good"}}));
  // verify judges the same archive without an OUT folder and must come to the same two damaged
  // files.
  const FictorRun verify = run({"archive", "verify", a});
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(verify.out, a + ": 2 of 3 files damaged\n");
}

// Files that cannot be read or written, each named with why, as every
// command of fictor says it: the system's own text (compared at run time),
// or what stands at the path; the permissions met by a user whom they bind.
TEST_F(ArchiveCommand, FilesThatCannotBeReadOrWrittenAreNamedWithWhy) {
  // The runs further down as an unprivileged user have to pass through this folder to reach the
  // files in it.
  fs::permissions(scratch_.path(), fs::perms::all);
  const std::string missing = scratch_.file("missing.db");
  const std::string empty = write("empty.db", {});
  const std::string folder = scratch_.file("folder.db");
  fs::create_directory(folder);
  const std::string out = scratch_.file("out");
  const struct {
    std::string archive, reason;
  } sources[] = {{missing, std::strerror(ENOENT)}, {empty, "the file is empty"}, {folder, "it is a folder"}};
  // Three sources by three subcommands give nine runs, and the message has to be the same
  // whichever subcommand meets the file.
  for (const auto& source : sources) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"archive", "list", source.archive}, {"archive", "verify", source.archive},
          {"archive", "extract", source.archive, out}}) {
      const FictorRun r = run(arguments);
      EXPECT_EQ(r.status, 1) << arguments[1];
      EXPECT_EQ(r.err, "fictor: cannot read " + source.archive + ": " + source.reason + "\n") << arguments[1];
    }
  }
  // OUT where a file is.
  const std::string a = write("a.db", from_hex(COP_ARCHIVE_HEX));
  const std::string file = write("file", {1});
  // OUT would be a folder below a regular file, which the system refuses with ENOTDIR.
  const FictorRun into_file = run({"archive", "extract", a, file + "/out"});
  EXPECT_EQ(into_file.status, 1);
  EXPECT_EQ(into_file.err, "fictor: cannot create the folder " + file + "/out: " + std::strerror(ENOTDIR) + "\n");
  // A write that fails half-way (past 1,024 bytes a write fails with EFBIG).
  ArchiveBuilder big = cop();
  big.stored("big.ltx", std::string(4096, 'b'));
  // The archive is written before the limit is set; at over 4,096 bytes it could not be written
  // under it.
  const std::string big_archive = write("big.db", big.build());
  {
    // Declared outside the inner block so that the result outlives the limit. Where no limit can
    // be set nothing runs, the status stays at -1 and the checks are passed over.
    FictorRun limited;
    {
      // The limit holds until the end of this block, so it is gone before the checks and the files
      // written later.
      const FileSizeLimit limit(1024);
      if (limit.active()) limited = run({"archive", "extract", big_archive, out});
    }
    if (limited.status != -1) {
      EXPECT_EQ(limited.status, 1);
      EXPECT_EQ(limited.err, "fictor: writing " + out + "/big.ltx failed: " + std::strerror(EFBIG) +
                                 "; no file was written\n");
      // The part written before the limit was met has to be removed again.
      EXPECT_FALSE(fs::exists(fs::path(out) / "big.ltx"));
    }
  }
#if !defined(_WIN32)
  const std::string denied = std::strerror(EACCES);
  const std::string locked = write("locked.db", from_hex(COP_ARCHIVE_HEX));
  // No permission for anyone, the owner included. Root would still be able to read it, which is
  // why these cases run as an unprivileged user.
  fs::permissions(locked, fs::perms::none);
  // The folders the runs write in, open to the user they run as; one that
  // is not.
  const fs::path mod = scratch_.path() / "mod";
  fs::create_directories(mod / "sub");
  ASSERT_TRUE(write_file(mod / "a.ltx", std::string("a")));
  const fs::path closed = scratch_.path() / "closed";
  fs::create_directories(closed);
  // The extraction above may already have created out; create_directories accepts a folder that
  // exists.
  for (const fs::path& open : {fs::path(out), mod, mod / "sub"}) {
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
  }
  fs::permissions(mod / "a.ltx", fs::perms::all);
  // Readable and enterable but not writable, so looking into the folder works and creating a file
  // in it is what fails.
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } refused[] = {
      {{"archive", "list", locked}, "fictor: cannot read " + locked + ": " + denied + "\n"},
      {{"archive", "extract", a, closed.string()},
       "fictor: cannot create " + closed.string() + "/a.ltx: " + denied + "; no file was written\n"},
      {{"archive", "pack", mod.string(), (closed / "mod.db").string()},
       "fictor: cannot create " + (closed / "mod.db").string() + ": " + denied + "\nfictor: nothing was written\n"},
  };
  for (const auto& c : refused) {
    const std::optional<FictorRun> r = run_fictor_unprivileged(c.arguments);
    // Skipping returns from the test here, so the pack cases below are not run either; failures
    // recorded above still count.
    if (!r) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(r->status, 1) << c.err;
    EXPECT_EQ(r->err, c.err);
  }
  // A file of the folder, and a folder below it, that cannot be read.
  fs::permissions(mod / "a.ltx", fs::perms::none);
  // The archive goes into out, which is open to this user, so the unreadable file is the one thing
  // that can stop the run.
  const std::optional<FictorRun> file_locked = run_fictor_unprivileged({"archive", "pack", mod.string(), out + "/mod.db"});
  ASSERT_TRUE(file_locked.has_value());
  EXPECT_EQ(file_locked->err, "fictor: cannot read " + mod.string() + "/a.ltx: " + denied + "\nfictor: nothing was written\n");
  // Made readable again so that the next run fails on the subfolder and not on this file.
  fs::permissions(mod / "a.ltx", fs::perms::all);
  fs::permissions(mod / "sub", fs::perms::none);
  const std::optional<FictorRun> folder_locked = run_fictor_unprivileged({"archive", "pack", mod.string(), out + "/mod.db"});
  ASSERT_TRUE(folder_locked.has_value());
  EXPECT_EQ(folder_locked->err, "fictor: cannot read " + (mod / "sub").string() + ": " + denied + "\nfictor: nothing was written\n");
  // Checked after both failed runs: neither may leave an archive, whole or partial.
  EXPECT_FALSE(fs::exists(fs::path(out) / "mod.db"));
#endif
}

// A mod folder packed and extracted again, for each game: the same tree.
TEST_F(ArchiveCommand, PacksAndExtractsTheSameFolder) {
  const fs::path mod = scratch_.path() / "mod";
  // Cyrillic names, where this system's file calls take them (on Windows,
  // its ANSI code page must hold them).
  const std::string cyrillic = archive::native_path(u8(u8"кора")) ? u8(u8"textures/дерево/кора.dds") : "textures/bark.dds";
  // The set covers an empty file, two files with the same 500 bytes, and one of 3,145,731 bytes (3
  // MiB and "end") whose last bytes differ from the rest, so a cut or misplaced tail would show.
  const std::map<std::string, std::string> files = {
      {cyrillic, std::string(3000, 'k')},
      {"configs/empty.ltx", ""},
      {"configs/one.ltx", std::string(500, 'c')},
      {"configs/two.ltx", std::string(500, 'c')},
      {"meshes/big.ogf", std::string(3 * 1024 * 1024, 'm') + "end"},
  };
  for (const auto& [name, bytes] : files) {
    fs::create_directories((mod / u8path(name)).parent_path());
    ASSERT_TRUE(write_file(mod / u8path(name), bytes));
  }
  // No file lies below this folder, so it comes back only if the archive records folders
  // themselves.
  fs::create_directories(mod / "sounds" / "empty");
  // Taken before packing and used for both games. The archives and extracted folders go beside
  // mod, not into it, so they do not change what is packed.
  const std::map<std::string, std::string> tree = tree_of(mod);
  for (const char* game : {"cop", "soc"}) {
    const std::string packed = scratch_.file(std::string(game) + ".db");
    const FictorRun p = run({"archive", "pack", mod.string(), packed, "--game", game, "-j", "3"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    // configs/one.ltx and configs/two.ltx have equal contents, and the summary has to say that a
    // body is shared.
    EXPECT_NE(p.out.find("sharing a body"), std::string::npos);
    const std::string again = scratch_.file(std::string(game) + "_again.db");
    ASSERT_EQ(run({"archive", "pack", mod.string(), again, "--game", game, "-j", "1"}).status, 0);
    // Three jobs and one job must give identical bytes, so the order in which workers finish may
    // not reach the archive. Comparing inside EXPECT_TRUE keeps a failure from printing the
    // contents.
    EXPECT_TRUE(read_file(packed) == read_file(again)) << game;
    const fs::path out = scratch_.path() / (std::string(game) + "_out");
    const FictorRun x = run({"archive", "extract", packed, out.string()});
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(tree_of(out), tree) << game;
    EXPECT_EQ(run({"archive", "verify", packed}).status, 0);
  }
  // This folder was never created, unlike the next one, which exists but is empty; both runs have
  // to fail with status 1.
  const FictorRun empty = run({"archive", "pack", (scratch_.path() / "sounds_nothing").string(), scratch_.file("e.db")});
  EXPECT_EQ(empty.status, 1);
  fs::create_directories(scratch_.path() / "nothing");
  const FictorRun nothing = run({"archive", "pack", (scratch_.path() / "nothing").string(), scratch_.file("e.db")});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err, "fictor: " + (scratch_.path() / "nothing").string() + " holds no file and no folder\n"
                         "fictor: nothing was written\n");
  // Both failed runs named this path, and neither may have created it.
  EXPECT_FALSE(fs::exists(scratch_.file("e.db")));
}

// The real archives: listed, extracted (every CRC checked on the way) and verified.
TEST_F(ArchiveCommand, RealArchives) {
  const std::vector<fs::path> archives = reference_files("real-archives", ".db0");
  if (archives.empty()) GTEST_SKIP() << "no real archives";
  for (const fs::path& path : archives) {
    const FictorRun list = run({"archive", "list", path.string()});
    EXPECT_EQ(list.status, 0);
    // Each archive in the reference folder is expected to carry this header line, so one without
    // it fails the test.
    EXPECT_NE(list.out.find("  [header] creator = \"Modder\"\n"), std::string::npos);
    // Named after the archive, so archives with different stems do not meet each other's files.
    const fs::path out = scratch_.path() / path.stem();
    const FictorRun x = run({"archive", "extract", path.string(), out.string()});
    EXPECT_EQ(x.status, 0) << x.err;
    // Empty standard error means more than status 0: notes, such as the one on names that differ
    // only in case, would appear here too.
    EXPECT_EQ(x.err, "");
    const FictorRun v = run({"archive", "verify", path.string()});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.out.find("files verified, every size and CRC right"), std::string::npos);
  }
}

}  // namespace
