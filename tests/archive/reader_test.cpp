// Archives opened: the two whole archives of the facts (section 15), the
// layouts and keys told apart by validation, the bodies read and their
// CRCs checked, the real archives when present, a volume larger than
// 2 GiB, and every kind of damage refused with its reason.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_reader.h"
#include "archive/body.h"
#include "archive/lzhuf.h"
#include "tests/support/archive_builder.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

using archive::ArchiveError;
using archive::Layout;
using archive::TableKey;

// Read whole by the first test and cut at each length by CutAtEveryLength, so both depend on these
// bytes.
constexpr std::string_view COP_ARCHIVE_HEX =
    "9a0200003f0000005b6865616465725d0d0a6175746f5f6c6f6164203d20747275650d0a656e7472795f706f696e74203d20"
    "2466735f726f6f74245c67616d65646174615c0d0a000000000700000078203d20310d0a010000801900000017000000d0e3"
    "327898238070a37a258f6eebf00009db8c0600";
constexpr std::string_view SOC_ARCHIVE_HEX =
    "000000000700000078203d20310d0a0100008019000000a30205750f73725e3361182d1736b4d0a4e1aab8388196b253";

class ArchiveFiles : public ::testing::Test {
 protected:
  // Gives back the path even when the write failed; the test is then marked failed here and the
  // open that follows fails as well.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = scratch_.file(name);
    EXPECT_TRUE(write_file(path, bytes));
    return path;
  }
  // The name matters in some tests: an archive of an older layout is mounted under its file name,
  // so "test.xp0" gives "test\".
  archive::OpenedArchive open(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return archive::open_archive(write(name, bytes));
  }
  ScratchDirectory scratch_;
};

// Reads through the archive's own file handle and prints the error as a number on failure. It
// suits entries that must read well; tests of refusals call read_body themselves.
std::string body_text(const archive::Archive& a, const archive::Entry& e) {
  std::vector<std::uint8_t> bytes;
  const archive::BodyResult result = archive::read_body(*a.file, e, &bytes);
  EXPECT_TRUE(result.ok()) << static_cast<int>(result.error);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ArchiveFiles, ReadsTheTwoWholeArchivesOfTheFacts) {
  const archive::OpenedArchive cop = open("a.db", from_hex(COP_ARCHIVE_HEX));
  ASSERT_TRUE(cop.ok()) << static_cast<int>(cop.error.error);
  EXPECT_EQ(cop.archive.layout, Layout::RELEASE_WITH_HEADER);
  EXPECT_EQ(cop.archive.key, TableKey::NONE);
  // Fatal, since the checks below dereference the header.
  ASSERT_TRUE(cop.archive.header);
  EXPECT_EQ(*cop.archive.header->value("entry_point"), "$fs_root$\\gamedata\\");
  EXPECT_EQ(cop.archive.header->auto_load(), true);
  EXPECT_EQ(cop.archive.mount_folder, "gamedata\\");
  ASSERT_EQ(cop.archive.entries.size(), 1u);
  const archive::Entry& a = cop.archive.entries[0];
  EXPECT_EQ(a.name, "a.ltx");
  EXPECT_EQ(a.kind, archive::BodyKind::STORED);
  EXPECT_EQ(a.size_real, 7u);
  EXPECT_EQ(a.crc, 0xCC168FF9u);
  // Offsets count from the start of the file and not of the chunk. The header chunk lies before
  // this body; in the archive without one, below, the body starts at 8, right after the chunk's id
  // and size.
  EXPECT_EQ(a.offset, 79u);
  EXPECT_EQ(body_text(cop.archive, a), "x = 1\r\n");
  EXPECT_TRUE(cop.archive.notes.empty());

  const archive::OpenedArchive soc = open("gamedata.db0", from_hex(SOC_ARCHIVE_HEX));
  ASSERT_TRUE(soc.ok()) << static_cast<int>(soc.error.error);
  EXPECT_EQ(soc.archive.layout, Layout::RELEASE);
  EXPECT_EQ(soc.archive.key, TableKey::WORLDWIDE);
  EXPECT_FALSE(soc.archive.header);
  // There is no header to name a folder, and the release layout falls back to gamedata\.
  EXPECT_EQ(soc.archive.mount_folder, "gamedata\\");
  ASSERT_EQ(soc.archive.entries.size(), 1u);
  EXPECT_EQ(soc.archive.entries[0].offset, 8u);
  EXPECT_EQ(body_text(soc.archive, soc.archive.entries[0]), "x = 1\r\n");
}

