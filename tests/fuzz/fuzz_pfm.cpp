// Feeds arbitrary bytes to the PFM readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat PFM{.file_format = imagecodec::FileFormat::PFM};
  return fuzz_format(PFM, data, size);
}
