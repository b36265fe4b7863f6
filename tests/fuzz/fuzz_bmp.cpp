// Feeds arbitrary bytes to the BMP readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat BMP{.file_format = imagecodec::FileFormat::BMP, .max_pixels = MAX_FUZZ_PIXELS};
  return fuzz_format(BMP, data, size);
}
