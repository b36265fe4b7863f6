// The parts of the game folder conversion under the run: the listing and
// its lookups against the model tools' probing of folders, the --include
// globs, the record read back, the URIs of shared images, the warnings
// taken from what the export says, and the names that clash where case
// does not count.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/folder_probe.h"
#include "bumpmap/texture_descriptions.h"
#include "gamedata/conversion_record.h"
#include "gamedata/game_index.h"
#include "gamedata/include_patterns.h"
#include "gamedata/index_finder.h"
#include "gamedata/jobs.h"
#include "imagecodec/formats.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

// Makes the folders above the file first, then gives it the single byte "x". Tests below count on
// that content: a size of 1 and the bytes {'x'}.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  // A failed ASSERT returns from this helper only. The test is marked failed but its body runs on,
  // so a later check may fail as a consequence of this one.
  ASSERT_TRUE(write_file(path, std::string("x")));
}

// An 8x8 A8R8G8B8 DDS of one colour.
void write_texture(const fs::path& path, std::uint32_t argb) {
  fs::create_directories(path.parent_path());
  imagecodec::Image image;
  image.format = D3DFMT_A8R8G8B8;
  image.levels.push_back({8, 8, {}});
  // Sixty-four pixels for the 8x8 level, lowest byte first as A8R8G8B8 lies in memory: 0xFF806040
  // is stored as 40 60 80 FF, which is blue, green, red, alpha.
  for (int i = 0; i < 64; ++i)
    for (int shift : {0, 8, 16, 24}) image.levels[0].pixels.push_back(static_cast<std::uint8_t>(argb >> shift));
  ASSERT_EQ(imagecodec::write_dds(image, path.string().c_str()), imagecodec::WriteError::NONE);
}

// Whether the file system tells "a" from "A" (not on Windows, nor on most
// Mac volumes): the cases that need both names skip elsewhere.
bool case_sensitive(const fs::path& folder) {
  // Asks the file system itself by making one spelling and looking for the other. The probe is
  // removed again so that it does not turn up in a listing of the same folder.
  touch(folder / "case_probe");
  const bool sensitive = !fs::exists(folder / "CASE_PROBE");
  fs::remove(folder / "case_probe");
  return sensitive;
}

