// Finding what a model names, with a finder built in code (MemoryFinder:
// names and bytes, nothing on disk): the motion files of its references
// and of the caller, its textures and their bump pairs, what is said of
// what is not found or cannot be read, the image cache shared by threads;
// and the whole export run from memory, which gives the .glb bytes that it
// gives from the folders on disk.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/folder_probe.h"
#include "assets/image_cache.h"
#include "assets/model_assets.h"
#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "tests/assets/memory_finder.h"
#include "tests/support/byte_builder.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using assets::Note;

// A 2 x 2 DDS file of 32-bit ARGB pixels of one colour (a header of 128
// bytes: the magic, 124 bytes of header with the pixel format at 76).
std::vector<std::uint8_t> argb_dds(std::uint32_t argb) {
  ByteBuilder b;
  b.text("DDS ").u32(124).u32(0x1007).u32(2).u32(2).u32(0).u32(0).u32(0).fill(44);
  b.u32(32).u32(0x41).u32(0).u32(32).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000);
  b.u32(0x1000).u32(0).u32(0).u32(0).u32(0);
  for (int i = 0; i < 4; ++i) b.u32(argb);
  return b.data();
}

// The bundled motion file, whose parameters name the sample model's bones.
std::vector<std::uint8_t> sample_motion_file() {
  return read_file_bytes(source_file("samples/motions/sample_v4_extra.omf"));
}

ogf::Model model_with_references(std::vector<std::string> list, std::vector<std::string> counted = {}) {
  ogf::Model model;
  model.motion_refs_list = ogf::MotionRefs{0x13, false, std::move(list), false};
  if (!counted.empty()) model.motion_refs_counted = ogf::MotionRefs{0x18, false, std::move(counted), false};
  return model;
}

struct ExpectedMotionFile {
  std::string shown_name;
  std::string named_as;
  bool named_by_caller;
  bool read;
  std::optional<Note::Kind> note;
};

void expect_motion_files(const std::vector<assets::MotionFile>& got, const std::vector<ExpectedMotionFile>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(expected[i].shown_name);
    EXPECT_EQ(got[i].shown_name, expected[i].shown_name);
    EXPECT_EQ(got[i].named_as, expected[i].named_as);
    EXPECT_EQ(got[i].named_by_caller, expected[i].named_by_caller);
    EXPECT_EQ(got[i].motions.has_value(), expected[i].read);
    if (got[i].motions) {
      EXPECT_TRUE(got[i].motions->motion_params.has_value());
      EXPECT_FALSE(got[i].motions->motions.empty());
    }
    ASSERT_EQ(got[i].note.has_value(), expected[i].note.has_value());
    if (got[i].note) {
      EXPECT_EQ(got[i].note->kind, *expected[i].note);
      EXPECT_EQ(got[i].note->name, expected[i].shown_name);
    }
  }
}

// ---- motion files ----

// The list (0x13) wins over the counted names (0x18); a reference is
// NAME.omf under the model's folder or above, in any case; "FOLDER\*" is
// every .omf of the folder, in name order, each named FOLDER\NAME; the
// caller's files come last; a file named twice is read once.
TEST(FindingMotionFiles, ReferencesThenTheCallersEachReadOnce) {
  MemoryFinder finder;
  finder.add("meshes/anims/lift.omf", sample_motion_file());
  finder.add("meshes/anims/other.omf", sample_motion_file());
  finder.add("meshes/act/more/b.omf", sample_motion_file());
  finder.add("meshes/act/more/a.OMF", sample_motion_file());
  finder.add("meshes/act/more/notes.txt", "not a motion file");
  finder.add("meshes/bad.omf", "not a motion file");
  const ogf::Model model =
      model_with_references({"anims\\Lift", "anims\\missing", "More\\*", "ANIMS/lift"}, {"anims\\other"});
  const std::vector<assets::MotionFile> found = assets::find_motion_files(
      model, finder.location("meshes/act"), true,
      {finder.location("meshes/act/more/a.OMF"), finder.location("gone.omf"), finder.location("meshes/bad.omf")},
      finder);
  expect_motion_files(
      found, {
                 {"lift.omf", "anims\\Lift", false, true, std::nullopt},
                 {"anims\\missing", "anims\\missing", false, false, Note::Kind::MOTION_FILE_NOT_FOUND},
                 {"a.OMF", "More\\a", false, true, std::nullopt},
                 {"b.omf", "More\\b", false, true, std::nullopt},
                 {"memory:gone.omf", "memory:gone.omf", true, false, Note::Kind::MOTION_FILE_NOT_FOUND},
                 {"memory:meshes/bad.omf", "memory:meshes/bad.omf", true, false, Note::Kind::MOTION_FILE_UNREADABLE},
             });
  EXPECT_EQ(finder.reads, (std::vector<std::string>{"meshes/anims/lift.omf", "meshes/act/more/a.OMF",
                                                    "meshes/act/more/b.omf", "gone.omf", "meshes/bad.omf"}));
}

