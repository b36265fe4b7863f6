// Feeds arbitrary bytes to the HDR readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat HDR{.read_info = read_hdr_info, .read = read_hdr};
  return fuzz_format(HDR, data, size);
}