// Puts the same questions to two finders, one answering from a listing made beforehand and one
// probing the disk, and takes the probing's answers as the expected ones. The second half uses the
// questions the listing's finder recorded to see which answers a changed folder would alter.
TEST(GameIndex, LookupsAnswerAsTheProbingOfFoldersDoes) {
  ScratchDirectory scratch;
  if (!case_sensitive(scratch.path())) GTEST_SKIP() << "names that differ only in case need a case-sensitive file system";
  const fs::path root = scratch.path() / "gamedata";
  // Names that differ only in case, at several levels, and a file above
  // the game folder.
  for (const char* file : {"textures/wood/Board.dds", "textures/wood/board.dds", "textures/Wood/board.dds",
                           "TEXTURES/wood/board.dds", "textures/fx/glow.dds", "meshes/a/b/m.ogf",
                           "meshes/a/textures/fx/glow.dds", "meshes/a/b/anims/run.omf", "meshes/a/Anims/walk.omf",
                           "meshes/a/Anims/Idle.OMF", "meshes/a/Anims/notes.txt", "meshes/x.omf"})
    touch(root / file);
  // Lies beside the game folder, not in it, so only a search that climbs past the root can find
  // it.
  touch(scratch.path() / "textures" / "above.dds");
  const gamedata::GameIndex index = gamedata::GameIndex::list(root, {});
  gamedata::SharedDescriptions descriptions(index);
  // Filled by the finder as it answers. It must outlive the finder's use, and the checks at the
  // end read it back.
  gamedata::Lookups lookups;
  gamedata::IndexFinder listed(index, descriptions, lookups);
  assets::FolderProbe probed;
  // Both searches start at the folder of m.ogf, three levels below the root, so that a name can
  // match in that folder, in one between, or at the root.
  const assets::Location probed_from = assets::FolderProbe::folder(root / "meshes" / "a" / "b");
  const assets::Location listed_from = listed.location("meshes/a/b");
  const struct {
    const char* name;
    bool folder;
  } cases[] = {
      {"textures\\wood\\board.dds", false}, {"textures\\wood\\BOARD.dds", false}, {"Textures\\WOOD\\board.dds", false},
      {"textures\\fx\\glow.dds", false},    {"anims\\run.omf", false},           {"x.omf", false},
      {"anims", true},                      {"ANIMS", true},                     {"textures/wood", true},
      {"textures\\..\\x.omf", false},       {"nothing.dds", false},
  };
  for (const auto& c : cases) {
    // The expected answers are not written out here: whichever file the probing picks among the
    // names differing in case is what the listing has to pick too.
    const auto expected = c.folder ? probed.find_folder(probed_from, c.name) : probed.find_file(probed_from, c.name);
    const auto got = c.folder ? listed.find_folder(listed_from, c.name) : listed.find_file(listed_from, c.name);
    // An ASSERT, because the lines below dereference both answers after testing only the expected
    // one.
    ASSERT_EQ(expected.has_value(), got.has_value()) << c.name;
    if (expected) {
      // The probing gives a path on disk, the listing one below the game folder with forward
      // slashes, so the former is made relative to the root before they are compared.
      EXPECT_EQ(got->path, fs::relative(expected->path, root).generic_string()) << c.name;
      EXPECT_EQ(got->name, expected->name) << c.name;
      EXPECT_EQ(got->shown, (root / got->path).string()) << c.name;
    }
  }
  // "\*": the motion files of a folder, in name order, of any case.
  const auto folder = listed.find_folder(listed_from, "anims");
  // The loop above has already required both finders to agree on whether "anims" is found, so this
  // check also covers the probing's answer, which is dereferenced below without a test of its own.
  ASSERT_TRUE(folder);
  std::vector<std::string> listed_names, probed_names;
  for (const assets::Location& file : listed.files_with_extension(*folder, ".omf")) listed_names.push_back(file.name);
  for (const assets::Location& file : probed.files_with_extension(*probed.find_folder(probed_from, "anims"), ".omf"))
    probed_names.push_back(file.name);
  EXPECT_EQ(listed_names, probed_names);
  // Only the nearest folder counts: meshes/a/b/anims holds run.omf, and the walk.omf and Idle.OMF
  // of meshes/a/Anims, one level up, are not added to it.
  EXPECT_EQ(listed_names, (std::vector<std::string>{"run.omf"}));
  // A file found is read where the listing has it, with the listing's facts.
  const std::optional<assets::Location> run = listed.find_file(listed_from, "anims\\run.omf");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->size, 1u);
  EXPECT_EQ(listed.read(*run).bytes, std::vector<std::uint8_t>{'x'});
  // Nothing above the game folder is searched; the probing finds it there.
  EXPECT_TRUE(probed.find_file(probed_from, "textures\\above.dds"));
  EXPECT_FALSE(listed.find_file(listed_from, "textures\\above.dds"));
  // Every question was kept with its answer, found or not, and asking the
  // index again gives the same answers.
  EXPECT_FALSE(lookups.asked.empty());
  // Nothing has changed on disk since the listing, so asking again must reproduce each stored
  // answer, including the empty ones of names not found.
  for (const gamedata::Lookup& lookup : lookups.asked) EXPECT_EQ(gamedata::answer_now(index, lookup), lookup.answer);
  // A name that now resolves nearer changes the answer of the question
  // that had found it farther up.
  touch(root / "meshes/a/b/textures/fx/glow.dds");
  // A second listing is needed because the first was made before the new file existed.
  const gamedata::GameIndex later = gamedata::GameIndex::list(root, {});
  // The cases ask for glow.dds once, hence one change. The new meshes/a/b/textures folder also
  // matches the start of textures\wood\board.dds, but it holds no wood folder, so the answers to
  // such questions must stay as they were.
  const auto changed = std::count_if(lookups.asked.begin(), lookups.asked.end(), [&](const gamedata::Lookup& lookup) {
    return gamedata::answer_now(later, lookup) != lookup.answer;
  });
  EXPECT_EQ(changed, 1);
}

