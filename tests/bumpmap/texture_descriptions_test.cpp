// Which pair belongs to a texture: .thm files read from bytes laid out as
// the engine's chunks, textures.ltx's [specification] lines, and the lookup
// over a textures/ folder built in a scratch directory or given as a
// listing with a reader of its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bumpmap/texture_descriptions.h"
#include "tests/support/byte_builder.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

using bumpmap::BumpStatus;
using bumpmap::ThmDescription;
using bumpmap::ThmError;

// The characters are copied without a closing zero, so a text file built this way holds exactly
// what the string shows.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A chunk is its id, the size of its payload and the payload itself; the size leaves out the eight
// header bytes. A u32 payload thus gives a size of 4 and 12 bytes in all. The builder comes back
// so that calls can be nested: the innermost call appends its chunk first.
ByteBuilder& chunk(ByteBuilder& out, std::uint32_t id, const ByteBuilder& payload) {
  return out.u32(id).u32(static_cast<std::uint32_t>(payload.size())).bytes(payload.data());
}

// A texture's .thm: kind, parameters (their bytes are not read here), and
// the bump chunk when a mode is given.
std::vector<std::uint8_t> thm(std::uint32_t kind, int bump_mode, std::string_view bump_name) {
  ByteBuilder file, payload;
  chunk(file, 0x0810, ByteBuilder().u16(0x12));  // version: passed over
  chunk(file, 0x0813, ByteBuilder().u32(kind));
  chunk(file, 0x0812, ByteBuilder().fill(28, 7));
  // A negative mode leaves the whole chunk out, which differs from mode 0, where the chunk is
  // there but names no bump. The payload is the height (4 bytes), the mode (4 bytes) and then the
  // name with its zero.
  if (bump_mode >= 0) chunk(file, 0x0817, ByteBuilder().f32(0.05f).u32(static_cast<std::uint32_t>(bump_mode)).stringz(bump_name));
  return file.data();
}

TEST(ThmFile, ReadsKindModeAndBumpName) {
  // The same description is passed to three reads in turn, so read_thm must clear what the
  // previous file left: the name from the first read must be gone after the second, and the bump
  // chunk flag set by the second must be gone after the third.
  ThmDescription d;
  ASSERT_EQ(bumpmap::read_thm(thm(1, 3, "wood\\wood_board_bump"), d), ThmError::NONE);
  EXPECT_EQ(d.kind, 1u);
  EXPECT_TRUE(d.has_bump_chunk);
  EXPECT_FLOAT_EQ(d.virtual_height, 0.05f);
  EXPECT_EQ(d.bump_mode, 3u);
  EXPECT_TRUE(d.names_bump());
  EXPECT_EQ(d.bump_name, "wood\\wood_board_bump");
  // Modes 0 and 1 name none, whatever the chunk holds.
  ASSERT_EQ(bumpmap::read_thm(thm(1, 1, "leftover"), d), ThmError::NONE);
  EXPECT_FALSE(d.names_bump());
  EXPECT_EQ(d.bump_name, "");
  ASSERT_EQ(bumpmap::read_thm(thm(1, -1, ""), d), ThmError::NONE);
  EXPECT_FALSE(d.has_bump_chunk);
}

