// Feeds arbitrary bytes to the DDS readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat DDS{
      .file_format = imagecodec::FileFormat::DDS, .holds_mip_chain = true, .max_pixels = MAX_FUZZ_PIXELS};
  return fuzz_format(DDS, data, size);
}