// What a finder says of a file it cannot read: one that could not be
// opened because of what the system said is not found, anything else
// (no file there, a read that failed, no bytes, no motions) cannot be read.
TEST(FindingMotionFiles, WhatCannotBeReadIsSaid) {
  const auto contents = [](common::FileFailure failure, bool opened) {
    common::FileContents c;
    c.failure = failure;
    c.opened = opened;
    return c;
  };
  const struct {
    const char* what;
    common::FileContents contents;
    Note::Kind note;
  } cases[] = {
      {"may not be opened", contents(common::FileFailure::system(EACCES), false), Note::Kind::MOTION_FILE_NOT_FOUND},
      {"a folder", contents(common::FileFailure::of(common::FileFailure::Kind::FOLDER), false),
       Note::Kind::MOTION_FILE_UNREADABLE},
      {"a read that failed", contents(common::FileFailure::system(EIO), true), Note::Kind::MOTION_FILE_UNREADABLE},
      {"too large", contents(common::FileFailure::of(common::FileFailure::Kind::TOO_LARGE), true),
       Note::Kind::MOTION_FILE_UNREADABLE},
      {"empty", contents({}, true), Note::Kind::MOTION_FILE_UNREADABLE},
  };
  for (const auto& c : cases) {
    MemoryFinder finder;
    finder.refuse("a.omf", c.contents);
    const std::vector<assets::MotionFile> found =
        assets::find_motion_files(model_with_references({"a"}), finder.location(""), true, {}, finder);
    ASSERT_EQ(found.size(), 1u) << c.what;
    ASSERT_TRUE(found[0].note) << c.what;
    EXPECT_EQ(found[0].note->kind, c.note) << c.what;
    EXPECT_EQ(found[0].note->name, "a.omf") << c.what;
  }
}

// Without the references (an export without a skeleton asks for none),
// nothing is looked up for them; the caller's files are still read.
TEST(FindingMotionFiles, WithoutTheReferencesOnlyTheCallersAreRead) {
  MemoryFinder finder;
  finder.add("anims/lift.omf", sample_motion_file());
  const std::vector<assets::MotionFile> found = assets::find_motion_files(
      model_with_references({"anims\\lift"}), finder.location(""), false, {finder.location("anims/lift.omf")}, finder);
  expect_motion_files(found, {{"memory:anims/lift.omf", "memory:anims/lift.omf", true, true, std::nullopt}});
}

// ---- textures and their bump pairs ----

