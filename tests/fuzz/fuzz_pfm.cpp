// Feeds arbitrary bytes to the PFM readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat PFM{.read_info = read_pfm_info, .read = read_pfm};
  return fuzz_format(PFM, data, size);
}
