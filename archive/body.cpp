#include "archive/body.h"

#include <lzo1x.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace archive {

namespace {

constexpr std::size_t BLOCK = 1 << 20;

bool lzo_ready() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib takes lengths as uInt: large spans go in pieces.
  uLong value = crc;
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    value = crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(value);
}

namespace {

BodyResult failed(BodyError error, std::uint64_t value = 0, std::uint64_t limit = 0) {
  BodyResult result;
  result.error = error;
  result.value = value;
  result.limit = limit;
  return result;
}

// What is checked before any byte is read: the body's kind and its place.
BodyResult check_entry(const VolumeFile& volume, const Entry& entry) {
  if (entry.kind == BodyKind::PACKED_H1) return failed(BodyError::PACKED_H1);
  const std::uint64_t end = static_cast<std::uint64_t>(entry.offset) + entry.size_stored;
  if (end > volume.size()) return failed(BodyError::BEYOND_FILE, end, volume.size());
  if (entry.kind == BodyKind::LZO &&
      static_cast<std::uint64_t>(entry.size_real) > LZO_MAX_EXPANSION * entry.size_stored)
    return failed(BodyError::SIZE_UNREACHABLE, entry.size_real, entry.size_stored);
  return {};
}

BodyResult checked_crc(const Entry& entry, std::uint32_t crc) {
  if (entry.has_crc && crc != entry.crc) return failed(BodyError::CRC_MISMATCH, crc, entry.crc);
  return {};
}

// An LZO1X body decoded whole into `plain` (exactly size_real bytes), its
// CRC checked.
BodyResult decode_lzo(const VolumeFile& volume, const Entry& entry, std::vector<std::uint8_t>* plain) {
  if (!lzo_ready()) return failed(BodyError::LZO_DAMAGED, static_cast<std::uint64_t>(-1));
  std::vector<std::uint8_t> packed;
  try {
    packed.resize(entry.size_stored);
    // The decoder writes at most size_real bytes: a body that would give
    // more stops with LZO_E_OUTPUT_OVERRUN. (One byte more keeps the
    // buffer's address valid for an empty file.)
    plain->resize(static_cast<std::size_t>(entry.size_real) + 1);
  } catch (const std::bad_alloc&) {
    return failed(BodyError::OUT_OF_MEMORY);
  }
  BodyResult result;
  if (!packed.empty() && !volume.read_at(entry.offset, packed.data(), packed.size(), &result.file)) {
    result.error = BodyError::READ_FAILED;
    return result;
  }
  lzo_uint out_length = entry.size_real;
  const int code = lzo1x_decompress_safe(packed.data(), packed.size(), plain->data(), &out_length, nullptr);
  if (code != LZO_E_OK) return failed(BodyError::LZO_DAMAGED, static_cast<std::uint64_t>(static_cast<std::int64_t>(code)));
  if (out_length != entry.size_real) return failed(BodyError::LZO_SIZE, out_length, entry.size_real);
  plain->resize(entry.size_real);
  return checked_crc(entry, crc32_of(*plain));
}

}  // namespace

BodyResult read_body(const VolumeFile& volume, const Entry& entry, const BodySink& sink) {
  if (entry.folder()) return {};
  if (BodyResult checked = check_entry(volume, entry); !checked.ok()) return checked;
  if (entry.kind == BodyKind::LZO) {
    std::vector<std::uint8_t> plain;
    BodyResult result = decode_lzo(volume, entry, &plain);
    if (result.ok() && !sink(plain)) return failed(BodyError::SINK_FAILED);
    return result;
  }
  // Stored: in blocks, handed on as they come.
  BodyResult result;
  std::vector<std::uint8_t> block;
  try {
    block.resize(std::min<std::size_t>(BLOCK, entry.size_stored));
  } catch (const std::bad_alloc&) {
    return failed(BodyError::OUT_OF_MEMORY);
  }
  std::uint32_t crc = 0;
  std::uint64_t at = entry.offset;
  std::uint64_t left = entry.size_stored;
  while (left > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, BLOCK));
    if (!volume.read_at(at, block.data(), piece, &result.file)) {
      result.error = BodyError::READ_FAILED;
      return result;
    }
    const std::span<const std::uint8_t> bytes(block.data(), piece);
    crc = crc32_of(bytes, crc);
    if (!sink(bytes)) return failed(BodyError::SINK_FAILED);
    at += piece;
    left -= piece;
  }
  if (entry.size_stored == 0 && !sink({})) return failed(BodyError::SINK_FAILED);
  return checked_crc(entry, crc);
}

BodyResult read_body(const VolumeFile& volume, const Entry& entry, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  if (entry.folder()) return {};
  // The sizes are checked against the volume first: a stored body is
  // read in one piece, an LZO1X one decoded in place.
  if (BodyResult checked = check_entry(volume, entry); !checked.ok()) return checked;
  if (entry.kind == BodyKind::LZO) {
    BodyResult result = decode_lzo(volume, entry, bytes);
    if (!result.ok()) bytes->clear();
    return result;
  }
  try {
    bytes->resize(entry.size_stored);
  } catch (const std::bad_alloc&) {
    return failed(BodyError::OUT_OF_MEMORY);
  }
  BodyResult result;
  if (!bytes->empty() && !volume.read_at(entry.offset, bytes->data(), bytes->size(), &result.file)) {
    bytes->clear();
    result.error = BodyError::READ_FAILED;
    return result;
  }
  result = checked_crc(entry, crc32_of(*bytes));
  if (!result.ok()) bytes->clear();
  return result;
}

}  // namespace archive
