// Feeds arbitrary bytes to the TGA readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat TGA{.file_format = imagecodec::FileFormat::TGA, .max_pixels = MAX_FUZZ_PIXELS};
  return fuzz_format(TGA, data, size);
}
