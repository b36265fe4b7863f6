#pragma once
// The numbers of the game's archives (.db*, .xdb*), each named once; the
// section of archive-facts.md each comes from is beside it and in the
// README's table.

#include <cstdint>
#include <string_view>

namespace archive {

// Section 3: top-level chunks, u32 id + u32 size + payload.
inline constexpr std::uint32_t CHUNK_DATA = 0;            // the file bodies
inline constexpr std::uint32_t CHUNK_TABLE = 1;           // the file table
inline constexpr std::uint32_t CHUNK_HEADER = 666;        // 0x29A, the [header] text
inline constexpr std::uint32_t CHUNK_COMPRESSED = 0x80000000u;  // bit 31 of an id: LZHUF
inline constexpr std::uint32_t CHUNK_HEADER_SIZE = 8;     // id + size

// Section 5: a release record is u16 record_size, u32 size_real,
// u32 size_compressed, u32 crc, the name (record_size - 16 bytes),
// u32 offset.
inline constexpr std::uint32_t RECORD_FIXED_BYTES = 16;   // the four u32 after record_size
inline constexpr std::uint32_t RECORD_SIZE_FIELD = 2;
// Section 13: the engine's path buffer on Linux; a name longer than that
// is no path the engine can hold.
inline constexpr std::uint32_t MAX_NAME_BYTES = 8192;

// Sections 5, 11, 13: sizes and offsets are u32, a volume below 4 GiB.
inline constexpr std::uint64_t MAX_VOLUME_BYTES = 0xFFFFFFFFull;
// Section 7, 13: a table declaring 2^31 bytes or more makes the engine
// crash; never a table that it reads.
inline constexpr std::uint64_t MAX_TABLE_BYTES = 0x7FFFFFFFull;
// Section 11: the packer's default volume size, 1900 MB.
inline constexpr std::uint64_t DEFAULT_SPLIT_BYTES = 1900ull * 1024 * 1024;
// Sections 5, 13: the full mounted path must stay under 256 bytes.
inline constexpr std::size_t MAX_MOUNTED_PATH_BYTES = 255;

// Section 7: the table's LZHUF.
inline constexpr int LZHUF_RING_SIZE = 4096;
inline constexpr int LZHUF_LONGEST_MATCH = 60;
inline constexpr unsigned LZHUF_REBUILD_WEIGHT = 0x4000;

// Section 8: the table cipher's two keys.
struct CipherKey {
  int passes;
  std::uint32_t table_seed;
  std::uint32_t stream_seed;
};
inline constexpr CipherKey KEY_WORLDWIDE = {1024, 6011979, 24031979};
inline constexpr CipherKey KEY_RUSSIAN = {2048, 20091958, 20031955};
inline constexpr std::uint32_t CIPHER_MULTIPLIER = 0x08088405u;

// Section 9: a body is stored when LZO1X saves 16 bytes or fewer; the
// kinds the engine opens as streams must be stored.
inline constexpr std::uint32_t LZO_MIN_SAVING = 17;
inline constexpr std::string_view STREAMED_NAMES[] = {"level.geom", "level.geomx"};
inline constexpr std::string_view STREAMED_EXTENSIONS[] = {".ogm"};

// Section 6: the header the packer writes for the later games.
inline constexpr std::string_view DEFAULT_ENTRY_POINT = "$fs_root$\\gamedata\\";

}  // namespace archive
