#include "imagecodec/codecs.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace imagecodec {

namespace {

// In the order in which a file is tried: the most explicit signatures
// first. No file has two of these signatures; TGA, which has none, takes
// what the others leave when its header reads as a whole.
constexpr FormatCodec CODECS[] = {
    {FileFormat::DDS, has_dds_signature, read_dds_info, read_dds},
    {FileFormat::PNG, has_png_signature, read_png_info, read_png},
    {FileFormat::JPG, has_jpeg_signature, read_jpeg_info, read_jpeg},
    {FileFormat::BMP, has_bmp_signature, read_bmp_info, read_bmp},
    {FileFormat::PPM, has_ppm_signature, read_ppm_info, read_ppm},
    {FileFormat::HDR, has_hdr_signature, read_hdr_info, read_hdr},
    {FileFormat::PFM, has_pfm_signature, read_pfm_info, read_pfm},
    {FileFormat::TGA, has_tga_header, read_tga_info, read_tga},
};

}  // namespace

const FormatCodec* find_codec(FileBytes file) {
  for (const FormatCodec& codec : CODECS)
    if (codec.has_signature(file)) return &codec;
  return nullptr;
}

const FormatCodec& codec_of(FileFormat format) {
  for (const FormatCodec& codec : CODECS)
    if (codec.file_format == format) return codec;
  return CODECS[0];  // every FileFormat has its row
}

ReadError read_image(FileBytes file, ImageInfo& info, Image* image) {
  const FormatCodec* codec = find_codec(file);
  if (codec == nullptr) return ReadError::UNKNOWN_FORMAT;
  ReadError error = codec->read_info(file, info);
  if (error != ReadError::NONE || image == nullptr) return error;
  error = codec->read(file, *image);
  if (error != ReadError::NONE) return error;
  // A reader that disagrees with its own header is a fault of ours, not
  // of the file; refuse rather than hand out a malformed image.
  if (image->levels.size() != info.mip_levels || image->format != info.format) return ReadError::READER_DISAGREES;
  for (const ImageLevel& level : image->levels)
    if (level.pixels.size() != level_size(image->format, level.width, level.height))
      return ReadError::READER_DISAGREES;
  return ReadError::NONE;
}

ReadError read_image_file(const char* path, ImageInfo& info, Image* image) {
  // Closed on every path, an allocation failure included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (file == nullptr) return ReadError::CANNOT_OPEN_FILE;
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return ReadError::FILE_READ_FAILED;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return ReadError::FILE_READ_FAILED;
  file.reset();
  return read_image(bytes, info, image);
}

}  // namespace imagecodec
