// Feeds arbitrary bytes to the PNG readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat PNG{.file_format = imagecodec::FileFormat::PNG};
  return fuzz_format(PNG, data, size);
}
