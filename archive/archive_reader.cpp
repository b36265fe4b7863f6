/*
 * Turns a volume, opened from a path or held in memory, into an Archive with its entries, mount
 * folder and notes. Both public entry points wrap the bytes in a VolumeFile and end in
 * read_archive, which scans the chunks, loads the table stream and then either takes the one
 * reading a header chunk implies or tries several in order. Each step returns an ArchiveProblem,
 * and a step runs only if the one before it gave NONE. The open file is handed to the Archive
 * last, so a failed result holds none.
 */
#include "archive/archive_reader.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "archive/archive_format.h"
#include "common/cp1251.h"
#include "archive/lzhuf.h"
#include "common/little_endian.h"

namespace archive {

namespace {

// The payload offset is 64 bits wide because the sizes in the file are u32 and their sum can pass
// 4 GiB.
struct ChunkPlace {
  std::uint32_t id = 0;  // as in the file, bit 31 included
  std::uint64_t payload = 0;
  std::uint32_t size = 0;
};

// When both the table and the header are found the scan stops early, so data may be empty and
// chunks counts only the headers visited.
struct ChunkScan {
  std::optional<ChunkPlace> table, header, data;
  std::size_t chunks = 0;
};

// The chunk headers from offset 0, each payload skipped; the first chunk of
// each id counts (bit 31 aside). A header cut short by the end of the file
// ends the scan, as in the engine. The headers are read through a block of
// 64 KiB, so a file of many small chunks costs few reads.
ChunkScan scan_chunks(const VolumeFile& file, common::FileFailure* read_failed) {
  ChunkScan scan;
  constexpr std::size_t BLOCK = 1 << 16;
  std::vector<std::uint8_t> block;
  std::uint64_t block_start = 0;
  std::uint64_t at = 0;
  const std::uint64_t size = file.size();
  while (size - at >= CHUNK_HEADER_SIZE) {
    // Reloads from the current header whenever its 8 bytes are not wholly in the block, so a
    // header straddling the block's end is never read in two halves. The loop condition leaves at
    // least 8 bytes, so the new block always holds one.
    if (block.empty() || at < block_start || at + CHUNK_HEADER_SIZE > block_start + block.size()) {
      block_start = at;
      block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, size - at)));
      // The chunks found so far are returned on a failed read too; the caller has to look at
      // read_failed before it trusts a missing chunk.
      if (!file.read_at(at, block.data(), block.size(), read_failed)) return scan;
    }
    const std::uint8_t* h = block.data() + (at - block_start);
    ChunkPlace place{common::load_u32(h), at + CHUNK_HEADER_SIZE, common::load_u32(h + 4)};
    ++scan.chunks;
    // Only the comparison drops bit 31: 0x80000001 matches the table's id 1, while place.id keeps
    // the flag that later tells whether the table is compressed.
    const std::uint32_t id = place.id & ~CHUNK_COMPRESSED;
    if (id == CHUNK_TABLE && !scan.table) scan.table = place;
    if (id == CHUNK_HEADER && !scan.header) scan.header = place;
    if (id == CHUNK_DATA && !scan.data) scan.data = place;
    if (scan.table && scan.header) break;
    // A chunk at 0 with size 100 has its payload at 8 and the next header at 108.
    at = place.payload + place.size;
    // A payload running past the end must stop the scan here, since size - at is unsigned and
    // would wrap to a huge number in the loop condition.
    if (at > size) break;
  }
  return scan;
}

// With NONE this is also the success value that the steps below return.
ArchiveProblem problem(ArchiveError error, std::uint64_t value = 0, std::uint64_t limit = 0) {
  ArchiveProblem p;
  p.error = error;
  p.value = value;
  p.limit = limit;
  return p;
}

// The file could not be opened or read: why, as the system or the file says it.
ArchiveProblem file_problem(const common::FileFailure& why) {
  using Kind = common::FileFailure::Kind;
  ArchiveProblem p;
  switch (why.kind) {
    case Kind::FOLDER:
    case Kind::NOT_A_REGULAR_FILE: p.error = ArchiveError::NOT_A_FILE; break;
    case Kind::EMPTY: p.error = ArchiveError::EMPTY; break;
    case Kind::SYSTEM: p.error = ArchiveError::CANNOT_OPEN; break;
    default: p.error = ArchiveError::READ_FAILED; break;
  }
  // The full reason is kept beside the coarser error, so the caller can still say which kind of
  // failure it was.
  p.file = why;
  return p;
}

// For a file that is already open: the reason is kept, but whatever its kind the error is
// READ_FAILED, not one about opening.
ArchiveProblem read_problem(const common::FileFailure& why) {
  ArchiveProblem p = file_problem(why);
  p.error = ArchiveError::READ_FAILED;
  return p;
}