// Compares the listing's bump lookup with the one that reads the textures folder on disk, for
// three textures: board, with both files of its pair; wall, whose line in textures.ltx names a
// bump that has no file; and none, which has neither a texture nor a line.
TEST(GameIndex, TheBumpLookupOfTheListingIsThatOfTheFolder) {
  ScratchDirectory scratch;
  const fs::path textures = scratch.path() / "textures";
  write_texture(textures / "wood/board.dds", 0xFF806040);
  write_texture(textures / "wood/board_bump.dds", 0xFF8080FF);
  write_texture(textures / "wood/board_bump#.dds", 0xFF808080);
  write_texture(textures / "stone/wall.dds", 0xFF404040);
  ASSERT_TRUE(write_file(textures / "textures.ltx",
                         std::string("[specification]\nwood\\board = bump_mode[use:wood\\board_bump], material[0.00]\n"
                                     "stone\\wall = bump_mode[use:stone\\wall_bump], material[0.00]\n")));
  const gamedata::GameIndex index = gamedata::GameIndex::list(scratch.path(), {});
  gamedata::SharedDescriptions descriptions(index);
  gamedata::Lookups lookups;
  gamedata::IndexFinder listed(index, descriptions, lookups);
  const bumpmap::TextureDescriptions on_disk(textures);
  // The listing's names of the files a lookup on disk named below the folder.
  const auto listed_name = [](const std::string& name) {
    // An empty name means no file and becomes an empty optional. Other names gain the folder the
    // listing counts from: wood/board_bump.dds becomes textures/wood/board_bump.dds.
    return name.empty() ? std::optional<std::string>() : "textures/" + name;
  };
  // Reduces a location to its path, keeping "not found" as an empty optional, so that two missing
  // files compare equal and a missing one differs from any path.
  const auto path_of = [](const std::optional<assets::Location>& location) {
    return location ? std::optional<std::string>(location->path) : std::nullopt;
  };
  for (const char* texture : {"wood\\board", "stone\\wall", "stone\\none"}) {
    const bumpmap::BumpLookup expected = on_disk.find_bump(texture);
    const assets::BumpPair got = listed.find_bump(listed.location("textures"), texture);
    EXPECT_EQ(got.status, expected.status) << texture;
    EXPECT_EQ(got.bump_name, expected.bump_name) << texture;
    EXPECT_EQ(path_of(got.bump), listed_name(expected.bump_file)) << texture;
    EXPECT_EQ(path_of(got.correction), listed_name(expected.correction_file)) << texture;
    EXPECT_EQ(path_of(got.described_by), listed_name(expected.described_by)) << texture;
  }
  // What the pair depends on: the .ltx read, and the pair's two files.
  EXPECT_NE(std::find(lookups.read.begin(), lookups.read.end(), "textures/textures.ltx"), lookups.read.end());
  EXPECT_NE(std::find(lookups.read.begin(), lookups.read.end(), "textures/wood/board_bump#.dds"), lookups.read.end());
  // The missing _bump of the wall is a question without an answer.
  EXPECT_NE(std::find_if(lookups.asked.begin(), lookups.asked.end(),
                         [](const gamedata::Lookup& l) { return l.name == "stone/wall_bump.dds" && l.answer.empty(); }),
            lookups.asked.end());
}

