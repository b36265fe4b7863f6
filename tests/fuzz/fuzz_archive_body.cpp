// One entry's body read from arbitrary bytes: the first 8 give size_real
// and the CRC, the rest is what the archive stores (LZO1X when the sizes
// differ). A body that reads has exactly size_real bytes, with that CRC.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/body.h"
#include "archive/file_table.h"
#include "archive/volume_file.h"
#include "common/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  archive::Entry entry;
  entry.size_real = common::load_u32(data) & 0xFFFFFF;  // up to 16 MiB decoded
  entry.crc = common::load_u32(data + 4);
  entry.size_stored = static_cast<std::uint32_t>(size - 8);
  entry.offset = 0;
  entry.kind = entry.size_real == entry.size_stored ? archive::BodyKind::STORED : archive::BodyKind::LZO;
  archive::VolumeFile volume;
  volume.hold(std::vector<std::uint8_t>(data + 8, data + size));
  for (bool check_crc : {true, false}) {
    entry.has_crc = check_crc;
    std::vector<std::uint8_t> bytes;
    const archive::BodyResult result = archive::read_body(volume, entry, &bytes);
    if (!result.ok()) continue;
    if (bytes.size() != entry.size_real) std::abort();
    if (check_crc && archive::crc32_of(bytes) != entry.crc) std::abort();
  }
  return 0;
}
