// Feeds arbitrary bytes to the PPM readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat PPM{.file_format = imagecodec::FileFormat::PPM};
  return fuzz_format(PPM, data, size);
}