// Each way of writing a table is found, by validation alone (the names
// of the files say nothing).
TEST_F(ArchiveFiles, TellsEveryLayoutAndKeyApart) {
  // The flagged field says whether the table chunk is marked as compressed. It is varied by itself
  // in the two release cases without a key, which must come out with the same layout and key.
  struct Case {
    const char* what;
    Layout layout;
    TableKey key;
    bool flagged;
  };
  const Case cases[] = {
      {"world-wide key", Layout::RELEASE, TableKey::WORLDWIDE, true},
      {"Russian key", Layout::RELEASE, TableKey::RUSSIAN, true},
      {"no key, compressed", Layout::RELEASE, TableKey::NONE, true},
      {"no key, not compressed", Layout::RELEASE, TableKey::NONE, false},
      {"H3", Layout::H3, TableKey::NONE, true},
      {"H2", Layout::H2, TableKey::NONE, true},
      {"H1", Layout::H1, TableKey::NONE, false},
  };
  for (const Case& c : cases) {
    ArchiveBuilder builder;
    builder.layout(c.layout).key(c.key).table_flagged(c.flagged);
    // The order is fixed by the checks below: entry 0 is the folder, 1 the stored file and 2 the
    // compressed one.
    builder.folder("config\\").stored("config\\a.ltx", "x = 1\r\n").compressed("config\\b.ltx", std::string(300, 'b'));
    // Leaves the folder and the stored file, which is why the count below asks for at least 2 and
    // entry 2 is not read for H1.
    if (c.layout == Layout::H1) builder.records().pop_back();  // H1 has no LZO1X sizes
    const archive::OpenedArchive opened = open("test.xp0", builder.build());
    ASSERT_TRUE(opened.ok()) << c.what << ": " << static_cast<int>(opened.error.error);
    EXPECT_EQ(opened.archive.layout, c.layout) << c.what;
    EXPECT_EQ(opened.archive.key, c.key) << c.what;
    ASSERT_GE(opened.archive.entries.size(), 2u) << c.what;
    EXPECT_TRUE(opened.archive.entries[0].folder());
    EXPECT_EQ(body_text(opened.archive, opened.archive.entries[1]), "x = 1\r\n") << c.what;
    if (c.layout != Layout::H1) {
      EXPECT_EQ(body_text(opened.archive, opened.archive.entries[2]), std::string(300, 'b')) << c.what;
    }
    // A release archive without a header mounts under gamedata\; H1, H2 and H3 mount under the
    // file's name without its extension.
    EXPECT_EQ(opened.archive.mount_folder, c.layout == Layout::RELEASE ? "gamedata\\" : "test\\") << c.what;
  }
}

TEST_F(ArchiveFiles, RefusesPackedH1EntriesAndUnknownLayouts) {
  ArchiveBuilder h1;
  h1.layout(Layout::H1).table_flagged(false).stored("a.ltx", "abc");
  // Marks the entry as packed. The archive still opens and lists it, and the refusal comes when
  // its body is read.
  h1.records()[0].h1_flag = 0;
  const archive::OpenedArchive opened = open("old.xrp", h1.build());
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.archive.entries[0].kind, archive::BodyKind::PACKED_H1);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(archive::read_body(*opened.archive.file, opened.archive.entries[0], &bytes).error,
            archive::BodyError::PACKED_H1);

  // A table of bytes that no layout reads: every way tried is said.
  ArchiveBuilder unknown;
  unknown.header(std::string()).stored("a", "abc");
  // Replaces the table the builder would make by nine bytes of 0xFF.
  std::vector<std::uint8_t> file = unknown.table_stream(from_hex("ffffffffffffffffff")).build();
  file.erase(file.begin(), file.begin() + 8);  // no chunk 666
  const archive::OpenedArchive refused = open("x.db", file);
  EXPECT_EQ(refused.error.error, ArchiveError::UNKNOWN_LAYOUT);
  // As many as there are different pairs of layout and key in the test above: three keys for the
  // release layout, then H3, H2 and H1.
  EXPECT_EQ(refused.attempts.size(), 6u);
}

