// Feeds arbitrary bytes to the BMP readers. Besides not crashing, a
// successful read must agree with the header query and hold exactly the
// bytes that its levels' sizes and format call for; its top level then
// goes through the conversion module and the box filter.
#include <cstdlib>

#include "softd3d/formats.h"
#include "softd3d/pixel_convert.h"

namespace {

// Run-length data can describe a large image in a few bytes; such images
// are legal (up to the platform's limits) but only slow the search down.
constexpr std::uint64_t MAX_FUZZ_PIXELS = std::uint64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileBytes file(data, size);
  D3DXIMAGE_INFO info{};
  HRESULT info_result = read_bmp_info(file, info);
  if (info_result == D3D_OK && std::uint64_t{info.Width} * info.Height > MAX_FUZZ_PIXELS) return 0;
  Image image;
  if (read_bmp(file, image) != D3D_OK) return 0;
  if (info_result != D3D_OK || image.levels.size() != info.MipLevels || image.format != info.Format) std::abort();
  for (std::uint32_t j = 0; j < image.levels.size(); ++j) {
    const ImageLevel& level = image.levels[j];
    if (level.width != mip_side(info.Width, j) || level.height != mip_side(info.Height, j) ||
        level.pixels.size() != level_size(image.format, level.width, level.height))
      std::abort();
  }
  ImageLevel argb, smaller;
  if (!convert_level(image.format, image.levels[0], D3DFMT_A8R8G8B8, argb)) std::abort();
  if (!make_next_mip(D3DFMT_A8R8G8B8, argb, smaller)) std::abort();
  return 0;
}