#if !defined(_WIN32)
// Builds a tree with a loop, a link out of the tree, a dangling link, a pipe and an output folder,
// then compares the complete list of paths, so an entry too many fails as surely as one missing.
TEST(GameIndex, LinksAreFollowedOnceAndTheLeftOutFolderIsNotListed) {
  ScratchDirectory scratch;
  const fs::path root = scratch.path() / "gamedata";
  touch(root / "meshes/a/m.ogf");
  touch(scratch.path() / "elsewhere/textures/t.dds");
  // A link's relative target counts from the folder that holds the link, so this one leads to
  // meshes. Followed without a check, it would give meshes/a/loop/a/loop and so on.
  fs::create_directory_symlink("..", root / "meshes/a/loop");            // back up: a loop
  fs::create_directory_symlink(scratch.path() / "elsewhere/textures", root / "textures");
  fs::create_symlink(root / "meshes/a/gone.ogf", root / "meshes/dangling.ogf");
  // Opening a pipe for reading can block until a writer comes, so the listing has to tell its kind
  // without opening it.
  ASSERT_EQ(mkfifo((root / "meshes/pipe.ogf").c_str(), 0600), 0);
  touch(root / "out/meshes/a/m.gltf");  // OUT inside GAMEDATA
  const gamedata::GameIndex index = gamedata::GameIndex::list(root, root / "out");
  std::vector<std::string> paths;
  for (const gamedata::IndexEntry& entry : index.entries()) paths.push_back(entry.path);
  // The loop is absent even as an entry of its own, and so is out with all below it. The linked
  // textures folder appears under the link's name, not under elsewhere.
  EXPECT_EQ(paths, (std::vector<std::string>{"meshes", "meshes/a", "meshes/a/m.ogf", "meshes/dangling.ogf",
                                             "meshes/pipe.ogf", "textures", "textures/t.dds"}));
  EXPECT_EQ(index.exact("meshes/dangling.ogf")->kind, gamedata::EntryKind::DANGLING_LINK);
  EXPECT_EQ(index.exact("meshes/pipe.ogf")->kind, gamedata::EntryKind::OTHER);
  EXPECT_EQ(index.exact("textures/t.dds")->kind, gamedata::EntryKind::FILE);
  // The size is that of the file reached through the linked folder, the one byte touch wrote.
  EXPECT_EQ(index.exact("textures/t.dds")->facts.size, 1u);
}
#endif

// Each row tries one pattern alone against one path. In the wpn_?k74* rows the ? takes exactly one
// character: in wpn_ak74 it takes the a, while in wpn_k74 it would take the k and leave 74 where
// k74 is needed.
TEST(IncludePatterns, GlobsOverPathsBelowTheGameFolder) {
  const struct {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"meshes/dynamics/weapons/**", "meshes/dynamics/weapons/wpn_ak74/wpn_ak74.ogf", true},
      {"meshes/dynamics/weapons/**", "meshes/dynamics/weapons", false},
      {"meshes/dynamics/weapons/**", "meshes/dynamics/devices/dev_bolt.ogf", false},
      {"Meshes\\Dynamics\\**", "meshes/dynamics/a.ogf", true},  // any case, either separator
      {"meshes/*.ogf", "meshes/a.ogf", true},
      {"meshes/*.ogf", "meshes/sub/a.ogf", false},  // * stays within a folder name
      {"meshes/**/*.ogf", "meshes/a.ogf", true},    // **/ may stand for no folder
      {"meshes/**/*.ogf", "meshes/x/y/a.ogf", true},
      {"**/wpn_?k74*", "meshes/w/wpn_ak74.ogf", true},
      {"**/wpn_?k74*", "meshes/w/wpn_k74.ogf", false},
      {"textures/[a-c]*/**", "textures/act/x.dds", true},
      {"textures/[!a-c]*/**", "textures/act/x.dds", false},
      {"textures/[ab", "textures/[ab", true},  // a set without its end stands for itself
      {"./textures/**", "textures/a.dds", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gamedata::IncludePatterns({c.pattern}).includes(c.path), c.matches) << c.pattern << " " << c.path;
  // No patterns at all lets everything through, and with several patterns one match is enough.
  EXPECT_TRUE(gamedata::IncludePatterns({}).includes("anything"));
  EXPECT_TRUE(gamedata::IncludePatterns({"a/**", "b/**"}).includes("b/x"));
}

