// Feeds arbitrary bytes to the DDS readers through the format harness.
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr FuzzedFormat DDS{
      .read_info = read_dds_info, .read = read_dds, .holds_mip_chain = true, .max_pixels = MAX_FUZZ_PIXELS};
  return fuzz_format(DDS, data, size);
}
