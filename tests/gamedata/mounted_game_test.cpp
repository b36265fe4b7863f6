// "fictor gamedata GAME OUT" on a game install built here, mounted as the
// engine mounts it from its fsgame.ltx (the default file): two archives
// and the loose files under gamedata/, each of the three holding a version
// of one model, one motion file and one texture (the loose copy wins, as
// the gamedata lines come last), a texture in both archives under names in
// other cases (the later archive's wins), names the models give in another
// case, a Cyrillic name, and an archive that cannot be read (said, the
// rest converted). The outputs against those of the folder that the mount
// gives, extracted by "fictor archive extract" in the mount's order with
// the loose files over it; incremental runs on the mount; the log's
// sources.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/entry_names.h"
#include "archive/fsgame.h"
#include "gamedata/conversion_record.h"
#include "gamedata/game_index.h"
#include "gamedata/gamedata_texts.h"
#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "tests/gamedata/out_files.h"
#include "tests/support/archive_builder.h"
#include "tests/support/fictor_run.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

std::string u8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

// The bytes of an 8x8 A8R8G8B8 texture of one colour, a little pattern
// over it.
std::string texture_bytes(const fs::path& scratch, std::uint32_t argb) {
  imagecodec::Image image;
  image.format = D3DFMT_A8R8G8B8;
  image.levels.push_back({8, 8, {}});
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      for (int shift : {0, 8, 16, 24}) image.levels[0].pixels.push_back(static_cast<std::uint8_t>((argb ^ (x * 16 + y)) >> shift));
  const fs::path file = scratch / "texture.tmp.dds";
  EXPECT_EQ(imagecodec::write_dds(image, file.string().c_str()), imagecodec::WriteError::NONE);
  std::string bytes = read_file(file).value_or("");
  fs::remove(file);
  return bytes;
}

std::string sample(const char* name) { return read_file(source_file(std::string("samples/") + name)).value_or(""); }

