// fsgame.ltx read as the engine reads it (its refusals and oddities), and
// an install mounted from it: two archives and loose files that each hold
// a version of one file, the winner as the scan order says, names in any
// case, what the engine skips, and the bytes read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/fsgame.h"
#include "archive/mount.h"
#include "tests/support/archive_builder.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Pins sample lines of the built-in text by index, so inserting or moving a line in DEFAULT_FSGAME
// shifts what these checks look at.
TEST(FsgameGrammar, ReadsTheDefaultFile) {
  const archive::FsParse parse = archive::parse_fsgame(archive::DEFAULT_FSGAME);
  ASSERT_EQ(parse.error, archive::FsError::NONE);
  ASSERT_EQ(parse.lines.size(), 27u);  // 28 lines, the first a comment
  // Indexes count kept lines, not text lines: the leading comment is not kept, so lines[7] is the
  // ninth line of the text.
  const archive::FsLine& data = parse.lines[7];
  EXPECT_EQ(data.alias, "$game_data$");
  EXPECT_FALSE(data.recurse);
  EXPECT_TRUE(data.notify);
  EXPECT_EQ(data.root, "$fs_root$");
  // The trailing backslash stays part of the field; the doubled one is just the C++ escape.
  EXPECT_EQ(data.add, "gamedata\\");
  EXPECT_EQ(parse.lines[1].add, "");  // $arch_dir$ has three fields
  EXPECT_EQ(parse.lines[18].add, "environment\\weathers");
}

TEST(FsgameGrammar, RefusesWhatTheEngineRefuses) {
  const std::string root_line = "$app_data_root$ = true| false| $fs_root$| _appdata_\\\r\n";
  struct Case {
    const char* what;
    std::string text;
    archive::FsError error;
    // Counted from 1. A fault found only at the end of the text is given the line after the last
    // one: the case without $app_data_root$ has one line and expects 2.
    std::size_t line;
  };
  const Case cases[] = {
      {"a leading blank line", "\r\n" + root_line, archive::FsError::LEADING_LINE_BREAK, 1},
      {"an indented comment", root_line + "  ; comment\r\n", archive::FsError::TOO_FEW_FIELDS, 2},
      {"a line of blanks", root_line + "   \r\n", archive::FsError::TOO_FEW_FIELDS, 2},
      {"an empty field ends the count", root_line + "$a$ = true||$fs_root$\r\n", archive::FsError::TOO_FEW_FIELDS, 2},
      {"an alias twice", root_line + "$A$ = true|false|$fs_root$\r\n$a$ = true|false|$fs_root$\r\n",
       archive::FsError::DUPLICATE_ALIAS, 3},
      {"no $app_data_root$", "$a$ = true|false|$fs_root$\r\n", archive::FsError::NO_APP_DATA_ROOT, 2},
      {"a line of 4095 bytes", root_line + "$a$ = true|false|" + std::string(4080, 'x') + "\r\n",
       archive::FsError::LINE_TOO_LONG, 2},
  };
  for (const Case& c : cases) {
    const archive::FsParse parse = archive::parse_fsgame(c.text);
    EXPECT_EQ(parse.error, c.error) << c.what;
    // Both values are checked, since a right error on the wrong line would send a user to the
    // wrong place in the file.
    EXPECT_EQ(parse.line_number, c.line) << c.what;
  }
  // "True" is false; blank lines between lines vanish; text after a second '=' is dropped.
  const archive::FsParse odd = archive::parse_fsgame(root_line + "\r\n\r\n$B$ = True| yes| $fs_root$| x\\ = ignored\r\n");
  ASSERT_EQ(odd.error, archive::FsError::NONE);
  ASSERT_EQ(odd.lines.size(), 2u);
  // Aliases are kept in lower case, so $B$ comes back as $b$.
  EXPECT_EQ(odd.lines[1].alias, "$b$");
  EXPECT_FALSE(odd.lines[1].recurse);
  // "yes" counts as true, while "True" on the line above does not.
  EXPECT_TRUE(odd.lines[1].notify);
  EXPECT_EQ(odd.lines[1].add, "x\\");
}