// The bad inputs of the facts' section 13, each refused with its reason.
TEST_F(ArchiveFiles, RefusesDamagedArchivesWithTheirReason) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ArchiveError error;
  };
  // Each case starts from a new, good one-file archive and changes one thing, so that the reason
  // given can come from that change alone.
  auto cop = [] {
    ArchiveBuilder b;
    b.header(std::string(ArchiveBuilder::COP_HEADER)).stored("a.ltx", "x = 1\r\n");
    return b;
  };
  std::vector<Case> cases;
  cases.push_back({"an empty file", {}, ArchiveError::EMPTY});
  // Chunk 0 with three bytes and no chunk after it.
  cases.push_back({"no table", ByteBuilder().u32(0).u32(3).text("abc").data(), ArchiveError::NO_TABLE});
  {
    ArchiveBuilder b = cop();
    // The table's stream opens with its unpacked size as 32 bits. 100000 is within the limit but
    // more than this small file can stand for.
    cases.push_back({"a table declaring more than the file",
                     b.table_stream(ByteBuilder().u32(100000).u8(0).data()).build(),
                     ArchiveError::TABLE_LARGER_THAN_FILE});
  }
  {
    ArchiveBuilder b = cop();
    // 2^31 is also more than the file's size, so the reader has to test the absolute limit first
    // for this reason to come out.
    cases.push_back({"a table declaring 2^31 bytes", b.table_stream(ByteBuilder().u32(0x80000000u).u8(0).data()).build(),
                     ArchiveError::TABLE_TOO_LARGE});
  }
  {
    ArchiveBuilder b = cop();
    cases.push_back({"a table declaring 0 bytes", b.table_stream(from_hex("00000000")).build(), ArchiveError::TABLE_EMPTY});
  }
  {
    ArchiveBuilder b = cop();
    std::vector<std::uint8_t> stream = archive::lzhuf_encode(b.table());
    // The declared size at the front stays, so the decoder runs out of input before it has made
    // that many bytes.
    stream.resize(stream.size() - 3);
    cases.push_back({"a table stream that runs out", b.table_stream(stream).build(), ArchiveError::TABLE_RUNS_OUT});
  }
  {
    ArchiveBuilder b = cop();
    // Left uncompressed, so that a byte changed in the table is the byte the reader sees.
    b.table_flagged(false);
    std::vector<std::uint8_t> table = b.table();
    // The low byte of the first record's 16-bit size. The size counts 16 fixed bytes and the name:
    // "a.ltx" makes it 21, and 15 would not hold even the fixed part.
    table[0] = 15;  // record_size 15
    cases.push_back({"a record shorter than 16 bytes", b.table_stream(table).build(), ArchiveError::RECORD_SHORT});
  }
  {
    ArchiveBuilder b = cop();
    b.table_flagged(false);
    std::vector<std::uint8_t> table = b.table();
    // The chunk is whole, but its last record declares 21 bytes and has 20.
    table.pop_back();
    cases.push_back({"the last record cut short", b.table_stream(table).build(), ArchiveError::RECORD_CUT});
  }
  {
    ArchiveBuilder b = cop();
    // One byte over the limit, the smallest name that must be refused.
    b.records()[0].name = std::string(archive::MAX_NAME_BYTES + 1, 'n');
    b.table_flagged(false);
    cases.push_back({"a name longer than any path", b.build(), ArchiveError::NAME_TOO_LONG});
  }
  {
    ArchiveBuilder b = cop();
    std::vector<std::uint8_t> file = b.build();
    // The table chunk is the last in the file, so this cuts the chunk itself: its declared size
    // reaches past the end. That is a different error from a record cut inside a whole chunk.
    file.resize(file.size() - 2);
    cases.push_back({"the table chunk cut short", file, ArchiveError::TABLE_CUT});
  }
  for (const Case& c : cases) {
    const archive::OpenedArchive opened = open("bad.db", c.bytes);
    EXPECT_EQ(opened.error.error, c.error) << c.what;
  }
}