// sample_v4 naming props\barrel_dust where it names props\barrel_rust: a
// model of its own.
std::string other_sample_v4() {
  std::string bytes = sample("models/sample_v4.ogf");
  const std::size_t at = bytes.find("props\\barrel_rust");
  EXPECT_NE(at, std::string::npos);
  bytes.replace(at + 13, 1, "d");
  return bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

class MountedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    cyrillic_ = archive::native_path(u8(u8"кора")).has_value();
    fs::create_directories(game() / "resources");
    fs::create_directories(game() / "patches");
    ASSERT_TRUE(write_file(game() / "fsgame.ltx", archive::DEFAULT_FSGAME));
    ASSERT_TRUE(write_file(resources(), resources_archive().build()));
    ASSERT_TRUE(write_file(patches(), patches_archive(0xFFFFFFFF, 100).build()));
    // Not an archive, whatever its name says.
    ASSERT_TRUE(write_file(game() / "resources" / "resources.db1", std::string("not an archive")));
    loose("meshes/props/crate.ogf", sample("models/sample_v4.ogf"));
    loose("meshes/props/motions/sample_v4_extra.omf", sample("motions/sample_v4_extra.omf"));
    loose("textures/props/crate_wood.dds", texture_bytes(scratch_.path(), 0xFF2040C0));
  }

  ArchiveBuilder resources_archive() {
    ArchiveBuilder a;
    a.header(std::string(ArchiveBuilder::COP_HEADER));
    a.stored("meshes\\props\\crate.ogf", sample("models/sample_v3.ogf"))
        .stored("meshes\\props\\motions\\sample_v4_extra.omf", sample("motions/sample_v4_extra.omf").substr(0, 90))
        .compressed("textures\\props\\crate_wood.dds", texture_bytes(scratch_.path(), 0xFFC02020))
        .compressed("textures\\wpn\\wpn_knife.dds", texture_bytes(scratch_.path(), 0xFF909090))
        .stored("meshes\\weapons\\knife.ogf", sample("models/sample_v3.ogf"))
        // sample_v4 names act\act_soldier_head.
        .compressed("textures\\act\\ACT_SOLDIER_HEAD.dds", texture_bytes(scratch_.path(), 0xFFC89070));
    // "textures\дерево\кора.dds" in cp1251.
    if (cyrillic_) a.stored("textures\\\xE4\xE5\xF0\xE5\xE2\xEE\\\xEA\xEE\xF0\xE0.dds", texture_bytes(scratch_.path(), 0xFF604020));
    return a;
  }
  // The patch: another version of each, the knife's texture in other
  // cases, and fx\glow (which sample_v4 names) after them all. `motion`
  // bytes of its motion file: a longer one moves every body after it.
  ArchiveBuilder patches_archive(std::uint32_t knife, std::size_t motion) {
    ArchiveBuilder b;
    b.header(std::string(ArchiveBuilder::COP_HEADER));
    b.stored("meshes\\props\\crate.ogf", other_sample_v4())
        .stored("meshes\\props\\motions\\sample_v4_extra.omf", sample("motions/sample_v4_extra.omf").substr(0, motion))
        .stored("textures\\props\\crate_wood.dds", texture_bytes(scratch_.path(), 0xFF20C020))
        .stored("textures\\wpn\\WPN_Knife.dds", texture_bytes(scratch_.path(), knife))
        .compressed("textures\\fx\\glow.dds", texture_bytes(scratch_.path(), 0xFFFFFF80));
    return b;
  }

  void loose(const std::string& name, const std::string& bytes) {
    const fs::path path = game() / "gamedata" / name;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(write_file(path, bytes));
  }

  // The folder that the mount gives: the archives extracted in the mount's
  // order, the loose files over them.
  fs::path extracted() {
    const fs::path folder = scratch_.path() / "extracted";
    fs::remove_all(folder);
    const FictorRun x = run_fictor_in_process({"archive", "extract", resources().string(), patches().string(), folder.string()});
    EXPECT_EQ(x.status, 0) << x.err;
    const fs::path loose_files = game() / "gamedata";
    for (const auto& entry : fs::recursive_directory_iterator(loose_files)) {
      const fs::path to = folder / entry.path().lexically_relative(loose_files);
      if (entry.is_directory()) {
        fs::create_directories(to);
      } else {
        // Removed first: MinGW's copy_file will not overwrite.
        fs::remove(to);
        fs::copy_file(entry.path(), to);
      }
    }
    return folder;
  }

  FictorRun convert(const fs::path& from, const fs::path& out, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"gamedata", from.string(), out.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_fictor_in_process(arguments);
  }

  fs::path game() const { return scratch_.path() / "game"; }
  fs::path resources() const { return game() / "resources" / "resources.db0"; }
  fs::path patches() const { return game() / "patches" / "xpatch_01.db"; }
  fs::path out(const std::string& name = "out") const { return scratch_.path() / name; }

  std::vector<std::string> expected_outputs() const {
    std::vector<std::string> files = {
        "conversion-log.txt",
        "conversion-record.json",
        "meshes/props/crate.bin",
        "meshes/props/crate.gltf",
        "meshes/weapons/knife.bin",
        "meshes/weapons/knife.gltf",
        "textures/act/ACT_SOLDIER_HEAD.png",
        "textures/fx/glow.png",
        "textures/props/crate_wood.png",
        "textures/wpn/WPN_Knife.png",
    };
    if (cyrillic_) files.push_back(u8(u8"textures/дерево/кора.png"));
    std::sort(files.begin(), files.end());
    return files;
  }
  std::uint64_t source_count() const { return cyrillic_ ? 7 : 6; }

  ScratchDirectory scratch_;
  bool cyrillic_ = false;
};

