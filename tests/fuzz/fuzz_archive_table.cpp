// An archive read from arbitrary bytes: its chunks found, each layout and
// key tried (the cipher, the LZHUF decoder, the records), then every body
// read. Besides not crashing: a table that is read holds entries whose
// bodies lie inside the file where the layout was chosen by validation,
// and a stream that decodes comes back the same through the encoder.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/body.h"
#include "archive/lzhuf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const archive::OpenedArchive opened = archive::open_archive_bytes("fuzz.db", bytes);
  if (opened.ok()) {
    const archive::Archive& a = opened.archive;
    for (const archive::Entry& entry : a.entries) {
      if (a.layout != archive::Layout::RELEASE_WITH_HEADER && !entry.folder() &&
          static_cast<std::uint64_t>(entry.offset) + entry.size_stored > size)
        std::abort();
      std::vector<std::uint8_t> body;
      const archive::BodyResult result = archive::read_body(*a.file, entry, &body);
      if (result.ok() && !entry.folder() && body.size() != entry.size_real) std::abort();
    }
  }
  // The input as a table stream of its own.
  std::vector<std::uint8_t> decoded;
  const archive::LzhufDecoded result = archive::lzhuf_decode(bytes, 1 << 20, &decoded);
  if (result.error == archive::LzhufError::NONE) {
    if (decoded.size() != result.declared_size) std::abort();
    std::vector<std::uint8_t> again;
    if (archive::lzhuf_decode(archive::lzhuf_encode(decoded), 1 << 20, &again).error != archive::LzhufError::NONE ||
        again != decoded)
      std::abort();
  }
  return 0;
}
