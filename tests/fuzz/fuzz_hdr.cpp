// Feeds arbitrary bytes to the HDR readers. Besides not crashing, a
// successful read must agree with the header query and hold exactly the
// bytes that its size and format call for.
#include <cstdlib>

#include "softd3d/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileBytes file(data, size);
  D3DXIMAGE_INFO info{};
  HRESULT info_result = read_hdr_info(file, info);
  Image image;
  if (read_hdr(file, image) != D3D_OK) return 0;
  if (info_result != D3D_OK || image.levels.size() != 1 || image.format != info.Format) std::abort();
  const ImageLevel& level = image.levels[0];
  if (level.width != info.Width || level.height != info.Height ||
      level.pixels.size() != level_size(image.format, level.width, level.height))
    std::abort();
  return 0;
}