TEST(ThmFile, DamagedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ThmError error;
  };
  // 81 bytes: the version chunk ends at 10, the kind at 22, the parameters at 58, and the bump
  // chunk takes 8 + 4 + 4 + 7 more.
  const std::vector<std::uint8_t> whole = thm(1, 2, "a_bump");
  // Each builder carries one fault and is otherwise complete up to it, so the error expected can
  // only come from that fault. None has a version chunk, and the parameters are cut to four bytes:
  // the reader insists on neither the one nor the full length of the other.
  ByteBuilder no_kind, kind_of_two_bytes, no_parameters, short_bump, unterminated, mode_seven, empty_name, compressed;
  chunk(no_kind, 0x0812, ByteBuilder().fill(4));
  chunk(chunk(kind_of_two_bytes, 0x0813, ByteBuilder().u16(1)), 0x0812, ByteBuilder().fill(4));
  chunk(no_parameters, 0x0813, ByteBuilder().u32(1));
  // Six bytes of payload where the height and the mode need eight; the chunk's own size is
  // truthful, so this is not CHUNK_TRUNCATED.
  chunk(chunk(chunk(short_bump, 0x0813, ByteBuilder().u32(1)), 0x0812, ByteBuilder().fill(4)), 0x0817,
        ByteBuilder().f32(0).u16(2));
  // The text ends exactly where the chunk does. The reader has to stop at the chunk's end and
  // refuse, not look for a zero beyond it.
  chunk(chunk(chunk(unterminated, 0x0813, ByteBuilder().u32(1)), 0x0812, ByteBuilder().fill(4)), 0x0817,
        ByteBuilder().f32(0).u32(2).text("a_bump"));
  chunk(chunk(chunk(mode_seven, 0x0813, ByteBuilder().u32(1)), 0x0812, ByteBuilder().fill(4)), 0x0817,
        ByteBuilder().f32(0).u32(7).stringz("a_bump"));
  chunk(chunk(chunk(empty_name, 0x0813, ByteBuilder().u32(1)), 0x0812, ByteBuilder().fill(4)), 0x0817,
        ByteBuilder().f32(0).u32(2).stringz(""));
  // The id is 0x0813 with its top bit set. It must be reported as compressed, not passed over as
  // an unknown id, which would give KIND_MISSING.
  chunk(chunk(compressed, 0x80000813, ByteBuilder().u32(1)), 0x0812, ByteBuilder().fill(4));
  // Every case owns a copy of its bytes, so the one built from a temporary ByteBuilder stays valid
  // in the loop. That one claims 400 bytes of payload and has 4.
  const Case cases[] = {
      {"no kind chunk", no_kind.data(), ThmError::KIND_MISSING},
      {"a kind of two bytes", kind_of_two_bytes.data(), ThmError::KIND_SIZE},
      {"no parameters chunk", no_parameters.data(), ThmError::PARAMETERS_MISSING},
      {"a bump chunk without its whole mode", short_bump.data(), ThmError::BUMP_CHUNK_TRUNCATED},
      {"a bump name without its zero", unterminated.data(), ThmError::BUMP_NAME_UNTERMINATED},
      {"bump mode 7", mode_seven.data(), ThmError::UNKNOWN_BUMP_MODE},
      {"mode 'use' without a name", empty_name.data(), ThmError::BUMP_NAME_EMPTY},
      {"the kind chunk compressed", compressed.data(), ThmError::COMPRESSED_CHUNK},
      {"a chunk size past the end", ByteBuilder().u32(0x0813).u32(400).u32(1).data(), ThmError::CHUNK_TRUNCATED},
      {"an empty file", {}, ThmError::KIND_MISSING},
  };
  for (const Case& c : cases) {
    ThmDescription d;
    EXPECT_EQ(bumpmap::read_thm(c.bytes, d), c.error) << c.what;
    // Every reason in the table needs a text of its own in thm_error_text; one that falls through
    // to the default fails here.
    EXPECT_STRNE(bumpmap::thm_error_text(c.error), "unknown error") << c.what;
  }
  // Cut at every length short of whole: a refusal, or, cut between two
  // chunks ahead of the bump chunk, a whole file without one; never a bump
  // name read from outside the bytes.
  for (std::size_t size = 1; size < whole.size(); ++size) {
    ThmDescription d;
    // The span shortens the view but not the memory: the bytes behind the cut are still there. A
    // read past the end would therefore find the real name, a_bump, and the check for an empty
    // name would catch it. Of the cuts, 58 falls just after the parameters, where kind and
    // parameters are whole and no bump chunk has begun.
    const ThmError error = bumpmap::read_thm(std::span<const std::uint8_t>(whole.data(), size), d);
    EXPECT_TRUE(error != ThmError::NONE || !d.has_bump_chunk) << size;
    EXPECT_EQ(d.bump_name, "") << size;
  }
}