// Writes a record with two outputs to text, parses it into a second record and compares the two,
// then feeds the same object texts that must be refused.
TEST(ConversionRecord, ReadsBackWhatItWrote) {
  gamedata::ConversionRecord record;
  gamedata::OutputRecord model;
  model.kind = gamedata::OutputKind::MODEL;
  // Names on disk need not be UTF-8 but JSON text must be, so these bytes can only return
  // unchanged if the writer encodes them in some way and the parser undoes it.
  model.source = "meshes/\xC0\xFF name%.ogf";  // not UTF-8, a blank, a percent sign
  model.format = "gltf";
  // The large number is beyond 2^53, so a trip through a double would lose its last digits, and
  // the -5 shows that the sign survives as well.
  model.files = {{"meshes/x.gltf", {12, 1700000000123456789}}, {"meshes/x.bin", {4, -5}}};
  model.read = {{model.source, {99, 42}}};
  // An empty answer records a question that found nothing and must not be dropped. The answer of a
  // LISTING holds several paths, parted by line breaks.
  model.lookups = {{gamedata::Lookup::Rule::NEAREST_FILE, "meshes", "textures\\a.dds", ""},
                   {gamedata::Lookup::Rule::LISTING, "meshes/anims", ".omf", "meshes/anims/a.omf\nmeshes/anims/b.omf"}};
  model.images = {"textures/a.png"};
  model.warnings = {"texture a not found"};
  model.animations = 7;
  record.outputs["meshes/x.gltf"] = model;
  gamedata::OutputRecord normal;
  normal.kind = gamedata::OutputKind::BUMP_NORMAL;
  normal.source = "textures/a_bump.dds";
  normal.correction = "textures/a_bump#.dds";
  normal.files = {{"textures/a_bump_normal.png", {5, 6}}};
  record.outputs["textures/a_bump_normal.png"] = normal;

  gamedata::ConversionRecord back;
  ASSERT_TRUE(back.parse(record.text()));
  ASSERT_EQ(back.outputs.size(), 2u);
  const gamedata::OutputRecord& read = back.outputs.at("meshes/x.gltf");
  EXPECT_EQ(read.source, model.source);
  EXPECT_EQ(read.files, model.files);
  EXPECT_EQ(read.read, model.read);
  EXPECT_EQ(read.lookups, model.lookups);
  EXPECT_EQ(read.images, model.images);
  EXPECT_EQ(read.warnings, model.warnings);
  EXPECT_EQ(read.animations, 7u);
  EXPECT_EQ(back.outputs.at("textures/a_bump_normal.png").correction, normal.correction);
  // Comparing the texts also covers what is not compared field by field above, such as the format.
  EXPECT_EQ(back.text(), record.text());
  // A record cut short, or of another shape, is not read at all.
  const std::string text = record.text();
  EXPECT_FALSE(back.parse(text.substr(0, text.size() / 2)));
  // The object still held two outputs from the parse that succeeded, so a failed parse has to
  // clear them rather than leave the former record in place.
  EXPECT_TRUE(back.outputs.empty());
  EXPECT_FALSE(back.parse("{\"fictor gamedata record\":2,\"outputs\":{}}"));
  // One entry that lacks its other fields makes the whole parse fail.
  EXPECT_FALSE(back.parse("{\"fictor gamedata record\":1,\"outputs\":{\"a\":{\"kind\":\"model\"}}}"));
}

