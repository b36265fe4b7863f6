#include "imagecodec/codecs.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/file_open.h"
#include "imagecodec/pixel_convert.h"

namespace imagecodec {

namespace {

// The writer of a single-level format as the table calls it: the top
// level, converted to the format that the writer takes.
template <WriteError (*WRITE_LEVEL)(const ImageLevel&, const char*), D3DFORMAT LEVEL_FORMAT>
WriteError write_top_level(const Image& image, const char* path) {
  if (image.levels.empty()) return WriteError::INVALID_IMAGE;
  if (image.format == LEVEL_FORMAT) return WRITE_LEVEL(image.levels[0], path);
  ImageLevel converted;
  if (!convert_level(image.format, image.levels[0], LEVEL_FORMAT, converted)) return WriteError::INVALID_IMAGE;
  return WRITE_LEVEL(converted, path);
}

// In the order in which a file is tried: the most explicit signatures
// first. No file has two of these signatures: a DIB opens with a header
// size, which only a TGA without image data (refused as such) could share.
// TGA, which has no signature, takes what the others leave when its header
// reads as a whole.
constexpr FormatCodec CODECS[] = {
    {FileFormat::DDS, has_dds_signature, read_dds_info, read_dds, write_dds},
    {FileFormat::PNG, has_png_signature, read_png_info, read_png, write_top_level<write_png, D3DFMT_A8R8G8B8>},
    {FileFormat::JPG, has_jpeg_signature, read_jpeg_info, read_jpeg, write_top_level<write_jpeg, D3DFMT_A8R8G8B8>},
    {FileFormat::BMP, has_bmp_signature, read_bmp_info, read_bmp, write_top_level<write_bmp, D3DFMT_A8R8G8B8>},
    {FileFormat::PPM, has_ppm_signature, read_ppm_info, read_ppm, write_top_level<write_ppm, D3DFMT_A8R8G8B8>},
    {FileFormat::HDR, has_hdr_signature, read_hdr_info, read_hdr, write_top_level<write_hdr, D3DFMT_A32B32G32R32F>},
    {FileFormat::PFM, has_pfm_signature, read_pfm_info, read_pfm, write_top_level<write_pfm, D3DFMT_A32B32G32R32F>},
    {FileFormat::DIB, has_dib_signature, read_bmp_info, read_bmp, write_top_level<write_dib, D3DFMT_A8R8G8B8>},
    {FileFormat::TGA, has_tga_header, read_tga_info, read_tga, write_top_level<write_tga, D3DFMT_A8R8G8B8>},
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

ReadError read_image_file(const char* path, ImageInfo& info, Image* image, common::FileFailure* file_failure) {
  return read_image_contents(common::read_file_contents(path), info, image, file_failure);
}

ReadError read_image_contents(const common::FileContents& file, ImageInfo& info, Image* image,
                              common::FileFailure* file_failure) {
  common::FileFailure ignored;
  common::FileFailure& failure = file_failure != nullptr ? *file_failure : ignored;
  failure = file.failure;
  // What the system would not open, told from what it opened that is not
  // a file. (Only a regular file has a size to trust: a folder opened for
  // reading reports an end far past anything it holds.)
  if (failure && !file.opened)
    return failure.error_number != 0 ? ReadError::CANNOT_OPEN_FILE : ReadError::FILE_READ_FAILED;
  if (failure)
    return failure.kind == common::FileFailure::Kind::TOO_LARGE && file.size <= SIZE_MAX ? ReadError::OUT_OF_MEMORY
                                                                                          : ReadError::FILE_READ_FAILED;
  if (file.bytes.empty()) {
    failure = common::FileFailure::of(common::FileFailure::Kind::EMPTY);
    return ReadError::FILE_READ_FAILED;
  }
  return read_image(file.bytes, info, image);
}

}  // namespace imagecodec
