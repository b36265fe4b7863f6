#pragma once
// The one harness of the image format fuzz targets. It feeds arbitrary bytes
// to a format's header query and full reader, through the codecs' table of
// formats. Besides not crashing, a successful read must be of a file that
// format detection sends to this reader, agree with the query (format, level
// count, every level's size) and hold exactly the bytes that its levels'
// sizes and format call for; its top level then goes through the conversion
// module and the box filter, as every load does.

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "imagecodec/codecs.h"
#include "imagecodec/pixel_convert.h"

struct FuzzedFormat {
  imagecodec::FileFormat file_format;
  // False for the formats that hold one level only: their query must say 1.
  bool holds_mip_chain = false;
  // Images above this many pixels are not read. Run-length data can describe
  // a large image in a few bytes; such images are legal (up to the
  // platform's limits) but only slow the search down.
  std::uint64_t max_pixels = std::numeric_limits<std::uint64_t>::max();
};

// The size cap of the BMP, TGA and DDS targets.
inline constexpr std::uint64_t MAX_FUZZ_PIXELS = std::uint64_t{1} << 22;

inline int fuzz_format(const FuzzedFormat& format, const std::uint8_t* data, std::size_t size) {
  using imagecodec::ReadError;
  const imagecodec::FormatCodec& codec = imagecodec::codec_of(format.file_format);
  imagecodec::FileBytes file(data, size);
  imagecodec::ImageInfo info{};
  ReadError info_result = codec.read_info(file, info);
  if (info_result == ReadError::NONE && std::uint64_t{info.width} * info.height > format.max_pixels) return 0;
  imagecodec::Image image;
  if (codec.read(file, image) != ReadError::NONE) return 0;
  if (info_result != ReadError::NONE || image.levels.size() != info.mip_levels || image.format != info.format)
    std::abort();
  // BMP and DIB share one reader, which says which of the two it read.
  const imagecodec::FormatCodec* detected = imagecodec::find_codec(file);
  if (detected == nullptr || detected->read != codec.read || detected->file_format != info.file_format) std::abort();
  if (image.levels.empty() || (!format.holds_mip_chain && image.levels.size() != 1)) std::abort();
  for (std::uint32_t j = 0; j < image.levels.size(); ++j) {
    const imagecodec::ImageLevel& level = image.levels[j];
    if (level.width != imagecodec::mip_side(info.width, j) || level.height != imagecodec::mip_side(info.height, j) ||
        level.pixels.size() != imagecodec::level_size(image.format, level.width, level.height))
      std::abort();
  }
  imagecodec::ImageLevel argb, smaller;
  if (!imagecodec::convert_level(image.format, image.levels[0], D3DFMT_A8R8G8B8, argb)) std::abort();
  if (!imagecodec::make_next_mip(D3DFMT_A8R8G8B8, argb, smaller)) std::abort();
  return 0;
}