// An install as the default file lays it out: resources\ with two
// archives, patches\ with one, and loose files under gamedata\.
class Install : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test's body, so no test runs on a half-made install.
  // Tests add to this layout or overwrite the fsgame.ltx written here.
  void SetUp() override {
    fs::create_directories(root() / "resources");
    fs::create_directories(root() / "patches");
    fs::create_directories(root() / "gamedata" / "configs");
    ASSERT_TRUE(write_file(root() / "fsgame.ltx", archive::DEFAULT_FSGAME));
  }
  // One level below the scratch folder, which itself therefore has no fsgame.ltx;
  // RefusesAFsgameTheEngineRefuses relies on that.
  fs::path root() const { return scratch_.path() / "game"; }
  // Stores the files uncompressed, in the order given. The ASSERT leaves only this helper: after a
  // failed write the test is marked failed but goes on.
  void archive_file(const fs::path& path, std::vector<std::pair<std::string, std::string>> files,
                    std::string header = std::string(ArchiveBuilder::COP_HEADER)) {
    ArchiveBuilder b;
    b.header(header);
    for (const auto& [name, bytes] : files) b.stored(name, bytes);
    ASSERT_TRUE(write_file(path, b.build()));
  }
  // Looks the name up and reads its bytes in one step. A name that is not found gives a text no
  // test file holds, so a comparison fails with a readable message instead of dereferencing null.
  std::string read(const archive::Mount& mount, std::string_view name) {
    const archive::MountedFile* file = mount.find(name);
    if (file == nullptr) return "(not mounted)";
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(mount.read(*file, &bytes).ok) << name;
    return std::string(bytes.begin(), bytes.end());
  }
  ScratchDirectory scratch_;
};

// game.ltx exists in db0, db1 and loose; patched.ltx in db1 and in the patch; only_db0.ltx once.
// Each copy's bytes name its source, so the text read back tells which one won.
TEST_F(Install, TheLastRegisteredCopyWins) {
  archive_file(root() / "resources" / "resources.db0",
               {{"configs\\game.ltx", "db0"}, {"configs\\only_db0.ltx", "only in db0"}});
  archive_file(root() / "resources" / "resources.db1", {{"configs\\game.ltx", "db1"}, {"configs\\patched.ltx", "db1"}});
  archive_file(root() / "patches" / "xpatch_01.db", {{"configs\\PATCHED.ltx", "patch"}});
  ASSERT_TRUE(write_file(root() / "gamedata" / "configs" / "game.ltx", std::string("loose")));
  archive::Mount::Opened opened = archive::Mount::open(root().string());
  ASSERT_EQ(opened.error, archive::MountError::NONE);
  // Refers into opened, which has to outlive it and the file pointers taken from it.
  const archive::Mount& mount = *opened.mount;
  // The loose file: the gamedata\ lines come after the archive lines.
  EXPECT_EQ(read(mount, "gamedata\\configs\\game.ltx"), "loose");
  // The lookup takes forward slashes and any case. A disk path that is not empty shows that the
  // winner is a loose file.
  EXPECT_EQ(mount.find("GameData/Configs/Game.LTX")->disk_path.empty(), false);
  EXPECT_EQ(read(mount, "gamedata\\configs\\only_db0.ltx"), "only in db0");
  // patches\ is a later line than resources\; its copy differs only in case.
  EXPECT_EQ(read(mount, "gamedata\\configs\\patched.ltx"), "patch");
  // The winner's own spelling is kept, although it was looked up in lower case.
  EXPECT_EQ(mount.find("gamedata\\configs\\patched.ltx")->name, "gamedata\\configs\\PATCHED.ltx");
  // A single note: the copies of game.ltx replace each other too, but are spelled alike. The
  // note's other field holds the spelling that lost.
  ASSERT_EQ(opened.notes.size(), 1u);
  EXPECT_EQ(opened.notes[0].kind, archive::MountNoteKind::CASE_DIFFERS);
  EXPECT_EQ(opened.notes[0].other, "gamedata\\configs\\patched.ltx");
  EXPECT_EQ(mount.alias_folder("$game_config$"), "gamedata\\configs\\");
  EXPECT_EQ(mount.source_of(*mount.find("gamedata\\configs\\only_db0.ltx")),
            (root() / "resources" / "resources.db0").string() + ": configs\\only_db0.ltx");
  // The folder's listing.
  std::vector<std::string> names;
  for (const archive::MountedFile* file : mount.list("gamedata\\configs", false)) names.push_back(file->name);
  // The order ignores case: by plain byte values the capital P of PATCHED would sort before
  // game.ltx.
  EXPECT_EQ(names, (std::vector<std::string>{"gamedata\\configs\\game.ltx", "gamedata\\configs\\only_db0.ltx",
                                             "gamedata\\configs\\PATCHED.ltx"}));

  // Without the loose file, the archive whose name sorts later.
  fs::remove(root() / "gamedata" / "configs" / "game.ltx");
  // The path of fsgame.ltx itself opens the same install as its folder does.
  archive::Mount::Opened again = archive::Mount::open((root() / "fsgame.ltx").string());
  ASSERT_EQ(again.error, archive::MountError::NONE);
  EXPECT_EQ(read(*again.mount, "gamedata\\configs\\game.ltx"), "db1");
}

