/*
 * Turns the bytes of a decoded file table into entries, and entries back into release records. One
 * parser handles the release layouts, whose records begin with their size, and another the older
 * ones, whose names end at a NUL. Both check that a whole record is present before they read its
 * fields, and stop at the first bad one. A failed parse still holds the entries read before it,
 * together with the place and kind of the failure.
 */
#include "archive/file_table.h"

#include <cstring>

#include "archive/archive_format.h"
#include "common/byte_cursor.h"
#include "common/little_endian.h"

namespace archive {

namespace {

// An empty name counts as a file; the test for it also keeps back() off an empty string.
bool is_folder_name(const std::string& name) { return !name.empty() && name.back() == '\\'; }

// The parse so far, failed at the record that starts at `at`.
TableParse failed(TableParse& parse, TableError error, std::size_t at, std::uint64_t value) {
  parse.error = error;
  parse.record = parse.entries.size();
  parse.at = at;
  parse.value = value;
  return std::move(parse);
}

TableParse parse_release(std::span<const std::uint8_t> table) {
  TableParse parse;
  common::ByteCursor cursor(table);
  while (cursor.remaining() > 0) {
    const std::size_t at = cursor.position();
    auto fail = [&](TableError error, std::uint64_t value) { return failed(parse, error, at, value); };
    std::uint16_t record_size = 0;
    if (!cursor.read_u16(&record_size)) return fail(TableError::RECORD_CUT, cursor.remaining());
    // The subtraction below relies on this: a smaller record_size would wrap round to a huge name
    // length.
    if (record_size < RECORD_FIXED_BYTES) return fail(TableError::RECORD_SHORT, record_size);
    const std::size_t name_length = record_size - RECORD_FIXED_BYTES;
    if (name_length > MAX_NAME_BYTES) return fail(TableError::NAME_TOO_LONG, name_length);
    // record_size does not count its own two bytes. A name of 10 bytes gives 26: three u32 (12),
    // the name (10) and the offset (4). Once 26 bytes are known to remain, the reads below cannot
    // run out, so their results are not checked.
    if (cursor.remaining() < record_size) return fail(TableError::RECORD_CUT, record_size);
    Entry entry;
    std::uint32_t offset = 0;
    std::span<const std::uint8_t> name;
    cursor.read_u32(&entry.size_real);
    cursor.read_u32(&entry.size_stored);
    cursor.read_u32(&entry.crc);
    cursor.read_bytes(name_length, &name);
    cursor.read_u32(&offset);
    entry.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
    entry.offset = offset;
    entry.record = parse.entries.size();
    // The folder test comes first, since a folder whose two sizes are equal would otherwise be
    // taken for a stored file.
    if (is_folder_name(entry.name)) {
      entry.kind = BodyKind::FOLDER;
    } else {
      entry.kind = entry.size_real == entry.size_stored ? BodyKind::STORED : BodyKind::LZO;
    }
    parse.entries.push_back(std::move(entry));
  }
  return parse;
}

// H3, H2, H1: a zero-terminated name and four, three or three u32.
TableParse parse_older(std::span<const std::uint8_t> table, Layout layout) {
  TableParse parse;
  const std::size_t fields = layout == Layout::H3 ? 4 : 3;
  common::ByteCursor cursor(table);
  while (cursor.remaining() > 0) {
    const std::size_t at = cursor.position();
    auto fail = [&](TableError error, std::uint64_t value) { return failed(parse, error, at, value); };
    // Searches one byte beyond the longest name, so that a name of exactly MAX_NAME_BYTES still
    // finds its NUL.
    const void* zero = std::memchr(cursor.current(), 0, std::min<std::size_t>(cursor.remaining(), MAX_NAME_BYTES + 1));
    if (zero == nullptr) {
      return cursor.remaining() > MAX_NAME_BYTES ? fail(TableError::NAME_TOO_LONG, cursor.remaining())
                                                 : fail(TableError::NAME_UNENDED, cursor.remaining());
    }
    const std::size_t name_length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - cursor.current());
    // The NUL lies within the remaining bytes, so the subtraction cannot wrap. The reported value
    // is the length of the whole record: for H3 and a 10-byte name, 10 + 1 + 16 = 27.
    if (cursor.remaining() - name_length - 1 < fields * 4) return fail(TableError::RECORD_CUT, name_length + 1 + fields * 4);
    Entry entry;
    entry.name.assign(reinterpret_cast<const char*>(cursor.current()), name_length);
    cursor.skip(name_length + 1);
    std::uint32_t v[4] = {};
    for (std::size_t i = 0; i < fields; ++i) cursor.read_u32(&v[i]);
    entry.record = parse.entries.size();
    if (layout == Layout::H3) {
      entry.crc = v[0];
      entry.offset = v[1];
      entry.size_real = v[2];
      entry.size_stored = v[3];
    } else if (layout == Layout::H2) {
      entry.has_crc = false;
      entry.offset = v[0];
      entry.size_real = v[1];
      entry.size_stored = v[2];
    } else {
      entry.has_crc = false;
      entry.offset = v[1];
      // H1 has a single size, so equal sizes say nothing about packing there; the flag in v[0]
      // decides the kind below.
      entry.size_real = entry.size_stored = v[2];
    }
    if (is_folder_name(entry.name)) {
      entry.kind = BodyKind::FOLDER;
    } else if (layout == Layout::H1) {
      entry.kind = v[0] == 0 ? BodyKind::PACKED_H1 : BodyKind::STORED;
    } else {
      entry.kind = entry.size_real == entry.size_stored ? BodyKind::STORED : BodyKind::LZO;
    }
    parse.entries.push_back(std::move(entry));
  }
  return parse;
}

}  // namespace

TableParse parse_table(std::span<const std::uint8_t> table, Layout layout) {
  if (layout == Layout::RELEASE_WITH_HEADER || layout == Layout::RELEASE) return parse_release(table);
  return parse_older(table, layout);
}

// Writes what parse_release reads. Kind and record number are not written, as the parser derives
// them from the name, the sizes and the order. The name's length plus RECORD_FIXED_BYTES has to
// fit in 16 bits.
std::vector<std::uint8_t> write_release_table(std::span<const Entry> entries) {
  std::vector<std::uint8_t> out;
  for (const Entry& entry : entries) {
    // The u16 and three u32 that precede the name. A 5-byte name gives record_size 21 and takes 23
    // bytes in the table.
    std::uint8_t fixed[14];
    common::store_u16(fixed, static_cast<std::uint16_t>(entry.name.size() + RECORD_FIXED_BYTES));
    common::store_u32(fixed + 2, entry.size_real);
    common::store_u32(fixed + 6, entry.size_stored);
    common::store_u32(fixed + 10, entry.crc);
    out.insert(out.end(), fixed, fixed + 14);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    std::uint8_t offset[4];
    common::store_u32(offset, entry.offset);
    out.insert(out.end(), offset, offset + 4);
  }
  return out;
}

const char* layout_name(Layout layout) {
  switch (layout) {
    case Layout::RELEASE_WITH_HEADER: return "CS/CoP";
    case Layout::RELEASE: return "SoC";
    case Layout::H3: return "H3";
    case Layout::H2: return "H2";
    case Layout::H1: return "H1";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

}  // namespace archive
