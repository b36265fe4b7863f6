#pragma once
// The file table (chunk 1, once decoded) in each record layout
// (archive-facts sections 5 and 12):
//   RELEASE  the three released games: u16 record_size (name + 16),
//            u32 size_real, u32 size_compressed, u32 crc, the name (no
//            terminator), u32 offset; equal sizes mean stored, else LZO1X
//   H3       name + NUL, u32 crc, u32 offset, u32 size_real, u32 size_compressed
//   H2       name + NUL, u32 offset, u32 size_real, u32 size_compressed
//   H1       name + NUL, u32 flag (0 = packed), u32 offset, u32 size
// Names are cp1251 bytes with '\'; a folder's ends with '\'. Records follow
// one another to the end of the bytes, with no count.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace archive {

enum class Layout {
  RELEASE_WITH_HEADER,  // Clear Sky and Call of Pripyat: chunk 666, a plain table
  RELEASE,              // Shadow of Chernobyl: no chunk 666 (its table encrypted, or an .xdb's plain)
  H3,
  H2,
  H1,
};

enum class BodyKind { FOLDER, STORED, LZO, PACKED_H1 };

struct Entry {
  std::string name;  // as in the archive: cp1251 bytes, '\' between folders
  BodyKind kind = BodyKind::STORED;
  std::uint32_t size_real = 0;
  std::uint32_t size_stored = 0;  // the bytes in the archive
  std::uint32_t crc = 0;
  bool has_crc = true;            // H2 and H1 records carry none
  std::uint32_t offset = 0;       // absolute, from the start of the volume
  std::size_t record = 0;         // its place in the table, from 0

  bool folder() const { return kind == BodyKind::FOLDER; }
};

enum class TableError {
  NONE,
  RECORD_SHORT,    // record_size below 16
  RECORD_CUT,      // the bytes end inside a record
  NAME_TOO_LONG,   // longer than any path the engine holds (MAX_NAME_BYTES)
  NAME_UNENDED,    // an older layout's name with no NUL before the end
};

struct TableParse {
  TableError error = TableError::NONE;
  std::size_t record = 0;        // the record that failed
  std::uint64_t at = 0;          // its first byte in the table
  std::uint64_t value = 0;       // record_size, or the name's length
  std::vector<Entry> entries;
};

TableParse parse_table(std::span<const std::uint8_t> table, Layout layout);

// The release records of these entries, in their order.
std::vector<std::uint8_t> write_release_table(std::span<const Entry> entries);

// "CS/CoP", "SoC", "H3", "H2", "H1"
const char* layout_name(Layout layout);

}  // namespace archive