TEST(TexturesLtx, ReadsTheSpecificationSectionOnly) {
  // Besides the section filter, the text mixes line ends, leading spaces, missing spaces around
  // the equals sign, and a line without one, which is dropped. The header [other]:specification
  // opens a section named other, so the line for x below it is not read.
  const std::string ltx =
      "[types]\n"
      "wood\\not_this = bump_mode[use:wrong], material[0.00]\n"
      "; a comment line\n"
      "[Specification]  ; any case\n"
      "wood\\wood_board = bump_mode[use:wood\\wood_board_bump], material[1.00]\r\n"
      "grnd\\grass = bump_mode[none], material[0.00]\n"
      "grnd\\mud = bump_mode[use_parallax:grnd\\mud_bump], material[0.00]\n"
      "  Metal\\Plate=bump_mode[USE: metal\\plate_bump ],material[2.00]\n"
      "not a line\n"
      "[other]:specification\n"
      "x = bump_mode[use:y]\n";
  const std::vector<bumpmap::LtxBumpLine> lines = bumpmap::read_textures_ltx(ltx);
  // Lines whose mode gives no bump still count: they are returned with an empty name, so a texture
  // that is listed without a bump stays in the result.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].texture, "wood\\wood_board");
  EXPECT_EQ(lines[0].bump, "wood\\wood_board_bump");
  // Lines are numbered from 1 over the whole file, other sections and comments included: [types],
  // its entry, the comment and the header are 1 to 4.
  EXPECT_EQ(lines[0].line, 5u);
  EXPECT_EQ(lines[1].bump, "");  // a mode without "use:"
  EXPECT_EQ(lines[2].bump, "");  // "use_parallax:" does not begin with "use:"
  // Surrounding spaces are trimmed but the case is kept as written; folding the case is left to
  // texture_key.
  EXPECT_EQ(lines[3].texture, "Metal\\Plate");
  EXPECT_EQ(lines[3].bump, "metal\\plate_bump");
}

// The key is what makes two spellings comparable: spaces around the name are trimmed, letters
// lowered, backslashes turned to slashes, and the extension and a leading slash dropped.
TEST(TextureKey, CaseSlashesAndExtension) {
  EXPECT_EQ(bumpmap::texture_key(" Wood\\Wood_Board.DDS "), "wood/wood_board");
  EXPECT_EQ(bumpmap::texture_key("\\wood/x"), "wood/x");
}

