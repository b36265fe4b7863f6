// Feeds arbitrary bytes to the JPEG readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat JPEG{.file_format = imagecodec::FileFormat::JPG};
  return fuzz_format(JPEG, data, size);
}