TEST(FindingTextures, ImagesInTheOrderWantedWithWhatIsSaidOfEach) {
  MemoryFinder finder;
  const std::vector<std::uint8_t> board = argb_dds(0xFF806040);
  finder.add("textures/wood/board.dds", board);
  finder.add("textures/wood/board_bump.dds", argb_dds(0xFF8080FF));
  finder.add("textures/wood/board_bump#.dds", argb_dds(0x80808080));
  finder.add("textures/wood/bad.dds", "not an image");
  finder.add("textures/wood/bad_bump.dds", argb_dds(0xFF8080FF));
  finder.add("textures/stone/wall.dds", argb_dds(0xFF404040));
  finder.add("textures/stone/cut.dds", argb_dds(0xFF404040));
  finder.add("textures/stone/cut.thm", std::vector<std::uint8_t>{0x13, 0x08, 0, 0, 4, 0});  // a header cut short
  finder.add("textures/textures.ltx",
             "[specification]\n"
             "wood\\board = bump_mode[use:wood\\board_bump], material[0.00]\n"
             "wood\\bad = bump_mode[use:wood\\bad_bump], material[0.00]\n"
             "stone\\wall = bump_mode[use:stone\\wall_bump], material[0.00]\n");
  assets::ImageCache cache;
  const assets::TextureImages found = assets::find_texture_images(
      {"wood\\board", "", "wood\\bad", "WOOD\\board", "wood\\board", "none\\here", "stone\\wall", "stone\\cut"},
      finder.location("meshes/a"), finder, cache);

  // "WOOD\board" is another name, found as the same file; "" is no texture.
  ASSERT_EQ(found.textures.size(), 6u);
  const assets::TextureAssets& wood = found.textures.at("wood\\board");
  EXPECT_EQ(wood.image, 0u);
  ASSERT_TRUE(wood.bump);
  EXPECT_EQ(wood.bump->normal, 1u);
  EXPECT_EQ(wood.bump->specular, 2u);
  EXPECT_TRUE(wood.notes.empty());

  const assets::TextureAssets& bad = found.textures.at("wood\\bad");
  EXPECT_FALSE(bad.image);
  ASSERT_TRUE(bad.bump);  // an image that cannot be read still has its pair
  EXPECT_EQ(bad.bump->normal, 3u);
  EXPECT_EQ(bad.notes, (std::vector<Note>{Note::of(Note::Kind::TEXTURE_UNREADABLE, "wood\\bad"),
                                          Note::of(Note::Kind::BUMP_WITHOUT_CORRECTION, "wood\\bad_bump")}));

  const assets::TextureAssets& upper = found.textures.at("WOOD\\board");
  EXPECT_EQ(upper.image, 5u);
  ASSERT_TRUE(upper.bump);
  EXPECT_EQ(upper.bump->normal, 6u);
  EXPECT_EQ(found.textures.at("none\\here").notes,
            std::vector<Note>{Note::of(Note::Kind::TEXTURE_NOT_FOUND, "none\\here")});

  Note missing = Note::of(Note::Kind::BUMP_NOT_FOUND, "stone\\wall_bump");
  missing.texture = "stone\\wall";
  EXPECT_EQ(found.textures.at("stone\\wall").notes, std::vector<Note>{missing});
  Note damaged = Note::of(Note::Kind::DESCRIPTION_DAMAGED, "memory:textures/stone/cut.thm");
  damaged.thm_error = bumpmap::ThmError::CHUNK_TRUNCATED;
  EXPECT_EQ(found.textures.at("stone\\cut").notes, std::vector<Note>{damaged});
  EXPECT_FALSE(found.textures.at("stone\\cut").bump);

  // The images, in the order they were made, with what each was made of.
  const struct {
    assets::ImageRole role;
    const char* name;
    const char* file;
    const char* correction;
  } images[] = {
      {assets::ImageRole::TEXTURE, "wood\\board", "textures/wood/board.dds", ""},
      {assets::ImageRole::BUMP_NORMAL, "wood\\board_bump", "textures/wood/board_bump.dds",
       "textures/wood/board_bump#.dds"},
      {assets::ImageRole::BUMP_SPECULAR, "wood\\board_bump", "textures/wood/board_bump.dds",
       "textures/wood/board_bump#.dds"},
      {assets::ImageRole::BUMP_NORMAL, "wood\\bad_bump", "textures/wood/bad_bump.dds", ""},
      {assets::ImageRole::BUMP_SPECULAR, "wood\\bad_bump", "textures/wood/bad_bump.dds", ""},
      // Another name of the same files is another texture of the model.
      {assets::ImageRole::TEXTURE, "WOOD\\board", "textures/wood/board.dds", ""},
      {assets::ImageRole::BUMP_NORMAL, "wood\\board_bump", "textures/wood/board_bump.dds",
       "textures/wood/board_bump#.dds"},
      {assets::ImageRole::BUMP_SPECULAR, "wood\\board_bump", "textures/wood/board_bump.dds",
       "textures/wood/board_bump#.dds"},
      {assets::ImageRole::TEXTURE, "stone\\wall", "textures/stone/wall.dds", ""},
      {assets::ImageRole::TEXTURE, "stone\\cut", "textures/stone/cut.dds", ""},
  };
  ASSERT_EQ(found.images.size(), std::size(images));
  for (std::size_t i = 0; i < found.images.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found.images[i].role, images[i].role);
    EXPECT_EQ(found.images[i].name, images[i].name);
    EXPECT_EQ(found.images[i].file.path, images[i].file);
    EXPECT_EQ(found.images[i].correction ? found.images[i].correction->path : "", images[i].correction);
    EXPECT_FALSE(found.images[i].png->empty());
  }
  common::FileContents contents;
  contents.opened = true;
  contents.bytes = board;
  EXPECT_EQ(*found.images[0].png, assets::decode_texture_image(contents).png);
  // One file, one decoding, under whichever name it was found.
  EXPECT_EQ(found.images[0].png, found.images[5].png);
  EXPECT_EQ(found.images[1].png, found.images[6].png);
}