TEST_F(MountedGame, ConvertsWhatTheMountGivesAndSaysWhatItLeftOut) {
  const FictorRun run = convert(game(), out(), {"-j", "3"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(files_below(out()), expected_outputs());
  // The unreadable archive fails, as a file does; the copies in other
  // cases are said.
  std::vector<std::string> said = lines_of(run.err);
  std::sort(said.begin(), said.end());
  EXPECT_EQ(said, (std::vector<std::string>{
                      "fictor gamedata: note: gamedata\\textures\\wpn\\WPN_Knife.dds (patches/xpatch_01.db) replaces "
                      "gamedata\\textures\\wpn\\wpn_knife.dds (resources/resources.db0): they differ only in case, "
                      "which the engine does not tell apart",
                      "resources/resources.db1: has no file table (chunk 1); what it holds is left out",
                  }));
  EXPECT_EQ(run.out.rfind("fictor gamedata: " + std::to_string(source_count()) + " files converted, 0 up to date, 1 failed", 0), 0u)
      << run.out;
  EXPECT_NE(run.out.find("\n  models: 2 written, 3 animations\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  failures: 1 unreadable\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  mounted: " + (game() / "fsgame.ltx").string() + ": 2 archives (" +
                         std::to_string(cyrillic_ ? 5 : 4) + " files), 3 loose files\n"),
            std::string::npos)
      << run.out;
  // Where each output's files came from: the loose copies of the model,
  // its motion file and its texture, the later archive's knife texture.
  const std::string log = read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("");
  for (const char* line : {
           "meshes/props/crate.ogf: read meshes/props/crate.ogf from the loose file gamedata/meshes/props/crate.ogf\n",
           "meshes/props/crate.ogf: read meshes/props/motions/sample_v4_extra.omf from the loose file "
           "gamedata/meshes/props/motions/sample_v4_extra.omf\n",
           "meshes/props/crate.ogf: read textures/props/crate_wood.dds from the loose file "
           "gamedata/textures/props/crate_wood.dds\n",
           "meshes/props/crate.ogf: read textures/act/ACT_SOLDIER_HEAD.dds from the archive resources/resources.db0\n",
           "meshes/props/crate.ogf: read textures/fx/glow.dds from the archive patches/xpatch_01.db\n",
           "meshes/weapons/knife.ogf: read meshes/weapons/knife.ogf from the archive resources/resources.db0\n",
           "meshes/weapons/knife.ogf: read textures/wpn/WPN_Knife.dds from the archive patches/xpatch_01.db\n",
           "textures/wpn/WPN_Knife.dds: read textures/wpn/WPN_Knife.dds from the archive patches/xpatch_01.db\n",
           "resources/resources.db1: has no file table (chunk 1); what it holds is left out\n",
           "meshes/props/crate.ogf: warning: texture props\\barrel_rust not found\n",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  // The warnings are counted, the sources are not.
  EXPECT_NE(run.out.find("\n  warnings: 4\n"), std::string::npos) << run.out;
  // An OUT inside the game's own folders is left out of the mount.
  const fs::path inside = game() / "gamedata" / "textures" / "converted";
  ASSERT_EQ(convert(game(), inside).status, 1);
  const FictorRun again = convert(game(), inside);
  EXPECT_EQ(again.out.rfind("fictor gamedata: 0 files converted, " + std::to_string(source_count()) + " up to date", 0), 0u)
      << again.out;
  EXPECT_NE(again.out.find(" files), 3 loose files\n"), std::string::npos) << again.out;
}

TEST_F(MountedGame, TheOutputsAreThoseOfTheFolderTheMountGives) {
  for (const char* format : {"gltf", "glb"}) {
    SCOPED_TRACE(format);
    const FictorRun mounted = convert(game(), out(std::string("mounted_") + format), {"--format", format});
    EXPECT_EQ(mounted.status, 1) << mounted.err;
    const fs::path folder = extracted();
    const FictorRun extracted_run = convert(folder, out(std::string("extracted_") + format), {"--format", format, "-j", "2"});
    EXPECT_EQ(extracted_run.status, 0) << extracted_run.err;
    const std::vector<std::string> files = files_below(out(std::string("mounted_") + format));
    ASSERT_EQ(files, files_below(out(std::string("extracted_") + format)));
    for (const std::string& file : files) {
      // The record and the log say where the files were.
      if (file == "conversion-record.json" || file == gamedata::text::LOG_FILE_NAME) continue;
      EXPECT_TRUE(read_file(out(std::string("mounted_") + format) / file) ==
                  read_file(out(std::string("extracted_") + format) / file))
          << file;
    }
  }
  // --only and --include choose from the mount as from a folder.
  const FictorRun knife = convert(game(), out("knife"), {"--only", "textures", "--include", "textures/WPN/**", "--quiet"});
  EXPECT_EQ(files_below(out("knife")),
            (std::vector<std::string>{"conversion-log.txt", "conversion-record.json", "textures/wpn/WPN_Knife.png"}));
  EXPECT_EQ(lines_of(knife.err),
            (std::vector<std::string>{"resources/resources.db1: has no file table (chunk 1); what it holds is left out"}));
}

TEST_F(MountedGame, IncrementalRunsKnowTheArchivesEntries) {
  ASSERT_EQ(convert(game(), out()).status, 1);
  // Nothing changed: nothing is converted or written.
  const Times aged = age_every_file(out());
  const FictorRun again = convert(game(), out());
  EXPECT_EQ(again.out.rfind("fictor gamedata: 0 files converted, " + std::to_string(source_count()) + " up to date", 0), 0u)
      << again.out;
  EXPECT_EQ(written_since_aged(out(), aged), std::set<std::string>{});
  // The patch packed again with the knife's texture changed and its motion
  // file longer, which moves every body after it: only what the changed
  // entry makes is made again (the glow that sample_v4 names moved, and
  // is what it was).
  ASSERT_TRUE(write_file(patches(), patches_archive(0xFF000000, 140).build()));
  const Times aged_again = age_every_file(out());
  const FictorRun changed = convert(game(), out());
  EXPECT_EQ(changed.out.rfind("fictor gamedata: 2 files converted, " + std::to_string(source_count() - 2) + " up to date", 0), 0u)
      << changed.out;
  EXPECT_EQ(written_since_aged(out(), aged_again),
            (std::set<std::string>{"conversion-record.json", "meshes/weapons/knife.bin", "meshes/weapons/knife.gltf",
                                   "textures/wpn/WPN_Knife.png"}));
  // A loose copy added wins over the archives': what it makes is made again,
  // and the log says where it came from now.
  loose("textures/wpn/WPN_Knife.dds", texture_bytes(scratch_.path(), 0xFF00FF00));
  const Times aged_loose = age_every_file(out());
  const FictorRun added = convert(game(), out());
  EXPECT_EQ(added.out.rfind("fictor gamedata: 2 files converted", 0), 0u) << added.out;
  EXPECT_EQ(written_since_aged(out(), aged_loose),
            (std::set<std::string>{"conversion-log.txt", "conversion-record.json", "meshes/weapons/knife.bin",
                                   "meshes/weapons/knife.gltf", "textures/wpn/WPN_Knife.png"}));
  const std::string log = read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("");
  EXPECT_NE(log.find("meshes/weapons/knife.ogf: read textures/wpn/WPN_Knife.dds from the loose file "
                     "gamedata/textures/wpn/WPN_Knife.dds\n"),
            std::string::npos)
      << log;
  // Each is the output of the folder the mount now gives.
  const FictorRun extracted_run = convert(extracted(), out("from_extracted"));
  ASSERT_EQ(extracted_run.status, 0) << extracted_run.err;
  for (const char* file : {"meshes/weapons/knife.gltf", "meshes/weapons/knife.bin", "textures/wpn/WPN_Knife.png",
                           "meshes/props/crate.gltf", "meshes/props/crate.bin", "textures/fx/glow.png"})
    EXPECT_TRUE(read_file(out() / file) == read_file(out("from_extracted") / file)) << file;
}

TEST_F(MountedGame, AGameThatCannotBeMountedIsSaid) {
  // fsgame.ltx given itself is the game too.
  const FictorRun direct = convert(game() / "fsgame.ltx", out("direct"), {"--only", "textures"});
  EXPECT_EQ(direct.status, 1) << direct.err;
  EXPECT_TRUE(fs::exists(out("direct") / "textures/wpn/WPN_Knife.png"));
  const fs::path fsgame = game() / "fsgame.ltx";
  const struct {
    std::string text, err;
  } cases[] = {
      {"\r\n" + std::string(archive::DEFAULT_FSGAME),
       "fictor gamedata: " + fsgame.string() +
           ": it starts with a line break, which the engine takes for a line of its own and refuses\n"},
      {"$game_data$ = false| true| $fs_root$| gamedata\\\r\n",
       "fictor gamedata: " + fsgame.string() + ": no line gives $app_data_root$, which the engine needs\n"},
      {"$app_data_root$ = true| false| $fs_root$| _appdata_\\\r\n  ; indented\r\n",
       "fictor gamedata: " + fsgame.string() +
           ": line 2 (  ; indented) has fewer than the 3 fields recurse | notify | root, which the engine refuses\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(fsgame, c.text));
    const FictorRun run = convert(game(), out("refused"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // OUT where the game's own gamedata is.
  ASSERT_TRUE(write_file(fsgame, archive::DEFAULT_FSGAME));
  const FictorRun into_game = convert(game(), game() / "gamedata");
  EXPECT_EQ(into_game.status, 2);
  EXPECT_EQ(into_game.err, "fictor gamedata: OUT is GAMEDATA itself: " + (game() / "gamedata").string() + "\n");
#if !defined(_WIN32)
  // What its user may not read: an archive and a folder of loose files
  // (left out, the rest converted), the fsgame.ltx (nothing is).
  fs::permissions(scratch_.path(), fs::perms::all);
  fs::permissions(resources(), fs::perms::none);
  fs::permissions(game() / "gamedata/meshes/props/motions", fs::perms::none);
  const std::string denied = std::strerror(EACCES);
  const std::optional<FictorRun> locked = run_fictor_unprivileged({"gamedata", game().string(), out("locked").string()});
  if (!locked) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(locked->status, 1);
  EXPECT_NE(locked->err.find("resources/resources.db0: cannot be read: " + denied + "; what it holds is left out\n"),
            std::string::npos)
      << locked->err;
  EXPECT_NE(locked->err.find("gamedata/meshes/props/motions: the folder cannot be listed: " + denied +
                             "; what it holds is left out\n"),
            std::string::npos)
      << locked->err;
  EXPECT_TRUE(fs::exists(out("locked") / "textures/props/crate_wood.png"));
  fs::permissions(fsgame, fs::perms::none);
  const std::optional<FictorRun> unread = run_fictor_unprivileged({"gamedata", game().string(), out("unread").string()});
  ASSERT_TRUE(unread.has_value());
  EXPECT_EQ(unread->status, 2);
  EXPECT_EQ(unread->err, "fictor gamedata: cannot read " + fsgame.string() + ": " + denied + "\n");
#endif
}

TEST_F(MountedGame, AnEntryThatCannotBeReadFailsWithItsReason) {
  // The knife's record says another CRC than its bytes give; the texture's
  // LZO1X bytes are damaged.
  ArchiveBuilder damaged = resources_archive();
  const std::uint32_t crc = damaged.records()[4].crc;
  damaged.records()[4].crc ^= 0x100;
  damaged.bodies()[damaged.records()[5].body] = 0xFF;
  ASSERT_TRUE(write_file(resources(), damaged.build()));
  const FictorRun run = convert(game(), out());
  EXPECT_EQ(run.status, 1);
  char hex[2][9];
  std::snprintf(hex[0], sizeof hex[0], "%08x", crc);
  std::snprintf(hex[1], sizeof hex[1], "%08x", crc ^ 0x100);
  const std::string log = read_file(out() / gamedata::text::LOG_FILE_NAME).value_or("");
  EXPECT_NE(log.find("meshes/weapons/knife.ogf: cannot be read: its CRC is " + std::string(hex[0]) + ", not the " +
                     hex[1] + " of its record\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("textures/act/ACT_SOLDIER_HEAD.dds: cannot be read: its LZO1X bytes are damaged"), std::string::npos)
      << log;
  EXPECT_NE(run.out.find("\n  failures: 3 unreadable\n"), std::string::npos) << run.out;
}

// An archived file's facts in the record, and when a file counts as the
// one recorded.
TEST(ArchivedFacts, TheRecordKeepsThemAndTheCrcDecides) {
  gamedata::FileFacts loose{100, 7};
  gamedata::FileFacts archived{100, 9};
  archived.archived = gamedata::ArchivedFacts{"resources/resources.db0", 5000, 1, 2, 300, 80, 0xDEADBEEF};
  gamedata::FileFacts no_crc = archived;
  no_crc.archived->crc.reset();

  gamedata::ConversionRecord record;
  gamedata::OutputRecord texture;
  texture.kind = gamedata::OutputKind::TEXTURE;
  texture.source = "textures/a.dds";
  texture.files = {{"textures/a.png", {12, 34}}};
  texture.read = {{"textures/a.dds", archived}, {"textures/b.dds", no_crc}, {"textures/c.dds", loose}};
  record.outputs["textures/a.png"] = texture;
  gamedata::ConversionRecord back;
  ASSERT_TRUE(back.parse(record.text()));
  ASSERT_EQ(back.outputs.size(), 1u);
  EXPECT_EQ(back.outputs["textures/a.png"].read, texture.read);
  // Only files read come from archives; a CRC is -1 (none) or a u32.
  std::string in_files = record.text();
  in_files.replace(in_files.find("[\"textures/a.png\",12,34]"), 21,
                   "[\"textures/a.png\",12,34,\"v\",1,2,3,4,5,6]");
  EXPECT_FALSE(back.parse(in_files));
  std::string negative = record.text();
  negative.replace(negative.find("3735928559"), 10, "-2");
  EXPECT_FALSE(back.parse(negative));

  const auto with = [](gamedata::FileFacts facts, auto change) {
    change(*facts.archived);
    return facts;
  };
  const struct {
    const char* what;
    gamedata::FileFacts recorded, now;
    bool same;
  } cases[] = {
      {"a loose file as it was", loose, loose, true},
      {"a loose file of another time", loose, gamedata::FileFacts{100, 8}, false},
      {"an archived file as it was", archived, archived, true},
      {"moved in a volume packed again", with(archived, [](auto& a) { a.offset = 900; a.volume_size = 6000; }),
       archived, true},
      {"in another volume", with(archived, [](auto& a) { a.volume = "patches/xpatch_01.db"; }), archived, true},
      {"another CRC", with(archived, [](auto& a) { a.crc = 1u; }), archived, false},
      {"another stored size", with(archived, [](auto& a) { a.stored = 81; }), archived, false},
      {"another size", gamedata::FileFacts{101, 9, archived.archived}, archived, false},
      {"no CRC, as it was", no_crc, no_crc, true},
      {"no CRC, moved", with(no_crc, [](auto& a) { a.offset = 900; }), no_crc, false},
      {"no CRC, its volume another", with(no_crc, [](auto& a) { a.volume_node = 3; }), no_crc, false},
      {"archived, now loose", archived, gamedata::FileFacts{100, 9}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(gamedata::same_file(c.recorded, c.now), c.same) << c.what;
}

}  // namespace
