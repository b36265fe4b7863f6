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

BodyResult read_body(const VolumeFile& volume, const Entry& entry, const BodySink& sink) {
  BodyResult result;
  auto fail = [&](BodyError error, std::uint64_t value = 0, std::uint64_t limit = 0) {
    result.error = error;
    result.value = value;
    result.limit = limit;
    return result;
  };
  if (entry.folder()) return result;
  if (entry.kind == BodyKind::PACKED_H1) return fail(BodyError::PACKED_H1);
  const std::uint64_t end = static_cast<std::uint64_t>(entry.offset) + entry.size_stored;
  if (end > volume.size()) return fail(BodyError::BEYOND_FILE, end, volume.size());
  std::uint32_t crc = 0;
  if (entry.kind == BodyKind::STORED) {
    std::vector<std::uint8_t> block;
    try {
      block.resize(std::min<std::size_t>(BLOCK, entry.size_stored));
    } catch (const std::bad_alloc&) {
      return fail(BodyError::OUT_OF_MEMORY);
    }
    std::uint64_t at = entry.offset;
    std::uint64_t left = entry.size_stored;
    while (left > 0) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, BLOCK));
      if (!volume.read_at(at, block.data(), piece, &result.file)) return fail(BodyError::READ_FAILED);
      const std::span<const std::uint8_t> bytes(block.data(), piece);
      crc = crc32_of(bytes, crc);
      if (!sink(bytes)) return fail(BodyError::SINK_FAILED);
      at += piece;
      left -= piece;
    }
    if (entry.size_stored == 0 && !sink({})) return fail(BodyError::SINK_FAILED);
    if (entry.has_crc && crc != entry.crc) return fail(BodyError::CRC_MISMATCH, crc, entry.crc);
    return result;
  }
  // LZO1X.
  if (static_cast<std::uint64_t>(entry.size_real) > LZO_MAX_EXPANSION * entry.size_stored)
    return fail(BodyError::SIZE_UNREACHABLE, entry.size_real, entry.size_stored);
  if (!lzo_ready()) return fail(BodyError::LZO_DAMAGED, static_cast<std::uint64_t>(-1));
  std::vector<std::uint8_t> packed, plain;
  try {
    packed.resize(entry.size_stored);
    // The decoder writes at most size_real bytes: a body that would give
    // more stops with LZO_E_OUTPUT_OVERRUN. (One byte more keeps the
    // buffer's address valid for an empty file.)
    plain.resize(static_cast<std::size_t>(entry.size_real) + 1);
  } catch (const std::bad_alloc&) {
    return fail(BodyError::OUT_OF_MEMORY);
  }
  if (!packed.empty() && !volume.read_at(entry.offset, packed.data(), packed.size(), &result.file))
    return fail(BodyError::READ_FAILED);
  lzo_uint out_length = entry.size_real;
  const int code = lzo1x_decompress_safe(packed.data(), packed.size(), plain.data(), &out_length, nullptr);
  if (code != LZO_E_OK) return fail(BodyError::LZO_DAMAGED, static_cast<std::uint64_t>(static_cast<std::int64_t>(code)));
  if (out_length != entry.size_real) return fail(BodyError::LZO_SIZE, out_length, entry.size_real);
  const std::span<const std::uint8_t> bytes(plain.data(), entry.size_real);
  crc = crc32_of(bytes);
  if (entry.has_crc && crc != entry.crc) return fail(BodyError::CRC_MISMATCH, crc, entry.crc);
  if (!sink(bytes)) return fail(BodyError::SINK_FAILED);
  return result;
}

BodyResult read_body(const VolumeFile& volume, const Entry& entry, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  // Nothing is reserved from the record's sizes: they are checked first,
  // in the reading, and the bytes come in blocks.
  return read_body(volume, entry, [bytes](std::span<const std::uint8_t> block) {
    try {
      bytes->insert(bytes->end(), block.begin(), block.end());
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  });
}

}  // namespace archive