ArchiveProblem record_problem(ArchiveError error, const Entry& entry, std::uint64_t value, std::uint64_t limit) {
  ArchiveProblem p = problem(error, value, limit);
  p.record = entry.record;
  p.name = common::cp1251_to_utf8(entry.name);
  return p;
}

// One way of reading the table, as far as it goes.
struct TableRead {
  ArchiveProblem why;
  std::vector<Entry> entries;
  std::uint64_t table_bytes = 0;
  std::uint32_t overshoot = 0;
  std::size_t unused_bytes = 0;
};

// Decodes (when flagged) a table stream; the checks of the declared size
// come first, against the file.
ArchiveProblem decode_stream(std::span<const std::uint8_t> stream, bool compressed, std::uint64_t file_size,
                             std::vector<std::uint8_t>* table, std::uint32_t* overshoot, std::size_t* unused) {
  // An unflagged stream is the table itself, with no declared size to check; overshoot and unused
  // keep the caller's zeros.
  if (!compressed) {
    table->assign(stream.begin(), stream.end());
    return problem(ArchiveError::NONE);
  }
  std::uint32_t declared = 0;
  if (!lzhuf_declared_size(stream, &declared)) return problem(ArchiveError::TABLE_NO_SIZE, stream.size());
  if (declared == 0) return problem(ArchiveError::TABLE_EMPTY);
  if (declared > MAX_TABLE_BYTES) return problem(ArchiveError::TABLE_TOO_LARGE, declared);
  // Refusing an implausible size before decoding also makes most wrong keys cheap to reject, as
  // their first bytes decrypt to an arbitrary number.
  if (declared > file_size) return problem(ArchiveError::TABLE_LARGER_THAN_FILE, declared, file_size);
  const LzhufDecoded decoded = lzhuf_decode(stream, file_size, table);
  switch (decoded.error) {
    case LzhufError::NONE: break;
    case LzhufError::RUNS_OUT: return problem(ArchiveError::TABLE_RUNS_OUT, declared, table->size());
    case LzhufError::UNSET_RING: return problem(ArchiveError::TABLE_UNSET_RING, table->size());
    case LzhufError::NO_SIZE: return problem(ArchiveError::TABLE_NO_SIZE, stream.size());
    case LzhufError::TOO_LARGE: return problem(ArchiveError::TABLE_LARGER_THAN_FILE, declared, file_size);
  }
  *overshoot = decoded.overshoot;
  *unused = decoded.unused_bytes;
  return problem(ArchiveError::NONE);
}

// The entries are handed over only when the whole table parses, so on failure the caller's vector
// is untouched. For these errors limit carries the parser's position, not a bound.
ArchiveProblem parse_records(std::span<const std::uint8_t> table, Layout layout, std::vector<Entry>* entries) {
  TableParse parse = parse_table(table, layout);
  if (parse.error != TableError::NONE) {
    ArchiveProblem p;
    p.record = parse.record;
    p.value = parse.value;
    p.limit = parse.at;
    switch (parse.error) {
      case TableError::RECORD_SHORT: p.error = ArchiveError::RECORD_SHORT; break;
      case TableError::RECORD_CUT: p.error = ArchiveError::RECORD_CUT; break;
      case TableError::NAME_TOO_LONG: p.error = ArchiveError::NAME_TOO_LONG; break;
      case TableError::NAME_UNENDED: p.error = ArchiveError::NAME_UNENDED; break;
      case TableError::NONE: break;
    }
    return p;
  }
  *entries = std::move(parse.entries);
  return problem(ArchiveError::NONE);
}

// The first body outside [first, end), or NONE.
ArchiveProblem check_bodies(const std::vector<Entry>& entries, std::uint64_t first, std::uint64_t end) {
  for (const Entry& entry : entries) {
    if (entry.folder()) continue;
    // Added in 64 bits: offset 0xFFFFFFF0 with 0x20 stored bytes ends at 0x100000010, where a u32
    // sum would wrap to 0x10 and pass.
    const std::uint64_t body_end = static_cast<std::uint64_t>(entry.offset) + entry.size_stored;
    if (entry.offset < first || body_end > end)
      return record_problem(ArchiveError::BODY_BEYOND_FILE, entry, body_end, end);
  }
  return problem(ArchiveError::NONE);
}

// The folder an older layout's files mount in: the archive's own name
// without its extension ("gamedata.xp0" -> "gamedata\").
std::string own_name_folder(const std::string& path) {
  // Only the last extension goes: "a.b.xp0" gives "a.b\".
  std::string stem = std::filesystem::path(path).stem().string();
  return stem + "\\";
}

}  // namespace

namespace {

// Declared ahead because both open functions call it before its definition.
OpenedArchive read_archive(const std::string& path, std::shared_ptr<VolumeFile> file);

}  // namespace