// A texture's pair is named by the descriptions of the textures/ folder in
// which the texture was found, the nearest one above the model.
TEST(FindingTextures, ThePairOfTheFolderInWhichTheTextureWasFound) {
  MemoryFinder finder;
  finder.add("meshes/a/textures/wood/board.dds", argb_dds(0xFF806040));
  finder.add("meshes/a/textures/textures.ltx", "[specification]\n");
  finder.add("textures/wood/board.dds", argb_dds(0xFF806040));
  finder.add("textures/wood/board_bump.dds", argb_dds(0xFF8080FF));
  finder.add("textures/textures.ltx", "[specification]\nwood\\board = bump_mode[use:wood\\board_bump]\n");
  assets::ImageCache cache;
  const assets::TextureImages near =
      assets::find_texture_images({"wood\\board"}, finder.location("meshes/a"), finder, cache);
  EXPECT_FALSE(near.textures.at("wood\\board").bump);
  EXPECT_EQ(near.images.at(0).file.path, "meshes/a/textures/wood/board.dds");
  const assets::TextureImages far =
      assets::find_texture_images({"wood\\board"}, finder.location("meshes/b"), finder, cache);
  EXPECT_TRUE(far.textures.at("wood\\board").bump);
}

// ---- the image cache ----

// Reads through a MemoryFinder, counting them, from many threads at once.
class CountingReader final : public assets::Reader {
 public:
  explicit CountingReader(MemoryFinder& finder) : finder_(finder) {}
  common::FileContents read(const assets::Location& file) override {
    ++reads;
    std::lock_guard<std::mutex> lock(mutex_);
    return finder_.read(file);
  }
  std::atomic<int> reads{0};

 private:
  MemoryFinder& finder_;
  std::mutex mutex_;
};

TEST(ImageCache, EachTextureIsReadAndDecodedOnceAndTheBoundHolds) {
  MemoryFinder files;
  files.add("a.dds", argb_dds(0xFF102030));
  files.add("b.dds", argb_dds(0xFF405060));
  CountingReader reader(files);
  const assets::Location a = files.location("a.dds"), b = files.location("b.dds");
  assets::ImageCache cache;
  // Many threads at once ask for one texture: one reads and decodes, all
  // get it.
  std::vector<std::thread> threads;
  std::atomic<int> same{0};
  const auto first = cache.texture(reader, a);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      if (cache.texture(reader, a)->png == first->png) ++same;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(same.load(), 8);
  EXPECT_EQ(cache.decodes(), 1u);
  EXPECT_EQ(reader.reads.load(), 1);
  // A bound that holds one entry: the other is read and decoded again when
  // asked.
  assets::ImageCache small(first->png.size() + sizeof(assets::TextureImage) + 1);
  small.texture(reader, a);
  small.texture(reader, b);
  EXPECT_LE(small.bytes_held(), first->png.size() + sizeof(assets::TextureImage) + 1 + 64);
  small.texture(reader, b);
  EXPECT_EQ(small.decodes(), 2u);
  small.texture(reader, a);
  EXPECT_EQ(small.decodes(), 3u);
  // A file that is not there gives the codecs' refusal, and why.
  const auto none = cache.texture(reader, files.location("none.dds"));
  EXPECT_FALSE(none->encoded);
  EXPECT_EQ(none->refusal, imagecodec::ReadError::CANNOT_OPEN_FILE);
  EXPECT_TRUE(none->file.missing());
}

// ---- the whole export, from memory ----

