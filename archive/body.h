#pragma once
// A file's bytes read from its volume (archive-facts sections 5 and 9):
// stored bodies as they are, LZO1X ones through liblzo2's bounds-checked
// decoder (lzo1x_decompress_safe) into exactly size_real bytes; the CRC-32
// (zlib's) checked against the record's where the layout has one.
//
// A stored body is handed to the sink in blocks of 1 MiB as it is read, so
// its CRC is known only at the end: on CRC_MISMATCH the sink has had every
// byte and the caller throws them away. An LZO1X body is decoded whole and
// checked before the sink sees it, so memory is bounded by the largest
// file, not by the archive. Read into memory whole (the second form), a
// stored body is read in one piece and an LZO1X one decoded in place,
// once its sizes are checked against the volume; on a failure the bytes
// are empty.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "archive/file_table.h"
#include "archive/volume_file.h"
#include "common/file_open.h"

namespace archive {

enum class BodyError {
  NONE,
  BEYOND_FILE,       // [offset, offset + stored) past the end of the volume (value: its end, limit: the file's size)
  READ_FAILED,       // the volume could not be read (file: why)
  PACKED_H1,         // an H1 entry marked packed: that layout's packing was never written down
  SIZE_UNREACHABLE,  // size_real (value) above what size_stored (limit) bytes of LZO1X can give
  LZO_DAMAGED,       // the decoder refused the body (value: liblzo2's code)
  LZO_SIZE,          // it decoded to another size (value) than size_real (limit)
  CRC_MISMATCH,      // the bytes' CRC (value) is not the record's (limit)
  SINK_FAILED,       // the sink refused a block
  OUT_OF_MEMORY,
};

struct BodyResult {
  BodyError error = BodyError::NONE;
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  common::FileFailure file;  // READ_FAILED: the system's reason
  bool ok() const { return error == BodyError::NONE; }
};

// Every byte LZO1X can give per byte of its stream is below 256 (a long
// match's length counts 255 a zero byte), so no well-formed body exceeds this.
inline constexpr std::uint64_t LZO_MAX_EXPANSION = 256;

using BodySink = std::function<bool(std::span<const std::uint8_t>)>;

BodyResult read_body(const VolumeFile& volume, const Entry& entry, const BodySink& sink);
BodyResult read_body(const VolumeFile& volume, const Entry& entry, std::vector<std::uint8_t>* bytes);

// zlib's CRC-32, continued from `crc` (0 to start).
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace archive