OpenedArchive open_archive(const std::string& path) {
  auto file = std::make_shared<VolumeFile>();
  OpenedArchive opened;
  // Set before the open, so that a failed result still names its file.
  opened.archive.path = path;
  if (const common::FileFailure why = file->open(path)) {
    opened.error = file_problem(why);
    return opened;
  }
  return read_archive(path, std::move(file));
}

// There is no open step to fail here; an empty vector is reported as EMPTY by read_archive.
OpenedArchive open_archive_bytes(const std::string& path, std::vector<std::uint8_t> bytes) {
  auto file = std::make_shared<VolumeFile>();
  file->hold(std::move(bytes));
  return read_archive(path, std::move(file));
}

namespace {

OpenedArchive read_archive(const std::string& path, std::shared_ptr<VolumeFile> file) {
  OpenedArchive opened;
  Archive& archive = opened.archive;
  archive.path = path;
  archive.file_size = file->size();
  if (archive.file_size == 0) {
    opened.error = file_problem(common::FileFailure::of(common::FileFailure::Kind::EMPTY));
    return opened;
  }
  common::FileFailure read_failed;
  const ChunkScan scan = scan_chunks(*file, &read_failed);
  opened.chunks_found = scan.chunks;
  opened.has_header_chunk = scan.header.has_value();
  // Tested before the table is looked for, or a scan broken off by a read error would be reported
  // as an archive without a table.
  if (read_failed) {
    opened.error = read_problem(read_failed);
    return opened;
  }
  if (!scan.table) {
    opened.error = problem(ArchiveError::NO_TABLE, scan.chunks);
    return opened;
  }
  // Cannot wrap: the scan records a chunk only when its 8-byte header fits in the file, so the
  // payload starts at the end of the file at the latest.
  const std::uint64_t present = archive.file_size - scan.table->payload;
  // Comes before the resize, so a false size field cannot ask for more memory than the file's own
  // length.
  if (scan.table->size > present) {
    opened.error = problem(ArchiveError::TABLE_CUT, scan.table->size, present);
    return opened;
  }
  std::vector<std::uint8_t> stream;
  try {
    stream.resize(scan.table->size);
  } catch (const std::bad_alloc&) {
    opened.error = read_problem(common::FileFailure::of(common::FileFailure::Kind::TOO_LARGE));
    return opened;
  }
  if (!file->read_at(scan.table->payload, stream.data(), stream.size(), &read_failed)) {
    opened.error = read_problem(read_failed);
    return opened;
  }
  archive.table_stream_bytes = stream.size();
  archive.table_compressed = (scan.table->id & CHUNK_COMPRESSED) != 0;

  if (scan.header) {
    // The later games: the header, then the plain table.
    const std::uint64_t header_present = archive.file_size - std::min(archive.file_size, scan.header->payload);
    // A header cut short is read as far as it goes, unlike a cut table, which is refused: 100
    // bytes declared with 60 present give a text of 60.
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(scan.header->size, header_present)), '\0');
    if (!text.empty() && !file->read_at(scan.header->payload, text.data(), text.size(), &read_failed)) {
      opened.error = read_problem(read_failed);
      return opened;
    }
    archive.header = parse_header(text);
    archive.layout = Layout::RELEASE_WITH_HEADER;
    const ArchiveHeader& header = *archive.header;
    if (!header.has_section) archive.notes.push_back({ArchiveWarning::HEADER_NO_SECTION, 0, {}});
    const std::optional<bool> auto_load = header.auto_load();
    if (header.has_section && !auto_load) archive.notes.push_back({ArchiveWarning::HEADER_NO_AUTO_LOAD, 0, {}});
    // A missing or unreadable auto_load counts as off, although an Archive without a header keeps
    // the default of true.
    archive.auto_load = auto_load.value_or(false);
    if (auto_load && !*auto_load) archive.notes.push_back({ArchiveWarning::AUTO_LOAD_OFF, 0, {}});
    if (const std::string* entry_point = header.value("entry_point")) {
      // The folder stays empty when the entry point cannot be taken; the archive still opens, and
      // the note carries the text.
      archive.mount_folder = entry_point_folder(*entry_point);
      if (!archive.mount_folder) archive.notes.push_back({ArchiveWarning::HEADER_BAD_ENTRY_POINT, 0, *entry_point});
    } else if (header.has_section) {
      archive.notes.push_back({ArchiveWarning::HEADER_NO_ENTRY_POINT, 0, {}});
    }
    std::vector<std::uint8_t> table;
    std::uint32_t overshoot = 0;
    std::size_t unused = 0;
    // There is one layout to try here, so a failure is final and goes into error, not into
    // attempts.
    ArchiveProblem why = decode_stream(stream, archive.table_compressed, archive.file_size, &table, &overshoot, &unused);
    if (why.error == ArchiveError::NONE) why = parse_records(table, Layout::RELEASE_WITH_HEADER, &archive.entries);
    if (why.error != ArchiveError::NONE) {
      opened.error = why;
      return opened;
    }
    if (overshoot > 0) archive.notes.push_back({ArchiveWarning::TABLE_OVERSHOOT, overshoot, {}});
    if (unused > 0) archive.notes.push_back({ArchiveWarning::TABLE_UNUSED_BYTES, unused, {}});
    archive.table_bytes = table.size();
    archive.file = std::move(file);
    return opened;
  }

  // No header: the first reading that validates.
  struct Way {
    Layout layout;
    TableKey key;
  };
  // The order matters, as the first reading that validates wins. An unflagged table skips the two
  // keyed ways and is left with four.
  constexpr Way WAYS[] = {{Layout::RELEASE, TableKey::WORLDWIDE}, {Layout::RELEASE, TableKey::RUSSIAN},
                          {Layout::RELEASE, TableKey::NONE},      {Layout::H3, TableKey::NONE},
                          {Layout::H2, TableKey::NONE},           {Layout::H1, TableKey::NONE}};
  std::optional<ArchiveProblem> plain_why;  // the no-key decode, made once
  std::vector<std::uint8_t> plain_table;
  std::uint32_t plain_overshoot = 0;
  std::size_t plain_unused = 0;
  for (const Way& way : WAYS) {
    // An unflagged table is never decrypted.
    if (way.key != TableKey::NONE && !archive.table_compressed) continue;
    std::vector<std::uint8_t> keyed_table;
    std::uint32_t overshoot = 0;
    std::size_t unused = 0;
    ArchiveProblem why;
    // Points at the shared plain table or at this round's own, so the four no-key ways reuse one
    // decode without copying it.
    const std::vector<std::uint8_t>* table = &keyed_table;
    if (way.key == TableKey::NONE) {
      if (!plain_why)
        plain_why = decode_stream(stream, archive.table_compressed, archive.file_size, &plain_table, &plain_overshoot,
                                  &plain_unused);
      why = *plain_why;
      table = &plain_table;
      overshoot = plain_overshoot;
      unused = plain_unused;
    } else {
      // Each key starts again from the untouched stream. The table is known to be flagged here,
      // hence the fixed true.
      const std::vector<std::uint8_t> decrypted = cipher_for(way.key).decrypt(stream);
      why = decode_stream(decrypted, true, archive.file_size, &keyed_table, &overshoot, &unused);
    }
    // Leftover bytes are only a note when a header fixes the layout; here they count against the
    // reading, since a wrong key can decode to a stream that ends early.
    if (why.error == ArchiveError::NONE && unused > 0) why = problem(ArchiveError::TABLE_UNUSED_BYTES, unused);
    std::vector<Entry> entries;
    if (why.error == ArchiveError::NONE) why = parse_records(*table, way.layout, &entries);
    // Release records: every body inside the file, as the engine maps
    // them. The older layouts' packers put every body inside chunk 0,
    // which also tells an H1 table (its flag where H2 has the offset)
    // from an H2 one.
    if (why.error == ArchiveError::NONE) {
      // An older layout without a data chunk has no narrower range to test, so it gets the whole
      // file as well.
      if (way.layout == Layout::RELEASE || !scan.data) {
        why = check_bodies(entries, 0, archive.file_size);
      } else {
        // The chunk's declared end is capped at the file's: payload 8 and size 1000 in a file of
        // 500 bytes give 500, not 1008.
        const std::uint64_t data_end = std::min(archive.file_size, scan.data->payload + scan.data->size);
        why = check_bodies(entries, scan.data->payload, data_end);
      }
    }
    if (why.error != ArchiveError::NONE) {
      // Failed ways stay in the list even if a later one succeeds, so ok() tells success, not an
      // empty attempts.
      opened.attempts.push_back({way.layout, way.key, why});
      continue;
    }
    archive.layout = way.layout;
    archive.key = way.key;
    archive.entries = std::move(entries);
    archive.table_bytes = table->size();
    if (overshoot > 0) archive.notes.push_back({ArchiveWarning::TABLE_OVERSHOOT, overshoot, {}});
    // With no header to name an entry point, the folder follows from the layout alone.
    archive.mount_folder = way.layout == Layout::RELEASE ? std::string("gamedata\\") : own_name_folder(path);
    archive.file = std::move(file);
    return opened;
  }
  opened.error = problem(ArchiveError::UNKNOWN_LAYOUT, archive.table_stream_bytes);
  return opened;
}

}  // namespace

}  // namespace archive