// The bundled sample model names five textures (props\crate_wood,
// props\barrel_rust, act\act_soldier_head, terrain\grass_bump, fx\glow, in
// the order of its meshes) and the motion file motions\sample_v4_extra.
void write_sample_game_folder(const fs::path& root) {
  const auto put = [&](const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories((root / relative).parent_path());
    ASSERT_TRUE(write_file(root / relative, bytes));
  };
  put("meshes/props/sample_v4.ogf", read_file_bytes(source_file("samples/models/sample_v4.ogf")));
  put("motions/sample_v4_extra.omf", sample_motion_file());
  put("textures/props/crate_wood.dds", argb_dds(0xFF806040));
  put("textures/act/act_soldier_head.dds", read_file_bytes(source_file("samples/textures/sample.dds")));
  put("textures/fx/glow.dds", argb_dds(0xFFFFFF80));
  put("textures/fx/glow_bump.dds", argb_dds(0xFF8080FF));
  put("textures/fx/glow_bump#.dds", argb_dds(0x80808080));
  const std::string ltx = "[specification]\nfx\\glow = bump_mode[use:fx\\glow_bump], material[0.00]\n";
  put("textures/textures.ltx", std::vector<std::uint8_t>(ltx.begin(), ltx.end()));
}

struct Export {
  std::vector<std::uint8_t> glb;
  std::size_t images = 0;
  gltfwriter::ExportNotes notes;
};

Export export_with(const ogf::Model& model, assets::Finder& finder, const assets::Location& model_folder) {
  assets::ImageCache cache;
  const assets::ModelAssets found =
      assets::find_assets(model, model_folder, gltfwriter::export_wants(model), finder, cache);
  Export out;
  const gltfwriter::GltfDocument document = gltfwriter::build_gltf_document(model, "vortig", found, out.notes);
  out.glb = document.glb_bytes();
  out.images = document.image_count();
  return out;
}

// Every file the export reads comes from the finder: run from memory,
// after the folder on disk is gone, it writes the bytes it writes from the
// folder.
TEST(ExportFromMemory, TheSameGlbAsFromTheFoldersOnDisk) {
  ScratchDirectory scratch;
  const fs::path root = scratch.path() / "gamedata";
  write_sample_game_folder(root);

  assets::FolderProbe probe;
  ogf::Model from_disk;
  {
    const std::vector<std::uint8_t> bytes = read_file_bytes(root / "meshes/props/sample_v4.ogf");
    ASSERT_TRUE(ogf::read_model(ogf::ByteSource(bytes), &from_disk));
  }
  const Export disk = export_with(from_disk, probe, assets::FolderProbe::folder(root / "meshes/props"));

  MemoryFinder memory;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      memory.add(fs::relative(entry.path(), root).generic_string(), read_file_bytes(entry.path()));
  fs::remove_all(root);
  ogf::Model model;
  ASSERT_TRUE(
      ogf::read_model(ogf::ByteSource(memory.read(memory.location("meshes/props/sample_v4.ogf")).bytes), &model));
  const Export in_memory = export_with(model, memory, memory.location("meshes/props"));

  EXPECT_FALSE(in_memory.glb.empty());
  EXPECT_EQ(in_memory.glb, disk.glb);
  // Three textures, and the normal map and the gloss of fx\glow's pair.
  EXPECT_EQ(in_memory.images, 5u);
  EXPECT_EQ(in_memory.notes, disk.notes);
  // The model, its motion file, then each texture in the order of the
  // meshes: its image, and where the folder's descriptions name a pair
  // (read once, at the first texture of the folder), the pair.
  EXPECT_EQ(memory.reads, (std::vector<std::string>{"meshes/props/sample_v4.ogf", "motions/sample_v4_extra.omf",
                                                    "textures/props/crate_wood.dds", "textures/textures.ltx",
                                                    "textures/act/act_soldier_head.dds", "textures/fx/glow.dds",
                                                    "textures/fx/glow_bump.dds", "textures/fx/glow_bump#.dds"}));
  // What was not found is said, in the order of the export.
  using gltfwriter::SceneNote;
  EXPECT_EQ(in_memory.notes, (gltfwriter::ExportNotes{SceneNote::animation_written("idle", 2, "the model"),
                                                      SceneNote::animation_written("walk", 1, "the model"),
                                                      SceneNote::animation_written("wave", 3, "sample_v4_extra.omf"),
                                                      Note::of(Note::Kind::TEXTURE_NOT_FOUND, "props\\barrel_rust"),
                                                      Note::of(Note::Kind::TEXTURE_NOT_FOUND, "terrain\\grass_bump")}));
}

}  // namespace