// What only the bodies show: each entry fails alone, the others read.
TEST_F(ArchiveFiles, RefusesDamagedBodiesOneByOne) {
  ArchiveBuilder b;
  b.header(std::string(ArchiveBuilder::COP_HEADER));
  const std::string big(5000, 'z');
  b.stored("good.ltx", "good").compressed("damaged.ltx", big).stored("bad_crc.ltx", "abc").compressed("short.ltx", big);
  b.stored("beyond.ltx", "abcd");
  b.records()[1].size_real = 5000;
  // One flipped bit in the record's CRC; the body itself is intact, so it reads in full and fails
  // at the comparison.
  b.records()[2].crc ^= 1;
  // The stream unpacks to 5000 bytes, one more than declared. That counts as damage to the stream
  // and is reported before any CRC.
  b.records()[3].size_real = 4999;
  // Far behind the end of this file, whose two long bodies of one repeated letter pack down to
  // very little.
  b.records()[4].absolute_offset = 100000;
  b.compressed("unreachable.ltx", big);
  // 300 times the stored size is more than LZO1X can make of that many bytes, so the declared size
  // is refused as unreachable.
  b.records()[5].size_real = b.records()[5].size_stored * 300;
  // A reference into the builder, so the change reaches the file as long as it is made before
  // build().
  std::vector<std::uint8_t>& bodies = b.bodies();
  // The second body's first bytes made into nonsense.
  const std::size_t damaged_at = b.records()[1].body;
  for (std::size_t i = 0; i < 6; ++i) bodies[damaged_at + i] = 0xFF;
  const archive::OpenedArchive opened = open("bodies.db", b.build());
  ASSERT_TRUE(opened.ok());
  // In the order of the records. The good entry comes first and the damaged ones must not affect
  // each other's result.
  const archive::BodyError expected[] = {archive::BodyError::NONE,        archive::BodyError::LZO_DAMAGED,
                                         archive::BodyError::CRC_MISMATCH, archive::BodyError::LZO_DAMAGED,
                                         archive::BodyError::BEYOND_FILE, archive::BodyError::SIZE_UNREACHABLE};
  ASSERT_EQ(opened.archive.entries.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(archive::read_body(*opened.archive.file, opened.archive.entries[i], &bytes).error, expected[i])
        << opened.archive.entries[i].name;
  }
}

// A last match past the declared size: decoded up to it, the extra bytes
// dropped and said. The table is one empty file "e" (its sizes, CRC and
// offset all 0); encoded with four more zero bytes, its last code is a
// match of 8 zeros that starts 4 bytes before the declared end.
TEST_F(ArchiveFiles, DropsWhatTheLastMatchWritesPastTheDeclaredSize) {
  // One record by hand: size 17 for 16 fixed bytes and a one-letter name, 12 bytes of zero, "e",
  // and a zero offset. With the 2 bytes of the size itself that is 19 bytes.
  std::vector<std::uint8_t> table = ByteBuilder().u16(17).fill(12).text("e").u32(0).data();
  std::vector<std::uint8_t> longer = table;
  longer.insert(longer.end(), 4, 0);
  std::vector<std::uint8_t> stream = archive::lzhuf_encode(longer);
  // Sets the low byte of the declared size from 23 back to 19; the other three bytes are 0 either
  // way. The codes still produce 23 bytes.
  stream[0] = static_cast<std::uint8_t>(table.size());
  ArchiveBuilder b;
  b.header(std::string(ArchiveBuilder::COP_HEADER));
  const archive::OpenedArchive opened = open("over.db", b.table_stream(stream).build());
  ASSERT_TRUE(opened.ok()) << static_cast<int>(opened.error.error);
  ASSERT_EQ(opened.archive.entries.size(), 1u);
  EXPECT_EQ(opened.archive.entries[0].name, "e");
  ASSERT_EQ(opened.archive.notes.size(), 1u);
  EXPECT_EQ(opened.archive.notes[0].warning, archive::ArchiveWarning::TABLE_OVERSHOOT);
  // The number of bytes dropped: 23 decoded less 19 declared.
  EXPECT_EQ(opened.archive.notes[0].value, 4u);
}

// Cut at every length, an archive is refused or read, never misread.
TEST_F(ArchiveFiles, CutAtEveryLength) {
  const std::vector<std::uint8_t> whole = from_hex(COP_ARCHIVE_HEX);
  // Stops one short of the whole archive, so each size tried lacks at least the last byte of the
  // table chunk and none may open.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const archive::OpenedArchive opened = open("cut.db", cut);
    EXPECT_FALSE(opened.ok()) << size;
  }
}