TEST_F(Install, SkipsWhatTheEngineSkips) {
  // A well-formed archive that auto_load = false keeps out, so it must be noted as closed and not
  // as unreadable.
  archive_file(root() / "resources" / "closed.db", {{"configs\\closed.ltx", "x"}},
               "[header]\r\nauto_load = false\r\nentry_point = $fs_root$\\gamedata\\\r\nlevel_name = m\r\nlevel_ver = 1\r\n");
  fs::create_directories(root() / "gamedata" / "configs" / "ignored");
  // The marker holds no bytes; its presence is enough to hide the folder and a.ltx in it.
  ASSERT_TRUE(write_file(root() / "gamedata" / "configs" / "ignored" / ".xrignore", std::string()));
  ASSERT_TRUE(write_file(root() / "gamedata" / "configs" / "ignored" / "a.ltx", std::string("a")));
  ASSERT_TRUE(write_file(root() / "gamedata" / "configs" / ".hidden.ltx", std::string("h")));
  // Not an archive either, but skipped by its name and without a note, unlike broken.db below.
  ASSERT_TRUE(write_file(root() / "resources" / "Thumbs.db", std::string("not an archive")));
  ASSERT_TRUE(write_file(root() / "resources" / "broken.db", std::string("not an archive either")));
  archive::Mount::Opened opened = archive::Mount::open(root().string());
  // Nothing skipped here fails the mount as a whole.
  ASSERT_EQ(opened.error, archive::MountError::NONE);
  const archive::Mount& mount = *opened.mount;
  EXPECT_EQ(mount.find("gamedata\\configs\\closed.ltx"), nullptr);
  EXPECT_EQ(mount.find("gamedata\\configs\\ignored\\a.ltx"), nullptr);
  EXPECT_EQ(mount.find("gamedata\\configs\\.hidden.ltx"), nullptr);
  EXPECT_EQ(mount.find("resources\\thumbs.db"), nullptr);
  // Two notes for five skipped things: the ignored folder, the dot file and Thumbs.db pass in
  // silence.
  ASSERT_EQ(opened.notes.size(), 2u);
  EXPECT_EQ(opened.notes[0].kind, archive::MountNoteKind::ARCHIVE_UNREADABLE);  // broken.db, sorted first
  EXPECT_EQ(opened.notes[1].kind, archive::MountNoteKind::ARCHIVE_CLOSED);
}

TEST_F(Install, RefusesAFsgameTheEngineRefuses) {
  // Replaces the file SetUp wrote by the same text after one line break.
  ASSERT_TRUE(write_file(root() / "fsgame.ltx", std::string("\r\n") + std::string(archive::DEFAULT_FSGAME)));
  const archive::Mount::Opened opened = archive::Mount::open(root().string());
  EXPECT_EQ(opened.error, archive::MountError::FSGAME_REFUSED);
  // The parser's own reason is handed on beside the general FSGAME_REFUSED.
  EXPECT_EQ(opened.parse.error, archive::FsError::LEADING_LINE_BREAK);
  EXPECT_EQ(archive::Mount::open(scratch_.path().string()).error, archive::MountError::NO_FSGAME);
}

}  // namespace