// A textures/ folder in a scratch directory.
class TexturesFolder : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  // Initialised from scratch, so it has to be declared after it. The folder itself does not exist
  // until the first call of file().
  std::filesystem::path textures = scratch.path() / "textures";

  void file(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = textures / relative;
    std::filesystem::create_directories(path.parent_path());
    // A failed assertion leaves only this helper, not the test that called it; the test is marked
    // failed but runs on.
    ASSERT_TRUE(write_file(path, bytes));
  }
  void file(const std::string& relative, std::string_view text) {
    file(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // Four bytes are no readable texture, yet the lookups below report such pairs as found: they go
  // by file names and do not decode the files.
  void pair(const std::string& relative_bump) {
    file(relative_bump + ".dds", "DDS ");
    file(relative_bump + "#.dds", "DDS ");
  }
};

TEST_F(TexturesFolder, LtxLineFindsThePair) {
  file("textures.ltx", "[specification]\nwood\\board = bump_mode[use:wood\\board_bump], material[0.00]\n");
  pair("wood/board_bump");
  const bumpmap::TextureDescriptions descriptions(textures);
  const bumpmap::BumpLookup found = descriptions.find_bump("wood\\board");
  EXPECT_EQ(found.status, BumpStatus::FOUND);
  // The name comes back as the description spells it, while the files are given relative to the
  // folder, with forward slashes and their extension.
  EXPECT_EQ(found.bump_name, "wood\\board_bump");
  EXPECT_EQ(found.described_by, "textures.ltx");
  EXPECT_EQ(found.bump_file, "wood/board_bump.dds");
  EXPECT_EQ(found.correction_file, "wood/board_bump#.dds");
  EXPECT_EQ(descriptions.find_bump("wood\\other").status, BumpStatus::NO_BUMP);
}

TEST_F(TexturesFolder, NamesMatchWithoutRegardToCaseOrSlashes) {
  file("textures.ltx", "[specification]\nWood\\Board = bump_mode[use:WOOD\\BOARD_Bump], material[0.00]\n");
  file("Wood/board_bump.DDS", "DDS ");
  file("Wood/Board_Bump#.dds", "DDS ");
  // The descriptions are a temporary gone at the end of this line, so a lookup must own its
  // strings and not refer into them.
  const bumpmap::BumpLookup found = bumpmap::TextureDescriptions(textures).find_bump("wood/BOARD");
  EXPECT_EQ(found.status, BumpStatus::FOUND);
  EXPECT_EQ(found.bump_file, "Wood/board_bump.DDS");
  EXPECT_EQ(found.correction_file, "Wood/Board_Bump#.dds");
}

TEST_F(TexturesFolder, ThmReplacesTheLtxLine) {
  file("textures.ltx",
       "[specification]\nwood\\board = bump_mode[use:wood\\old_bump], material[0.00]\n"
       "wood\\plain = bump_mode[use:wood\\old_bump], material[0.00]\n"
       "wood\\odd = bump_mode[use:wood\\old_bump], material[0.00]\n");
  pair("wood/old_bump");
  pair("wood/new_bump");
  file("wood/Board.THM", thm(1, 2, "wood\\new_bump"));
  file("wood/plain.thm", thm(1, 0, ""));    // a texture whose .thm uses no bump
  file("wood/odd.thm", thm(2, 2, "wood\\new_bump"));  // not a texture's description: the line stands
  const bumpmap::TextureDescriptions descriptions(textures);
  const bumpmap::BumpLookup board = descriptions.find_bump("wood\\board");
  EXPECT_EQ(board.status, BumpStatus::FOUND);
  EXPECT_EQ(board.bump_name, "wood\\new_bump");
  EXPECT_EQ(board.described_by, "wood/Board.THM");
  // The line's pair exists, so falling back to textures.ltx would give FOUND here.
  EXPECT_EQ(descriptions.find_bump("wood\\plain").status, BumpStatus::NO_BUMP);
  EXPECT_EQ(descriptions.find_bump("wood\\odd").bump_name, "wood\\old_bump");
}

// As in the engine's chunk search, the first chunk of an id counts: of two
// bump chunks naming wood_bump then other_bump (both pairs there), the
// first; of two kind chunks, 1 (a texture) then 0, the first, so the .thm
// describes the texture and replaces its textures.ltx line.
TEST_F(TexturesFolder, FirstChunkOfAnIdCounts) {
  file("textures.ltx",
       "[specification]\nwood\\board = bump_mode[use:wood\\old_bump], material[0.00]\n"
       "wood\\plank = bump_mode[use:wood\\old_bump], material[0.00]\n");
  for (const char* bump : {"wood/old_bump", "wood/wood_bump", "wood/other_bump"}) pair(bump);
  ByteBuilder board, plank;
  chunk(board, 0x0813, ByteBuilder().u32(1));
  chunk(board, 0x0812, ByteBuilder().fill(28, 7));
  chunk(board, 0x0817, ByteBuilder().f32(0.05f).u32(2).stringz("wood\\wood_bump"));
  chunk(board, 0x0817, ByteBuilder().f32(0.05f).u32(2).stringz("wood\\other_bump"));
  chunk(plank, 0x0813, ByteBuilder().u32(1));
  chunk(plank, 0x0813, ByteBuilder().u32(0));
  chunk(plank, 0x0812, ByteBuilder().fill(28, 7));
  chunk(plank, 0x0817, ByteBuilder().f32(0.05f).u32(2).stringz("wood\\wood_bump"));
  file("wood/board.thm", board.data());
  file("wood/plank.thm", plank.data());
  const bumpmap::TextureDescriptions descriptions(textures);
  for (const char* texture : {"wood\\board", "wood\\plank"}) {
    const bumpmap::BumpLookup lookup = descriptions.find_bump(texture);
    EXPECT_EQ(lookup.status, BumpStatus::FOUND) << texture;
    // Every pair exists, so the status alone would not tell a wrong choice. Taking the last chunk
    // would give other_bump for the board, and old_bump for the plank.
    EXPECT_EQ(lookup.bump_name, "wood\\wood_bump") << texture;
    EXPECT_EQ(lookup.bump_file, "wood/wood_bump.dds") << texture;
  }
}

TEST_F(TexturesFolder, ModeWithoutUseNamesNoBump) {
  file("textures.ltx", "[specification]\nwood\\board = bump_mode[none], material[0.00]\n");
  // The pair is there under the usual name, and still must not be guessed from the texture's name.
  pair("wood/board_bump");
  EXPECT_EQ(bumpmap::TextureDescriptions(textures).find_bump("wood\\board").status, BumpStatus::NO_BUMP);
}

TEST_F(TexturesFolder, NamedButMissingPairs) {
  file("textures.ltx",
       "[specification]\na = bump_mode[use:gone_bump], material[0.00]\n"
       "b = bump_mode[use:half_bump], material[0.00]\n");
  file("half_bump.dds", "DDS ");
  const bumpmap::TextureDescriptions descriptions(textures);
  const bumpmap::BumpLookup gone = descriptions.find_bump("a");
  EXPECT_EQ(gone.status, BumpStatus::MISSING);
  // The name is kept although no file matches, so a caller can say which bump is missing.
  EXPECT_EQ(gone.bump_name, "gone_bump");
  const bumpmap::BumpLookup half = descriptions.find_bump("b");
  EXPECT_EQ(half.status, BumpStatus::FOUND_WITHOUT_CORRECTION);
  EXPECT_EQ(half.bump_file, "half_bump.dds");
  EXPECT_TRUE(half.correction_file.empty());
}

TEST_F(TexturesFolder, DamagedThmIsReportedAndGivesNoBump) {
  file("textures.ltx", "[specification]\nwood\\board = bump_mode[use:wood\\board_bump], material[0.00]\n");
  pair("wood/board_bump");
  std::vector<std::uint8_t> cut = thm(1, 2, "wood\\board_bump");
  // The bump chunk claims 24 bytes and 21 are left, hence CHUNK_TRUNCATED and not an unterminated
  // name. The intact line and pair must not stand in for the damaged .thm.
  cut.resize(cut.size() - 3);
  file("wood/board.thm", cut);
  const bumpmap::BumpLookup lookup = bumpmap::TextureDescriptions(textures).find_bump("wood\\board");
  EXPECT_EQ(lookup.status, BumpStatus::DESCRIPTION_DAMAGED);
  EXPECT_EQ(lookup.thm_error, ThmError::CHUNK_TRUNCATED);
  EXPECT_EQ(lookup.described_by, "wood/board.thm");
  EXPECT_TRUE(lookup.bump_file.empty());
}

TEST_F(TexturesFolder, NoFolderNoDescriptions) {
  EXPECT_EQ(bumpmap::TextureDescriptions(textures / "absent").find_bump("a").status, BumpStatus::NO_BUMP);
}

// A listing of names below the folder and a reader of them, with no folder
// on disk: textures.ltx is read when the descriptions are made, a .thm
// when its texture is looked up, nothing else; the lookup names the files
// as the listing does, the first of names that differ only in case.
TEST(TextureDescriptionsOfAListing, ReadOnlyWhatTheyUse) {
  const std::map<std::string, std::vector<std::uint8_t>> files = {
      {"textures.ltx", bytes_of("[specification]\nwood\\board = bump_mode[use:wood\\board_bump]\n")},
      {"stone/Wall.thm", thm(1, 2, "stone\\wall_bump")},
  };
  // Declared before the descriptions, whose reader refers to it and to files, so both outlive that
  // reader. Each name is noted before the search, so a request for an unlisted file would show up
  // too.
  std::vector<std::string> read;
  const bumpmap::TextureDescriptions descriptions(
      {"wood/board.dds", "wood/Board_Bump.dds", "wood/board_bump.dds", "wood/board_bump#.dds", "stone/Wall.thm",
       "stone/wall_bump.dds", "textures.ltx"},
      [&](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        read.push_back(name);
        const auto file = files.find(name);
        if (file == files.end()) return std::nullopt;
        return file->second;
      });
  EXPECT_TRUE(descriptions.has_ltx());
  EXPECT_EQ(read, std::vector<std::string>{"textures.ltx"});
  const bumpmap::BumpLookup board = descriptions.find_bump("wood\\board");
  EXPECT_EQ(board.status, BumpStatus::FOUND);
  EXPECT_EQ(board.described_by, "textures.ltx");
  EXPECT_EQ(board.bump_file, "wood/Board_Bump.dds");
  // Each half of the pair is matched on its own: the first spelling listed wins for the _bump, and
  // the _bump# need not share it.
  EXPECT_EQ(board.correction_file, "wood/board_bump#.dds");
  // The listing has no .thm for the board, so none is asked for.
  EXPECT_EQ(read, std::vector<std::string>{"textures.ltx"});
  const bumpmap::BumpLookup wall = descriptions.find_bump("stone\\wall");
  EXPECT_EQ(wall.status, BumpStatus::FOUND_WITHOUT_CORRECTION);
  EXPECT_EQ(wall.described_by, "stone/Wall.thm");
  EXPECT_EQ(wall.thm_file, "stone/Wall.thm");
  EXPECT_EQ(wall.bump_file, "stone/wall_bump.dds");
  // The reader gets the listing's spelling, which the case-sensitive map needs, and textures.ltx
  // is not read a second time.
  EXPECT_EQ(read, (std::vector<std::string>{"textures.ltx", "stone/Wall.thm"}));
}

}  // namespace
