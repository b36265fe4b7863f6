// Feeds arbitrary bytes to the HDR readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat HDR{.file_format = imagecodec::FileFormat::HDR};
  return fuzz_format(HDR, data, size);
}