// The first argument is the folder of the file that refers, the second the file referred to.
// Shared leading folders drop out and each one left in the first becomes "../": meshes/a/b shares
// nothing with textures/x, which gives three.
TEST(SharedImages, RelativeUris) {
  EXPECT_EQ(gamedata::relative_uri("meshes/a/b", "textures/x/y.png"), "../../../textures/x/y.png");
  EXPECT_EQ(gamedata::relative_uri("meshes/a", "meshes/a/textures/t.png"), "textures/t.png");
  // A bare # would start the URI's fragment and cut the name short, so it becomes %23, and the
  // blank %20. The blank in "a b" does not show, since that folder only adds a "../".
  EXPECT_EQ(gamedata::relative_uri("meshes/a b", "textures/old crate#1.png"), "../../textures/old%20crate%231.png");
  EXPECT_EQ(gamedata::relative_uri("", "textures/t.png"), "textures/t.png");
  EXPECT_EQ(gamedata::relative_uri("textures", "textures/t.png"), "t.png");
}

// The extension is recognised in any case and replaced or removed, while the rest keeps its
// spelling. The two images made from one bump file get different endings, so neither overwrites
// the other.
TEST(SharedImages, OutputNames) {
  EXPECT_EQ(gamedata::texture_output_of("textures/Wood/Board.DDS"), "textures/Wood/Board.png");
  EXPECT_EQ(gamedata::bump_output_of("textures/w/b_bump.dds", gamedata::OutputKind::BUMP_NORMAL),
            "textures/w/b_bump_normal.png");
  EXPECT_EQ(gamedata::bump_output_of("textures/w/b_bump.dds", gamedata::OutputKind::BUMP_SPECULAR),
            "textures/w/b_bump_specular.png");
  EXPECT_EQ(gamedata::model_stem_of("meshes/a/Wpn.OGF"), "meshes/a/Wpn");
}

TEST(ModelWarnings, EveryNoteButTheAnimationsWritten) {
  using gltfwriter::SceneNote;
  // Five notes of both classes go in and three warnings come out: the two about written animations
  // are dropped, and the others keep their order.
  const gltfwriter::ExportNotes notes = {
      SceneNote::animation_written("idle", 2, "the model"),
      assets::Note::of(assets::Note::Kind::TEXTURE_NOT_FOUND, "props\\crate"),
      assets::Note::of(assets::Note::Kind::TEXTURE_NOT_FOUND, "odd\nname"),  // a name that holds a line break
      SceneNote::animation_written("two\nlines", 1, "a.omf"),
      SceneNote::of_mesh(SceneNote::Kind::BONES_OUT_OF_RANGE, 1, 2),
  };
  // The line break in "odd\nname" comes out as a blank, so that each warning stays on one line.
  EXPECT_EQ(gamedata::warnings_of_export(notes),
            (std::vector<std::string>{"texture props\\crate not found", "texture odd name not found",
                                      "mesh 1: 2 vertices name bones the model does not have; they follow the bones "
                                      "they name that it has, or bone 0"}));
}

// A claim returns an empty string when the name is free or was claimed before in the same
// spelling, and otherwise the earlier name it clashes with.
TEST(OutputClaims, NamesThatDifferInCaseClashOnlyWhereCaseDoesNotCount) {
  gamedata::OutputClaims insensitive(true), sensitive(false);
  EXPECT_EQ(insensitive.claim("meshes/A.gltf"), "");
  EXPECT_EQ(insensitive.claim("meshes/A.gltf"), "");  // the same name again
  EXPECT_EQ(insensitive.claim("meshes/a.gltf"), "meshes/A.gltf");
  // Still answers with the first spelling: the refused claim of meshes/a.gltf did not take its
  // place. Case is ignored in the folder and the extension too.
  EXPECT_EQ(insensitive.claim("MESHES/a.GLTF"), "meshes/A.gltf");
  EXPECT_EQ(sensitive.claim("meshes/A.gltf"), "");
  EXPECT_EQ(sensitive.claim("meshes/a.gltf"), "");
}

}  // namespace