// Offsets up to 4 GiB: a body past 2 GiB in a sparse volume.
TEST_F(ArchiveFiles, ReadsBodiesPastTwoGibibytes) {
  const std::string path = scratch_.file("big.db");
  // 2147487744, which fits the table's 32-bit offset but would turn negative in a signed one.
  const std::uint64_t body_at = (std::uint64_t{1} << 31) + 4096;
  const std::string body = "far away\r\n";
  ArchiveBuilder b;
  b.header(std::string(ArchiveBuilder::COP_HEADER)).stored("far.ltx", body);
  // Points the record at the far copy instead of the place the builder gave the body.
  b.records()[0].absolute_offset = static_cast<std::uint32_t>(body_at);
  const std::vector<std::uint8_t> head = b.build();
  {
    // The archive's chunks, then the body far beyond them.
    std::ofstream out(path, std::ios::binary);
    // The block ends the stream's life, which flushes and closes it before the file is resized by
    // path.
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  // Grows the file with zeros up to body_at; where the file system has sparse files, the gap takes
  // next to no disk space.
  std::filesystem::resize_file(path, body_at);
  {
    // Append mode writes at the new end, which is exactly body_at.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  const archive::OpenedArchive opened = archive::open_archive(path);
  ASSERT_TRUE(opened.ok()) << static_cast<int>(opened.error.error);
  // Larger than 2^31 as well, so the size has to be carried in more than a signed 32-bit number.
  EXPECT_GT(opened.archive.file_size, body_at);
  EXPECT_EQ(body_text(opened.archive, opened.archive.entries[0]), body);
}

// The real mod archives: their records as their README gives them, and
// every body's CRC.
TEST(RealArchives, ListAndVerify) {
  struct Expected {
    const char* file;
    std::size_t records, folders, lzo;
  };
  const Expected expected[] = {{"real-archives/000_shader_placeholder.db0", 10, 3, 0},
                               {"real-archives/00_modded_exes_gamedata.db0", 168, 34, 64}};
  for (const Expected& e : expected) {
    const std::filesystem::path path = reference_file(e.file);
    // Ends the whole test and not just this round, so one absent file also skips those after it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
    const archive::OpenedArchive opened = archive::open_archive(path.string());
    ASSERT_TRUE(opened.ok()) << e.file;
    const archive::Archive& a = opened.archive;
    EXPECT_EQ(a.layout, Layout::RELEASE_WITH_HEADER);
    EXPECT_EQ(*a.header->value("level_name"), "anomaly");
    EXPECT_EQ(*a.header->value("creator"), "\"Modder\"");
    EXPECT_TRUE(a.notes.empty());
    ASSERT_EQ(a.entries.size(), e.records);
    std::size_t folders = 0, lzo = 0;
    std::map<std::uint32_t, int> offsets;
    for (const archive::Entry& entry : a.entries) {
      // A bool adds 0 or 1, so this and the next line count matching entries.
      folders += entry.folder();
      lzo += entry.kind == archive::BodyKind::LZO;
      // Folders and empty files are left out: they have no body, so an equal offset between them
      // would not mean sharing.
      if (!entry.folder() && entry.size_stored > 0) ++offsets[entry.offset];
      std::vector<std::uint8_t> bytes;
      // Reading a body also checks its CRC, so this verifies every entry, folders included.
      EXPECT_TRUE(archive::read_body(*a.file, entry, &bytes).ok()) << entry.name;
      if (!entry.folder()) {
        EXPECT_EQ(bytes.size(), entry.size_real) << entry.name;
      }
    }
    EXPECT_EQ(folders, e.folders);
    EXPECT_EQ(lzo, e.lzo);
    std::size_t shared = 0;
    // Counts the offsets that more than one file uses, not the files themselves.
    for (const auto& [offset, count] : offsets) shared += count > 1;
    // The archive with compressed bodies has exactly one shared body, the placeholder archive
    // none.
    EXPECT_EQ(shared, e.lzo > 0 ? 1u : 0u) << e.file;
  }
}

}  // namespace
